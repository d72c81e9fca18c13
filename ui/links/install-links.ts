// Puts the link features in their seams: the link form learned after each learning of the
// project, and the pages the editor's link completion offers.

import { setLinkCandidates } from '../editor/link-completion';
import { loadSteps } from '../core/load-steps';
import { activeNoteFolder, detectLinkForm, effectiveLinkForm, linkEntries, linkToNote } from './forms';

export function installLinks() {
  loadSteps.detectLinkForm = detectLinkForm;
  setLinkCandidates(() => {
    const form = effectiveLinkForm();
    const folder = activeNoteFolder();
    return linkEntries().map((e) => ({ ...e, dest: linkToNote(form, e, folder) }));
  });
}
