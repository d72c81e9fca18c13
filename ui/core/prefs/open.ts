// Opening the Settings screen on a tab and, within it, a group.

import { app, type AppState } from '../state.svelte';

export function openSettings(tab?: string | null, group?: string | null, state: AppState = app) {
  state.settingsSection = tab ?? null;
  state.settingsGroup = group ?? null;
  state.settingsOpen = true;
}
