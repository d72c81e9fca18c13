// Unsaved text kept outside the editor: a recovery entry per note (the core's small JSON files),
// written by the 10-second timer, on page unload, on a crash and on a failed save; cleared when
// the note is saved or reloaded; offered again when its vault next opens.

import {
  clearRecoveryData,
  listRecoveryData,
  pathExists,
  readNote,
  recreateNote,
  saveRecoveryData,
  type JsonObject,
} from '../core/client';
import * as editor from '../editor/host/host';
import { baseName, isAtOrInside, samePath } from '../core/paths';
import { app, clearStatusAfter, type RecoveryEntry } from '../core/state.svelte';
import { entryActions } from '../core/entry-actions';
import { appHooks } from '../core/hooks';
import { rebasePath } from '../core/history';
import { explain_fs_error } from '../core/messages/file-errors';

export type RecoveryReason = RecoveryEntry['reason'];

export const BACKUP_EVERY_MS = 10_000;

// The text of the last backup that was stored, whichever note it was: the timer writes again
// only after the text changed.
let remembered = '';
// Notes given an entry in this run; a note reloaded clean clears only these.
const backedUp = new Set<string>();

// Backups and clears reach the store in the order they were asked for: a backup still under way
// when its note is saved must not land after the clear and leave an entry for a saved note.
let storeQueue: Promise<unknown> = Promise.resolve();
function inOrder<T>(op: () => Promise<T>): Promise<T> {
  const run = storeQueue.then(op, op);
  storeQueue = run.catch(() => {});
  return run;
}

// True after a failed backup was said, until one is stored again.
let unprotectedSaid = false;

/// What a failed backup means for the user: the unsaved text has no copy outside the editor.
export const unprotectedSentence = (fileName: string, error: unknown) =>
  `Could not keep a recovery copy of ${fileName}: ${explain_fs_error(error)} Its unsaved text is not protected until it is saved.`;

function setStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

/// Stores the note's unsaved text (the given note, else the active one; its editor text unless
/// a text is given). Nothing without a vault, a note or a text, nor for a "backup" of the text
/// stored last. Answers false when the store refused the entry.
export async function backup(reason: RecoveryReason, path: string | null = app.active, text?: string): Promise<boolean> {
  const vault = app.contentRoot;
  if (vault == null || path == null) return true;
  // Only this note's own text: the active editor may show another note.
  const content = text ?? editor.currentText(path);
  if (content == null) return true;
  if (reason === 'backup' && content === remembered) return true;
  const entry: RecoveryEntry = {
    timestamp: new Date().toISOString(),
    originalPath: path,
    vault,
    content,
    fileName: baseName(path),
    reason,
  };
  try {
    await inOrder(() => saveRecoveryData(entry));
  } catch (e) {
    // Not stored: the next tick tries again, since the remembered text did not change. Said
    // once until a backup lands again, not on every tick.
    if (!unprotectedSaid) setStatus(unprotectedSentence(entry.fileName, e), 10_000);
    unprotectedSaid = true;
    return false;
  }
  unprotectedSaid = false;
  remembered = content;
  backedUp.add(path);
  return true;
}

/// Forgets a note's entry (after a save, a reload, a discard or a restore).
export async function clear(path: string): Promise<void> {
  remembered = '';
  backedUp.delete(path);
  await inOrder(() => clearRecoveryData(path)).catch(() => {});
}

export const wasBackedUp = (path: string) => backedUp.has(path);

/// Forgets the run's bookkeeping (another vault opens).
export function forgetBackups() {
  backedUp.clear();
}

/// Follows a rename or move of a file or folder from `from` to `to`.
export function repointBackups(from: string, to: string) {
  for (const p of [...backedUp]) {
    if (!isAtOrInside(p, from)) continue;
    backedUp.delete(p);
    backedUp.add(rebasePath(p, from, to));
  }
}

const activeIsDirty = () => app.active != null && editor.isDirty(app.active);

let timer: ReturnType<typeof setInterval> | null = null;

/// Backs up the active note every 10 s while it is dirty; started once.
export function startRecoveryTimer() {
  if (timer !== null) return;
  timer = setInterval(() => {
    if (activeIsDirty()) void backup('backup');
  }, BACKUP_EVERY_MS);
}

/// A backup when the page goes away with the active note dirty.
export function backupIfDirty(reason: RecoveryReason) {
  if (activeIsDirty()) void backup(reason);
}

// The same text as far as a reader can tell: one byte-order mark, line endings and trailing
// white space do not count.
const comparable = (text: string) => text.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n').trimEnd();

const isText = (v: unknown): v is string => typeof v === 'string';

/// Lists the entries when a vault opens: blank ones and ones the disk already holds are
/// cleared, other vaults' left alone, the rest offered in the dialog. Entries of notes that are
/// gone stay on disk and are named once.
export async function offerRecovery(vault: string): Promise<void> {
  let entries: JsonObject[];
  try {
    entries = await listRecoveryData();
  } catch {
    return;
  }
  const offered: RecoveryEntry[] = [];
  const gone: string[] = [];
  const still = () => samePath(app.contentRoot, vault);
  for (const e of entries) {
    if (!still()) return;
    const path = e.originalPath;
    if (!isText(e.content) || e.content.trim() === '') {
      if (isText(path) && path !== '') await clearRecoveryData(path).catch(() => {});
      continue;
    }
    // Exact paths: /v/Notes and /v/notes are two folders here.
    if (app.contentRoot == null || !isText(e.vault) || !samePath(e.vault, app.contentRoot)) continue;
    if (!isText(path)) continue;
    let disk: string;
    try {
      disk = await readNote(vault, path);
    } catch {
      gone.push(isText(e.fileName) ? e.fileName : baseName(path));
      continue;
    }
    if (comparable(disk) === comparable(e.content)) await clearRecoveryData(path).catch(() => {});
    else offered.push(e as unknown as RecoveryEntry);
  }
  if (!still()) return;
  app.recovery = offered;
  if (gone.length > 0 && offered.length === 0) {
    const names = gone.slice(0, 3).join(', ') + (gone.length > 3 ? ` and ${gone.length - 3} more` : '');
    setStatus(`Old backups kept for ${names}, whose files have since moved or gone.`, 10_000);
  }
}

// Halves go to the even neighbour, so half a minute is still "moments ago" while 59.5 minutes
// make an hour.
function roundHalfEven(x: number): number {
  const down = Math.floor(x);
  const rest = x - down;
  if (rest !== 0.5) return Math.round(x);
  return down % 2 === 0 ? down : down + 1;
}

/// How long ago a backup was made, as the dialog says it; empty when the time does not parse.
export function backupAge(timestamp: string, now = Date.now()): string {
  const at = Date.parse(timestamp);
  if (Number.isNaN(at)) return '';
  const m = roundHalfEven((now - at) / 60_000);
  if (m < 1) return 'moments ago';
  if (m < 60) return `${m} ${m === 1 ? 'minute' : 'minutes'} ago`;
  const h = roundHalfEven(m / 60);
  if (h < 24) return `${h} ${h === 1 ? 'hour' : 'hours'} ago`;
  return new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(at));
}

/// The start of a backed-up text without its front matter, for the dialog.
export function backupPreview(content: string): string {
  const body = content.replace(/^---\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/, '');
  return body.trim().slice(0, 320);
}

export function recoveryHeading(reason: string): string {
  if (reason === 'save-failed') return 'The disk refused a save and the unsaved text was kept.';
  if (reason === 'crashed') return 'Wexa hit an error while these edits were unsaved.';
  return 'Wexa closed before these edits were written.';
}

const dropFirst = (entry: RecoveryEntry) => (app.recovery = app.recovery.filter((e) => e !== entry));

/// Loads the backup into its note as one unsaved, undoable change; a note that is gone is
/// written back with the backup.
export async function recoverEntry(entry: RecoveryEntry): Promise<void> {
  const path = entry.originalPath;
  let exists: boolean;
  try {
    exists = await pathExists(path);
  } catch {
    // Not knowing whether the note is there is no licence to write over it.
    setStatus(`Could not tell whether ${entry.fileName} is still on disk, so nothing was restored. The backup is kept.`, 8000);
    dropFirst(entry);
    return;
  }
  if (exists) {
    await entryActions.openFile(path, 'markdown');
    if (samePath(app.active, path)) {
      editor.replaceActiveText(app.active!, entry.content);
      setStatus(`Recovered ${entry.fileName}. Undo to keep the saved version.`, 8000);
      // The entry file stays until the note is saved.
      dropFirst(entry);
      return;
    }
    // The note is there but did not become the active tab (its read failed, or another open
    // came after): only a note really gone is written again.
    setStatus(`${entry.fileName} is on disk but could not be opened, so its backup was not loaded. The backup is kept.`, 8000);
    dropFirst(entry);
    return;
  }
  try {
    await recreateNote(entry.vault, path, entry.content);
    // The watcher leaves out the app's own writes: the tree learns of the file from here.
    await appHooks.refreshTree?.().catch(() => {});
    await entryActions.openFile(path, 'markdown');
  } catch {
    setStatus(`Could not restore ${entry.fileName}. The backup is kept.`, 8000);
    dropFirst(entry);
    return;
  }
  setStatus(`Restored ${entry.fileName}, which was no longer on disk.`, 8000);
  dropFirst(entry);
  await clear(path);
}

export async function discardEntry(entry: RecoveryEntry): Promise<void> {
  await clear(entry.originalPath);
  dropFirst(entry);
}

/// Leaves the entry on disk for the next time the vault opens.
export function decideLater(entry: RecoveryEntry) {
  dropFirst(entry);
}

/// Forgets the run's state; for tests.
export function recoveryReset() {
  remembered = '';
  unprotectedSaid = false;
  backedUp.clear();
  if (timer !== null) clearInterval(timer);
  timer = null;
}
