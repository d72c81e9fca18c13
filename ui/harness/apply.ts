// Bench page for applying the settings to the page: `window.wexaApply.time(n)` applies them n
// times, alternating palettes and schemes so every run writes new values, and answers the ms
// of each run.

import { applyAppearance, PALETTE_IDS, settings } from '../core/prefs/settings.svelte';

declare global {
  interface Window {
    wexaApply: { time: (runs: number) => number[] };
  }
}

window.wexaApply = {
  time(runs) {
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      settings.accent = PALETTE_IDS[i % PALETTE_IDS.length];
      settings.scheme = i % 2 === 0 ? 'light' : 'dark';
      settings.fontSize = 14 + (i % 5);
      const t0 = performance.now();
      applyAppearance();
      // Style is resolved as the next frame would: the cost of the new variables shows here.
      void getComputedStyle(document.body).color;
      times.push(performance.now() - t0);
    }
    return times;
  },
};
document.documentElement.dataset.harness = 'ready';
