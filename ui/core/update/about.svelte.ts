// What the About tab shows of the program: its web pages, and the updater's state seen from the
// tab (a view of the updater's own state, not a copy of it).

import { updater } from './updater.svelte';

export { PRODUCT_PAGES } from '../product-pages';

export type UpdateState = {
  /// The newer version known, or null.
  available: string | null;
  /// Whether this install can put the newer version in place itself.
  canInstall: boolean;
  /// The last check found nothing newer.
  latest: boolean;
  checking: boolean;
  installing: boolean;
};

export const updateState: UpdateState = {
  get available() {
    return updater.available?.version ?? null;
  },
  set available(version) {
    updater.available = version === null ? null : { version, notes: updater.available?.notes ?? '' };
  },
  get canInstall() {
    return updater.selfUpdate;
  },
  set canInstall(on) {
    updater.selfUpdate = on;
  },
  get latest() {
    return updater.upToDate;
  },
  set latest(on) {
    updater.upToDate = on;
  },
  get checking() {
    return updater.checking;
  },
  set checking(on) {
    updater.checking = on;
  },
  get installing() {
    return updater.installing || updater.busy;
  },
  set installing(on) {
    updater.installing = on;
  },
};

/// The updater's manual check, once an updater is installed.
export const updateHooks: { check?: () => void | Promise<void> } = {};

/// The About tab's update line.
export function updateLine(u: UpdateState): string {
  if (u.available !== null)
    return u.canInstall ? `Wexa ${u.available} is available.` : `Wexa ${u.available} is available. This install updates from the download page.`;
  if (u.latest) return 'This is the latest version.';
  return 'Wexa checks for updates when it starts, at most once a day.';
}
