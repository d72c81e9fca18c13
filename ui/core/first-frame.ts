// The first frame's part of the boot: what runs when the script loads, and the preferences,
// zoom and reveal the first frame needs. It stays small, without the features, so the boot
// screen can run it while the app's own script still loads.

import { tick } from 'svelte';
import { invoke, shell } from './bridge';
import { isLinux } from './messages/platform';
import { applyZoom } from './zoom';
import { settings, settingsApplyLocal, settingsLoadAndApply } from './prefs/settings.svelte';

export const REVEAL_FALLBACK_MS = 4000;

let revealed = false;

/// Shows the hidden main window, once per page. When the core cannot, the shell shows and
/// focuses it instead.
export function revealWindow() {
  if (revealed) return;
  revealed = true;
  invoke('reveal_window').catch(() =>
    shell.window
      .show()
      .then(() => shell.window.setFocus())
      .catch(() => {}),
  );
}

// An Enter that commits an input-method composition belongs to the input method, not to the
// dialogs and lists listening for Enter. The editor handles composition itself.
function imeEnterGuard(e: KeyboardEvent) {
  if (e.key !== 'Enter' || !(e.isComposing || e.keyCode === 229)) return;
  if (e.target instanceof Element && e.target.closest('.cm-content')) return;
  e.stopImmediatePropagation();
}

/// What runs when the script loads, before the app root mounts.
export function beforeMount() {
  if (isLinux) {
    document.documentElement.classList.add('wx-linux');
    window.addEventListener('keydown', imeEnterGuard, true);
  }
  settingsApplyLocal();
  // A slow core must not keep the window hidden: it shows with the splash at the latest now.
  setTimeout(revealWindow, REVEAL_FALLBACK_MS);
}

let windowReady: Promise<void> | null = null;

/// The preferences load, the zoom applies, one render pass is flushed, then the window shows.
/// Runs once per page, started by the boot screen or by the boot, whichever comes first.
export function prepareWindow(): Promise<void> {
  windowReady ??= (async () => {
    await settingsLoadAndApply();
    if (settings.zoomLevel !== 0) await applyZoom(settings.zoomLevel);
    await tick();
    revealWindow();
  })();
  return windowReady;
}
