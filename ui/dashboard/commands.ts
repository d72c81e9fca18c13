// The registry row that switches between the editor and the dashboard.

import { app } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';
import type { AppCommand } from '../core/commands/registry.svelte';
import { openDashboard } from '../vault/note-actions';

/// `dashboard`: back to the editor from the dashboard, else to the dashboard when the project
/// has content types.
export function dashboardRow(): AppCommand {
  return {
    id: 'dashboard',
    name: 'Toggle dashboard',
    hotkey: 'Ctrl+M',
    when: () => app.contentRoot != null && settings.showDashboard,
    run: () => {
      if (app.view === 'dashboard') app.view = 'editor';
      else openDashboard();
    },
  };
}
