// Test page for the Settings screen: the whole app as the release page mounts it, with the update
// state the updater fills in set from window.wexaSettings (no updater runs in tests), and a way
// to open the screen on a tab and to hold autosaves.

import '../styles/app.css';
import { mount } from 'svelte';
import App from '../App.svelte';
import { beforeMount } from '../core/boot';
import { setAutosaveHandler } from '../core/editor/host';
import { updateState, type UpdateState } from '../prefs/settings/about.svelte';
import { openSettings } from '../prefs/settings/open';

declare global {
  interface Window {
    wexaSettings: {
      setUpdate: (state: Partial<UpdateState>) => void;
      open: (tab?: string, group?: string) => void;
      /// Stops autosaving, so a tab stays dirty as long as a test needs.
      holdSaves: () => void;
    };
  }
}

beforeMount();
mount(App, { target: document.getElementById('app')! });

window.wexaSettings = {
  setUpdate: (state) => Object.assign(updateState, state),
  open: (tab, group) => openSettings(tab, group),
  holdSaves: () => setAutosaveHandler(null),
};
document.documentElement.dataset.harness = 'ready';
