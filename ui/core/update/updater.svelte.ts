// The updater: when to ask the release server for a newer version, and the one state that the
// banner and Settings → About show. Linux installs come from packages and cannot replace
// themselves, so an offer always sends the user to the download page.

import { shell } from '../bridge';
import { canSelfUpdate, openUrl } from '../client';
import { raiseToast } from '../messages/toasts.svelte';
import { PRODUCT_PAGES } from '../product-pages';
import { prefsGetValue, prefsSetValues } from '../prefs/prefs';

export type UpdateOffer = { version: string; notes: string };

export class UpdaterState {
  /// The version on offer; null when none is, or the banner was dismissed.
  available = $state.raw<UpdateOffer | null>(null);
  /// Download progress from 0 to 1; null while no download runs or its size is unknown.
  progress = $state<number | null>(null);
  installing = $state(false);
  checking = $state(false);
  /// The last check found no newer version.
  upToDate = $state(false);
  /// An install attempt runs.
  busy = $state(false);
  /// The program can replace itself; the banner offers the download page when it cannot.
  selfUpdate = $state(false);
}

export const updater = new UpdaterState();

export const CHECK_INTERVAL_MS = 24 * 60 * 60 * 1000;

const message = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));

let selfUpdateAnswer: Promise<boolean> | null = null;

/// `can_self_update`, asked once per page; anything but true, a failure included, is false.
function askSelfUpdate(): Promise<boolean> {
  selfUpdateAnswer ??= canSelfUpdate().then(
    (answer) => answer === true,
    () => false,
  );
  return selfUpdateAnswer;
}

function offerOf(answer: unknown): UpdateOffer | null {
  if (answer == null || typeof answer !== 'object') return null;
  const { version, body } = answer as Record<string, unknown>;
  if (typeof version !== 'string' || version === '') return null;
  return { version, notes: typeof body === 'string' ? body.trim() : '' };
}

/// Asks the release server once; with `messages` the outcome is told as a notice, without it a
/// failure stays silent and does not count as a check, so the next start tries again.
export async function checkForUpdates(messages: boolean): Promise<void> {
  if (updater.checking || updater.busy) return;
  updater.checking = true;
  try {
    let answer: unknown;
    try {
      answer = await shell.checkUpdate();
    } catch (e) {
      if (messages) raiseToast(`Could not check for updates: ${message(e)}`, 'error');
      return;
    }
    prefsSetValues({ updateLastCheck: Date.now() });
    const offer = offerOf(answer);
    updater.upToDate = offer === null;
    if (offer === null) {
      if (messages) raiseToast('Wexa is up to date.', 'success');
      return;
    }
    updater.selfUpdate = await askSelfUpdate();
    updater.available = offer;
  } finally {
    updater.checking = false;
  }
}

/// The check at start: at most one a day, silent.
export async function startUpdateCheck(now = Date.now()): Promise<void> {
  const last = prefsGetValue('updateLastCheck');
  const at = typeof last === 'number' && Number.isFinite(last) ? last : 0;
  if (now - at < CHECK_INTERVAL_MS) return;
  await checkForUpdates(false);
}

/// "Later": the banner closes until a later check finds a version.
export function dismissUpdate() {
  if (!updater.busy) updater.available = null;
}

export async function openDownloadPage(): Promise<void> {
  const address = PRODUCT_PAGES.download;
  try {
    await openUrl(address);
  } catch (e) {
    raiseToast(`Could not open ${address}: ${message(e)}`, 'error');
  }
}

/// For tests: the state and the cached `can_self_update` answer of a fresh page.
export function resetUpdater() {
  Object.assign(updater, { available: null, progress: null, installing: false, checking: false, upToDate: false, busy: false, selfUpdate: false });
  selfUpdateAnswer = null;
}
