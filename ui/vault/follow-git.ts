// The open tabs after the app's own git work (a pull, settling or cancelling one, a theme
// update): a tab of a file git moved follows it to its new path, a clean tab of a file git
// removed closes, and a tab with unsaved text whose file is gone keeps its text, marked, so
// that writing it anywhere asks first. The watcher would otherwise take git's moves for
// deletions by another program.

import { pathExists } from '../core/client';
import { app, clearStatusAfter, findTab } from '../core/state.svelte';
import * as editor from '../editor/host/host';
import { closeTab, markRemovedByGit } from './entries';
import { reloadChangedTabs, repointTabs } from './outside';

export type MovedPath = { from: string; to: string };

/// What git changed, as git names it: paths relative to the top of the work tree, and the
/// folder's own place under that top ("" at the top, else ending in "/").
export type RepositoryChanges = { prefix: string; changed: readonly string[]; renamed: readonly MovedPath[] };

/// A repository path as a path under `root`, or null when it lies outside it.
export function underRoot(root: string, prefix: string, path: string): string | null {
  if (path.startsWith('/')) return path;
  if (!path.startsWith(prefix)) return null;
  return root.replace(/\/+$/, '') + '/' + path.slice(prefix.length);
}

export async function followRepositoryChanges(root: string, changes: RepositoryChanges): Promise<void> {
  if (app.contentRoot == null || root === '') return;
  const place = (p: string) => underRoot(root, changes.prefix, p);
  const arrived: string[] = [];
  for (const move of changes.renamed) {
    const from = place(move.from);
    const to = place(move.to);
    if (from === null || to === null) continue;
    if (findTab(from) && !findTab(to)) repointTabs(from, to);
    arrived.push(to);
  }
  const paths = [...new Set([...changes.changed.flatMap((p) => place(p) ?? []), ...arrived])];
  await reloadChangedTabs(paths);
  const gone: string[] = [];
  for (const path of paths) {
    const tab = findTab(path);
    if (!tab || (await pathExists(tab.path).catch(() => true))) continue;
    if (tab.dirty || editor.isDirty(tab.path)) {
      markRemovedByGit(tab);
      gone.push(tab.name);
    } else await closeTab(tab.path);
  }
  if (gone.length > 0) {
    app.status = `${gone.join(', ')} ${gone.length === 1 ? 'was' : 'were'} removed by git. Your text is still here; saving or closing it asks before writing it back.`;
    clearStatusAfter(10000);
  }
}
