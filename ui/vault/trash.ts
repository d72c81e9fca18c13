// Moving entries and folders to the Trash: what a note's trash takes (a page's whole folder when
// it is the folder's only entry), the one question before, the tabs of what went, and the
// sentences after. A trash that failed leaves the tabs open and saves their edits, since the
// files are still there.

import { trashPath } from '../core/client';
import { confirm } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { forgetFolder, forgetPath } from '../core/history';
import { baseName, isAtOrInside, parentPath, relativeTo, samePath } from '../core/paths';
import { app } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { activateTab, savePath } from './entries';
import { BIN, bulkTrashFailure, countOf, plainError, runWithBusyRetry, showBulkSummary, showStatus, trashHeldTest, trashReason } from './errors';
import { refreshIndex, refreshTree } from './open';

export type TrashTarget = { path: string; name: string; folder: boolean };
export type TrashOutcome = 'trashed' | 'missing' | 'locked' | 'denied' | 'failed';

const INDEX_FILE = /^index\.(md|mdx|markdown)$/i;

/// What trashing a note takes: a folder's index page with nothing else under the folder takes
/// the folder; any other note only itself.
export function trashTargetOf(path: string): TrashTarget {
  const file = baseName(path);
  // The folder part is the one inside the vault: the vault's own index page never takes the vault.
  const rel = app.contentRoot == null ? null : relativeTo(path, app.contentRoot);
  const folder = parentPath(path);
  if (rel == null || !rel.includes('/') || !INDEX_FILE.test(file)) return { path, name: file, folder: false };
  const others = app.notesIndex.some((n) => !samePath(n.path, path) && isAtOrInside(n.path, folder));
  const folderName = baseName(folder);
  if (others) return { path, name: `${folderName}/${file}`, folder: false };
  return { path: folder, name: folderName || file, folder: true };
}

export const TRASH_TITLE = `Move to ${BIN}`;
const MAX_NAMED = 8;

/// The question before a trash of these targets.
export function trashQuestion(targets: readonly TrashTarget[]): string {
  if (targets.length === 1) {
    const t = targets[0];
    return `Move "${t.name}"${t.folder ? ` and everything inside it to the ${BIN}?` : ` to the ${BIN}?`}`;
  }
  const head = `Move ${countOf(targets.length)} to the ${BIN}?`;
  if (targets.length > MAX_NAMED) return head;
  const names = targets.map((t) => (t.folder ? `${t.name}/` : t.name));
  const foot = targets.some((t) => t.folder) ? ['A name ending in "/" takes its folder and everything inside it.'] : [];
  return [head, '', ...names, ...foot].join('\n');
}

const askTrash = (targets: readonly TrashTarget[]) => confirm(trashQuestion(targets), { title: TRASH_TITLE, okLabel: TRASH_TITLE, danger: true });

const tabsOf = (target: TrashTarget) => app.tabs.filter((t) => (target.folder ? isAtOrInside(t.path, target.path) : samePath(t.path, target.path)));

/// Removes the tabs (and open clashes) of what is gone; when the active one went, the tab now at
/// its place takes over, or the dashboard when none is left.
export function closeRemovedTabs(path: string, folder: boolean) {
  const gone = (p: string) => (folder ? isAtOrInside(p, path) : samePath(p, path));
  const at = app.tabs.findIndex((t) => samePath(t.path, app.active));
  const activeGone = app.active != null && gone(app.active);
  for (const tab of app.tabs.filter((t) => gone(t.path))) editor.closeInEditor(tab.path);
  app.tabs = app.tabs.filter((t) => !gone(t.path));
  app.conflicts = app.conflicts.filter((c) => !gone(c.path));
  if (!activeGone) return;
  const next = app.tabs[Math.min(Math.max(at, 0), app.tabs.length - 1)];
  app.active = null;
  if (next) activateTab(next.path);
  else if (settings.showDashboard && app.contentTypes.length > 0) app.view = 'dashboard';
}

async function saveQuietly(target: TrashTarget) {
  for (const tab of tabsOf(target)) if (tab.dirty || editor.isDirty(tab.path)) await savePath(tab.path, true);
}

/// Trashes one target and settles its tabs; answers the outcome word.
export async function trashOne(target: TrashTarget): Promise<TrashOutcome> {
  const vault = app.contentRoot;
  if (vault == null) return 'failed';
  for (const tab of tabsOf(target)) editor.cancelAutosave(tab.path);
  let outcome: TrashOutcome;
  try {
    const answer = await runWithBusyRetry(() => trashPath(vault, target.path), trashHeldTest(target.folder));
    outcome = answer.outcome;
    const detail = typeof answer.detail === 'string' ? answer.detail : '';
    if (detail !== '') console.warn(`trash ${target.path}: ${detail}`);
  } catch (e) {
    console.warn(`trash ${target.path}: ${plainError(e)}`);
    outcome = 'failed';
  }
  if (outcome !== 'trashed' && outcome !== 'missing') {
    await saveQuietly(target);
    return outcome;
  }
  if (target.folder) forgetFolder(target.path);
  else forgetPath(target.path);
  closeRemovedTabs(target.path, target.folder);
  return outcome;
}

async function reload() {
  await refreshTree().catch(() => {});
  await refreshIndex();
}

/// "Delete current entry" and the tree's and tab's trash of a note.
export async function trashNote(path: string): Promise<void> {
  const target = trashTargetOf(path);
  if (!(await askTrash([target]))) return;
  const outcome = await trashOne(target);
  await reload();
  if (outcome === 'trashed') showStatus(`Moved to ${BIN}`, 5000);
  else if (outcome === 'missing') showStatus('Already gone', 5000);
  else showStatus(`Could not delete: ${trashReason(outcome)}`, 5000);
}

/// Trashes several entries after one question.
export async function bulkTrash(paths: readonly string[]): Promise<void> {
  const targets: TrashTarget[] = [];
  for (const p of paths) {
    const t = trashTargetOf(p);
    if (!targets.some((o) => samePath(o.path, t.path))) targets.push(t);
  }
  if (targets.length === 0 || !(await askTrash(targets))) return;
  let done = 0;
  const failed: TrashOutcome[] = [];
  for (const t of targets) {
    const outcome = await trashOne(t);
    if (outcome === 'trashed' || outcome === 'missing') done++;
    else failed.push(outcome);
  }
  await reload();
  if (failed.length === 0) showBulkSummary('Deleted', done, 0);
  else showStatus(bulkTrashFailure(done, targets.length, failed), 6000);
}

/// The tree's trash of a folder, named as the tree shows it.
export async function trashFolder(path: string, name: string = baseName(path)): Promise<void> {
  const target: TrashTarget = { path, name, folder: true };
  if (!(await askTrash([target]))) return;
  const outcome = await trashOne(target);
  if ((outcome === 'trashed' || outcome === 'missing') && app.focusFolder != null && isAtOrInside(app.focusFolder, path)) app.focusFolder = null;
  await reload();
  if (outcome === 'trashed') showStatus(`Moved ${name} to the ${BIN}`, 5000);
  else if (outcome === 'missing') showStatus(`${name} was already gone`, 5000);
  else showStatus(`Could not delete ${name} because ${trashReason(outcome)}`, 5000);
}
