// Questions a folder's opening asks wait for the welcome dialog: one dialog at a time, the
// welcome first.

import { settings } from '../core/prefs/settings.svelte';

/// Resolves once the first-run welcome is done (at once when it was done before).
export function afterOnboarding(): Promise<void> {
  if (settings.hasOnboarded) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = $effect.root(() => {
      $effect(() => {
        if (!settings.hasOnboarded) return;
        resolve();
        queueMicrotask(() => stop());
      });
    });
  });
}
