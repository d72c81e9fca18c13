// The registry row of the link picker.

import { selectedText } from '../editor/host/host';
import { app } from '../core/state.svelte';
import type { AppCommand } from '../core/commands/registry.svelte';

/// `link-as`: the link picker over the selected text.
export function linkAsRow(): AppCommand {
  return {
    id: 'link-as',
    name: 'Link to an entry',
    hotkey: 'Ctrl+Shift+K',
    when: () => app.active != null && app.view === 'editor',
    run: () => {
      app.linkSelText = selectedText();
      app.linkPickerOpen = true;
    },
  };
}
