// How the entry operations word their failures and their counts. A file the dev server holds is
// retried with the server paused (`runWithBusyRetry`); when that did not free it, the busy form
// tells the user who to ask. A read-only file is refused however long the server waits, so its
// sentence stays plain instead of blaming another program.

import { app, clearStatusAfter } from '../core/state.svelte';
import { isHeldError, retryWithDevServerPaused } from '../site/dev.svelte';

/// The bin, as every text names it.
export const BIN = 'Trash';

export const BUSY_SENTENCE =
  'Another program has this folder open, such as a dev server started in a terminal. Stop it and try again.';

/// The busy retry of every operation that changes the disk: the dev server's own pause and retry.
export const runWithBusyRetry = retryWithDevServerPaused;

const messageOf = (e: unknown): string => (e instanceof Error ? e.message : e == null ? '' : String(e));

/// Removes the long-path prefix a Windows-shaped answer may carry.
export const withoutLongPrefix = (text: string): string => text.replaceAll('\\\\?\\', '');

/// The error's message as it stands, without long-path prefixes.
export function plainError(e: unknown): string {
  return withoutLongPrefix(messageOf(e));
}

/// The busy sentence for a file another program holds, else the plain form.
export function busyError(e: unknown): string {
  return isHeldError(e) ? BUSY_SENTENCE : plainError(e);
}

/// "1 entry", "2 entries"; `noun` may name another thing with its own plural.
export function countOf(n: number, noun: [string, string] = ['entry', 'entries']): string {
  return `${n} ${n === 1 ? noun[0] : noun[1]}`;
}

/// What a bulk change did: "Nothing to change" when it changed nothing, else the verb and the
/// count, with the skipped count when there is one ("Deleted 2 entries (1 skipped)").
export function bulkSummary(verb: string, changed: number, skipped: number): string {
  if (changed === 0) return 'Nothing to change';
  return `${verb} ${countOf(changed)}${skipped > 0 ? ` (${skipped} skipped)` : ''}`;
}

/// Shows a text in the status line and clears it after `ms`, unless another text replaced it.
export function showStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

export const BULK_SUMMARY_MS = 4000;

/// Shows the bulk summary for 4 s.
export function showBulkSummary(verb: string, changed: number, skipped: number) {
  showStatus(bulkSummary(verb, changed, skipped), BULK_SUMMARY_MS);
}

/// Why a trash did not happen, from its outcome word.
export function trashReason(outcome: string): string {
  if (outcome === 'locked') return 'it is open in another program';
  if (outcome === 'denied') return 'permission was denied';
  return 'the file system refused, which usually means another program has it open, such as a dev server started in a terminal';
}

/// The sentence of a bulk trash where some entries stayed: done counts the trashed and the gone.
export function bulkTrashFailure(done: number, all: number, failedOutcomes: readonly string[]): string {
  const reasons = [...new Set(failedOutcomes.map(trashReason))].join(', ');
  const failed = failedOutcomes.length;
  return `Deleted ${done} of ${all}, ${countOf(failed)} could not be deleted because ${reasons}`;
}

type TrashAnswer = { outcome: string };

/// The held test of a trash for the busy retry. A folder that stayed may have a file the dev
/// server holds somewhere inside it, and the core can only say "denied" or "locked" for the
/// folder; a single file's outcome already names its own cause, so only its errors are held.
export function trashHeldTest(folder: boolean): ((answer: TrashAnswer) => boolean) | undefined {
  return folder ? (a) => a.outcome !== 'trashed' && a.outcome !== 'missing' : undefined;
}
