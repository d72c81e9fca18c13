// The web view's zoom: a level in half steps from -4 to 6, the factor 1.2 to its power.

import { shell } from './bridge';
import { settings, settingsSave } from './prefs/settings.svelte';

export const ZOOM_MIN = -4;
export const ZOOM_MAX = 6;
export const ZOOM_STEP = 0.5;

export const zoomFactor = (level: number) => 1.2 ** level;

/// Sets the web view's zoom for `level`; a failure leaves the page as it was.
export function applyZoom(level: number): Promise<void> {
  return shell.setZoom(zoomFactor(level)).then(
    () => {},
    () => {},
  );
}

/// Moves to `level` (kept within the range), saves it and zooms.
export function setZoomLevel(level: number): Promise<void> {
  const next = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, level));
  settings.zoomLevel = next;
  settingsSave();
  return applyZoom(next);
}

export const zoomIn = () => setZoomLevel(settings.zoomLevel + ZOOM_STEP);
export const zoomOut = () => setZoomLevel(settings.zoomLevel - ZOOM_STEP);
export const resetZoom = () => setZoomLevel(0);
