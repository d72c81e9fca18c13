// The registry rows of images and spelling; the command list places each where the registry
// order wants it.

import { app } from '../core/state.svelte';
import type { AppCommand } from '../core/commands/registry.svelte';
import { refreshSpellAttribute } from '../editor/host/host';
import { settings, settingsSave } from '../core/prefs/settings.svelte';
import { activeImageField, openInsertImage } from './insertImage.svelte';

const inEditor = () => app.active != null && app.view === 'editor';

/// `insert-image` and `insert-image-field`.
export function insertImageRows(): AppCommand[] {
  return [
    { id: 'insert-image', name: 'Insert image', hotkey: "Ctrl+'", when: inEditor, run: () => openInsertImage('body') },
    {
      id: 'insert-image-field',
      name: 'Insert image into frontmatter',
      hotkey: "Ctrl+Shift+'",
      when: () => inEditor() && activeImageField() !== '',
      run: () => openInsertImage('field'),
    },
  ];
}

export function toggleSpellcheckRow(): AppCommand {
  return {
    id: 'toggle-spellcheck',
    name: 'Toggle spellcheck',
    run: () => {
      settings.spellcheck = !settings.spellcheck;
      settingsSave();
      refreshSpellAttribute();
    },
  };
}
