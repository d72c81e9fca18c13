// Actions on the native window that commands share.

import { shell } from './bridge';
import { app, clearStatusAfter } from './state.svelte';

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

/// Flips the window's full screen and records it in the app state.
export async function toggleFullscreen(): Promise<void> {
  try {
    const now = Boolean(await shell.window.isFullscreen());
    await shell.window.setFullscreen(!now);
    app.fullscreen = !now;
  } catch (e) {
    app.status = `Could not toggle fullscreen: ${message(e)}`;
    clearStatusAfter(5000);
  }
}

/// Sets the window's full screen to `on` and records it.
export async function setFullscreen(on: boolean): Promise<void> {
  try {
    await shell.window.setFullscreen(on);
    app.fullscreen = on;
  } catch (e) {
    app.status = `Could not toggle fullscreen: ${message(e)}`;
    clearStatusAfter(5000);
  }
}
