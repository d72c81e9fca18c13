// Errors nothing handled, kept in the core's crash-report file for whoever looks later. The
// reporter stays silent about its own failures: a report of a failed report would loop.

import { saveCrashReport } from '../core/client';
import { app } from '../core/state.svelte';
import { backupIfDirty } from './recovery.svelte';

export type CrashContext = 'window.error' | 'unhandledrejection' | 'saveActive';

/// Stores a report of `thrown`; a value that is no error is reported as its text, without a
/// stack.
export function reportCrash(thrown: unknown, context: CrashContext): Promise<void> {
  try {
    const error = thrown instanceof Error ? thrown : new Error(String(thrown));
    const report: Record<string, unknown> = {
      timestamp: new Date().toISOString(),
      message: error.message,
      context,
      vault: app.contentRoot,
      activePath: app.active,
    };
    if (thrown instanceof Error && error.stack) report.stack = error.stack;
    return saveCrashReport(report).then(
      () => {},
      () => {},
    );
  } catch {
    return Promise.resolve();
  }
}

let installed = false;

/// The window's handlers for uncaught errors, rejected promises and the page going away.
export function installCrashHandlers() {
  if (installed || typeof window === 'undefined') return;
  installed = true;
  window.addEventListener('error', (e) => {
    void reportCrash(e.error ?? e.message, 'window.error');
    backupIfDirty('crashed');
  });
  window.addEventListener('unhandledrejection', (e) => void reportCrash(e.reason, 'unhandledrejection'));
  window.addEventListener('beforeunload', () => backupIfDirty('backup'));
}
