// A picture pasted into a note: asked for its alt text, stored where the site keeps its images
// (shrunk when large) and inserted as a Markdown image at the selection. Pastes without a
// picture go on down the paste chain.

import type { EditorView } from '@codemirror/view';
import { app, clearStatusAfter } from '../core/state.svelte';
import { editorPath } from '../editor/host/host';
import { nameFromAlt, promptAltText } from './altText';
import { activeImageTarget, activeNotePath } from './placement';
import { isUnnamedClipboardName, saveImage } from './saveImage';

export const SAVED_STATUS_MS = 4000;
export const FAILED_STATUS_MS = 6000;

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

/// The first picture among the clipboard's files, or null.
function clipboardImage(event: ClipboardEvent): File | null {
  const items = event.clipboardData?.items;
  if (!items) return null;
  for (const item of items) {
    if (item.kind !== 'file' || !item.type.startsWith('image/')) continue;
    const file = item.getAsFile();
    if (file) return file;
  }
  return null;
}

/// The default name of a pasted picture: "pasted-", today's UTC date and a number that differs
/// between pastes of one day.
export function pastedName(now = new Date()): string {
  return `pasted-${now.toISOString().slice(0, 10)}-${now.getTime() % 100_000}`;
}

/// The paste chain's picture step: takes the paste when it holds a picture, a note is active and
/// a content folder is open.
export function imagePaste(view: EditorView, event: ClipboardEvent): boolean {
  if (view.state.readOnly || !app.contentRoot || activeNotePath() === null) return false;
  const file = clipboardImage(event);
  if (!file) return false;
  event.preventDefault();
  void pasteImage(view, file, editorPath());
  return true;
}

async function pasteImage(view: EditorView, file: File, note: string | null) {
  const alt = await promptAltText(isUnnamedClipboardName(file.name) ? '' : file.name);
  if (alt === null) {
    view.focus();
    return;
  }
  try {
    const target = await activeImageTarget();
    const saved = await saveImage(file, target.saveRoot, target.relDir, pastedName(), nameFromAlt(alt));
    // The prompt and the save take a while: the picture goes only into the note it was pasted in.
    if (editorPath() === note) {
      view.dispatch(view.state.replaceSelection(`![${alt}](${target.linkFor(saved.abs)})`), { scrollIntoView: true, userEvent: 'input.paste' });
      view.focus();
    }
    app.status = saved.shrunk ? `Image saved at ${saved.shrunk.width} pixels wide, down from ${saved.shrunk.from}` : 'Image saved';
    clearStatusAfter(SAVED_STATUS_MS);
  } catch (e) {
    app.status = `Image paste failed: ${message(e)}`;
    clearStatusAfter(FAILED_STATUS_MS);
  }
}
