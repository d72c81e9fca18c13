// The first frame's part of the boot: what runs when the script loads, and the preferences,
// zoom and reveal the first frame needs. It stays small, without the features, so the boot
// screen can run it while the app's own script still loads.

import { tick } from 'svelte';
import { invoke, shell } from './bridge';
import { isLinux } from './messages/platform';
import { applyZoom } from './zoom';
import { settings, settingsApplyLocal, settingsLoadAndApply } from './prefs/settings.svelte';

export const REVEAL_FALLBACK_MS = 4000;

/// How long after the reveal was asked the app's own script waits at most for the window to show:
/// a window kept hidden (on another workspace) must not keep the app from starting.
export const SHOWN_WAIT_MS = 1000;

let revealed = false;
let markRevealAsked: () => void = () => {};
const revealAsked = new Promise<void>((resolve) => (markRevealAsked = resolve));

/// Shows the hidden main window, once per page. When the core cannot, the shell shows and
/// focuses it instead.
export function revealWindow() {
  if (revealed) return;
  revealed = true;
  markRevealAsked();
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

let shown: Promise<void> | null = null;

// Settles once the page is first visible. That moment and the first frame painted after it are
// named in the page's performance timeline, where the start-up benchmark reads them.
function whenShown(): Promise<void> {
  shown ??= new Promise<void>((resolve) => {
    const check = () => {
      if (document.visibilityState !== 'visible') return false;
      document.removeEventListener('visibilitychange', check);
      performance.mark('wexa-shown');
      resolve();
      return true;
    };
    if (!check()) document.addEventListener('visibilitychange', check);
  });
  return shown;
}

/// What runs when the script loads, before the app root mounts.
export function beforeMount() {
  if (isLinux) {
    document.documentElement.classList.add('wx-linux');
    window.addEventListener('keydown', imeEnterGuard, true);
  }
  settingsApplyLocal();
  void whenShown();
  // A slow core must not keep the window hidden: it shows with the splash at the latest now.
  setTimeout(revealWindow, REVEAL_FALLBACK_MS);
}

/// Settles once the window was asked to show, is shown, and has painted a frame since: what the
/// first screen does not draw waits for this, so its loading never holds that frame back. A
/// window still hidden SHOWN_WAIT_MS after the ask waits no longer.
export async function firstFrameShown(): Promise<void> {
  await revealAsked;
  let limit: ReturnType<typeof setTimeout> | undefined;
  const stillHidden = new Promise<boolean>((resolve) => (limit = setTimeout(() => resolve(true), SHOWN_WAIT_MS)));
  const hidden = await Promise.race([whenShown().then(() => false), stillHidden]);
  clearTimeout(limit);
  if (hidden) return;
  // The frame's callbacks run before its paint; a task queued there runs after it.
  await new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      performance.mark('wexa-first-frame');
      setTimeout(resolve);
    }),
  );
}

let windowReady: Promise<void> | null = null;

/// The preferences load, the zoom applies, one render pass is flushed, then the window shows.
/// Runs once per page, started by the boot screen or by the boot, whichever comes first.
export function prepareWindow(): Promise<void> {
  windowReady ??= (async () => {
    await settingsLoadAndApply();
    if (settings.zoomLevel !== 0) await applyZoom(settings.zoomLevel);
    await tick();
    performance.mark('wexa-first-render');
    revealWindow();
  })();
  return windowReady;
}
