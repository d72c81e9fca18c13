// Test page for the Settings screen: the whole app as the release page mounts it, with the update
// state the updater fills in set from window.wexaSettings (no updater runs in tests), and a way
// to open the screen on a tab and to hold autosaves.

import '../styles/app.css';
import { mount } from 'svelte';
import App from '../App.svelte';
import { beforeMount } from '../app/boot';
import { setAutosaveHandler } from '../editor/host/host';
import { updateState, type UpdateState } from '../core/update/about.svelte';
import { openSettings } from '../core/prefs/open';
import { applySearch } from '../settings/search';

declare global {
  interface Window {
    wexaSettings: {
      setUpdate: (state: Partial<UpdateState>) => void;
      open: (tab?: string, group?: string) => void;
      /// Stops autosaving, so a tab stays dirty as long as a test needs.
      holdSaves: () => void;
      /// Types each text into the open screen's search box and times one search pass over the
      /// content shown for it; answers the times and the number of rows searched.
      timeSearch: (texts: string[]) => Promise<{ ms: number[]; rows: number }>;
    };
  }
}

beforeMount();
mount(App, { target: document.getElementById('app')! });

window.wexaSettings = {
  setUpdate: (state) => Object.assign(updateState, state),
  open: (tab, group) => openSettings(tab, group),
  holdSaves: () => setAutosaveHandler(null),
  timeSearch: async (texts) => {
    const box = document.querySelector<HTMLInputElement>('input[aria-label="Search settings"]')!;
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const ms: number[] = [];
    let rows = 0;
    for (const text of texts) {
      box.value = text;
      box.dispatchEvent(new Event('input', { bubbles: true }));
      await frame();
      await frame();
      const body = document.querySelector<HTMLElement>('.wx-set-body')!;
      rows = body.querySelectorAll('[data-row]').length;
      const t = performance.now();
      applySearch(body, text);
      ms.push(performance.now() - t);
    }
    return { ms, rows };
  },
};
document.documentElement.dataset.harness = 'ready';
