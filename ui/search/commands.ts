// The registry rows of the search dialog and of find and replace across the site.

import { selectedText } from '../editor/host/host';
import { app } from '../core/state.svelte';
import type { AppCommand } from '../core/commands/registry.svelte';

const vaultOpen = () => app.contentRoot != null;

/// `search`: the search dialog with an empty query.
export function searchRow(): AppCommand {
  return {
    id: 'search',
    name: 'Search everywhere',
    hotkey: 'Ctrl+Shift+O',
    when: vaultOpen,
    run: () => {
      app.searchQuery = '';
      app.searchOpen = true;
    },
  };
}

/// `replace`: find and replace over the editor's selection (the dialog drops a multi-line one).
export function replaceRow(): AppCommand {
  return {
    id: 'replace',
    name: 'Find and replace across the site',
    hotkey: 'Ctrl+Shift+F',
    when: vaultOpen,
    run: () => {
      app.replaceQuery = app.view === 'editor' ? selectedText() : '';
      app.replaceOpen = true;
    },
  };
}
