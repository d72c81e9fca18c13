// Everything the UI does from its script loading to the booted screen, and the close request.

import { shell } from '../core/bridge';
import { startupVault } from '../core/client';
import { appHooks, type DirtyBuffer } from '../core/hooks';
import { rootState } from '../core/root-state.svelte';
import { app } from '../core/state.svelte';
import { prefsGetValue } from '../core/prefs/prefs';
import { backup } from '../prefs/recovery.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { prepareWindow } from '../core/first-frame';

export { REVEAL_FALLBACK_MS, beforeMount, prepareWindow, revealWindow } from '../core/first-frame';
export const CLOSE_WAIT_MS = 5000;

function guarded(name: string, run: (() => unknown) | undefined): Promise<void> {
  if (!run) return Promise.resolve();
  try {
    return Promise.resolve(run()).then(
      () => {},
      (e) => console.error(`${name} failed`, e),
    );
  } catch (e) {
    console.error(`${name} failed`, e);
    return Promise.resolve();
  }
}

function storedVault(): string | null {
  try {
    return localStorage.getItem('wexa.vault') || null;
  } catch {
    return null;
  }
}

function forgetStoredVault() {
  try {
    localStorage.removeItem('wexa.vault');
  } catch {
    // Nothing to forget then.
  }
}

/// The boot sequence, run once the app root has mounted.
export async function boot() {
  await prepareWindow();

  app.rightTab = settings.rightTab;
  app.rightOpen = settings.rightOpen;
  rootState.rightSync = true;

  // The services start in their order, but none waits for the one before it to answer, and
  // the start-up folder is asked for meanwhile: only opening the vault waits for them all.
  const services = [
    guarded('loading project settings', appHooks.loadProjectSettings),
    guarded('loading word goals', appHooks.loadWordGoals),
  ];
  void guarded('merging recent vaults', appHooks.mergeRecentVaults);
  services.push(
    guarded('installing crash handlers', appHooks.installCrashHandlers),
    guarded('starting the recovery timer', appHooks.startRecoveryTimer),
    guarded('subscribing to drops', appHooks.subscribeDrops),
  );

  try {
    shell.onCloseRequested(() => void onCloseRequested());
  } catch (e) {
    console.error('cannot hear close requests', e);
  }

  const startAnswer = startupVault().then(
    (answer) => (typeof answer === 'string' && answer !== '' ? answer : null),
    // No start-up folder then.
    () => null,
  );
  await Promise.all(services);
  const start = await startAnswer;
  const last = prefsGetValue('lastVault');
  const folder = start ?? (typeof last === 'string' && last !== '' ? last : null) ?? storedVault();
  if (folder !== null && appHooks.openVault) {
    rootState.opening = true;
    try {
      await appHooks.openVault(folder);
    } catch {
      // A remembered vault that cannot open is forgotten; a folder named at start-up is not.
      if (start === null) forgetStoredVault();
    } finally {
      rootState.opening = false;
    }
  }
  rootState.booted = true;
  void guarded('the update check', appHooks.startUpdateCheck);
}

let closing = false;

/// The user asked to close the window: every unsaved buffer first gets a recovery entry, then
/// the open notes are saved, for at most 5 s, and the window goes. A save cut off by the limit
/// still has its text kept.
export async function onCloseRequested() {
  if (closing) return;
  closing = true;
  let dirty: DirtyBuffer[] = [];
  try {
    dirty = appHooks.dirtyBuffers?.() ?? [];
  } catch (e) {
    console.error('listing unsaved buffers failed', e);
  }
  if (dirty.length > 0) {
    let limit: ReturnType<typeof setTimeout> | undefined;
    const deadline = new Promise<void>((resolve) => (limit = setTimeout(resolve, CLOSE_WAIT_MS)));
    const work = (async () => {
      await Promise.allSettled(dirty.map((b) => backup('backup', b.path, b.content)));
      await appHooks.saveAllDirty?.();
    })().catch((e) => console.error('saving before close failed', e));
    await Promise.race([work, deadline]);
    clearTimeout(limit);
  }
  try {
    await shell.window.destroy();
  } catch {
    // Still open: a later close request tries again.
    closing = false;
  }
}
