// What other programs do to the vault, brought into the UI: tabs follow renames, tabs of removed
// files are marked, clean tabs take the disk's text, and a tab with unsaved edits whose file
// changed raises a conflict for the user to settle. The tree and the index follow, debounced.

import { listen } from '../core/bridge';
import { minimalEdits } from '../core/text/minimal-edits';
import { readFileBytes, readNote, watchVault } from '../core/client';
import * as editor from '../editor/host/host';
import { forgetPath, moveFolder, rebasePath } from '../core/history';
import { isAtOrInside, pathKey, relativeTo, samePath } from '../core/paths';
import { moveWordGoals } from '../core/word-goals.svelte';
import { app, findTab, type Tab } from '../core/state.svelte';
import { clearRecoveryEntry, raiseConflict, repointEntryRecords, savePath } from './entries';
import { loadContentModel, projectRootFor, refreshIndex, refreshTree } from './open';

export const REFRESH_MS = 300;

export type VaultChanged = {
  renames?: { from: string; to: string }[];
  changed?: string[];
  removed?: string[];
  bulk?: boolean;
};

let listening = false;
// Handlers of successive events run one after another, so two events for one path never
// interleave their reads.
let queue: Promise<void> = Promise.resolve();
let refreshTimer: ReturnType<typeof setTimeout> | null = null;
let modelPending = false;

/// Subscribes to outside changes once per page, then watches the vault; failures are ignored.
export function startVaultWatch(vault: string) {
  if (!listening) {
    listening = true;
    listen<VaultChanged>('vault-changed', (payload) => {
      queue = queue.then(() => onVaultChanged(payload)).catch((e) => console.error('an outside change failed', e));
    });
  }
  void watchVault(vault).catch(() => {});
}

/// Settles once every event that arrived so far has been handled (tests and benchmarks).
export const outsideChangesSettled = () => queue;

const MODEL_FILE = /(?:^|\/)(?:content\.config\.(?:js|ts|mjs|mts)|content\/config\.(?:js|ts|mjs|mts))$/;

/// True for a file whose change can alter the content model.
export function isModelFile(path: string): boolean {
  const key = pathKey(path);
  return key.includes('/.wexa/') || MODEL_FILE.test(key);
}

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

export async function onVaultChanged(payload: VaultChanged) {
  if (app.contentRoot == null || payload == null || typeof payload !== 'object') return;
  let model = false;
  for (const r of Array.isArray(payload.renames) ? payload.renames : []) {
    if (typeof r?.from !== 'string' || typeof r?.to !== 'string') continue;
    model ||= isModelFile(r.from) || isModelFile(r.to);
    followOutsideRename(r.from, r.to);
  }
  for (const path of texts(payload.removed)) {
    model ||= isModelFile(path);
    markRemovedTabs(path);
  }
  const changed = texts(payload.changed);
  model ||= changed.some(isModelFile);
  await reloadChangedTabs(changed);
  scheduleRefresh(model);
}

const tabsAtOrInside = (path: string) => app.tabs.filter((t) => isAtOrInside(t.path, path));

export function followOutsideRename(from: string, to: string) {
  const arrived = app.tabs.filter((t) => isAtOrInside(t.path, to) && !isAtOrInside(t.path, from)).map((t) => t.path);
  const known =
    tabsAtOrInside(from).length > 0 || app.notesIndex.some((n) => isAtOrInside(n.path, from)) || samePath(app.active, from);
  if (known) repointTabs(from, to);
  if (arrived.length > 0) void reloadChangedTabs(arrived);
}

/// Re-points everything the UI holds for a path that changed its name or place.
export function repointTabs(from: string, to: string) {
  for (const tab of tabsAtOrInside(from)) {
    const r = rebasePath(tab.path, from, to);
    editor.renameInEditor(tab.path, r);
    tab.missing = false;
    if (samePath(app.active, tab.path)) app.active = r;
    if (app.revealPath != null && isAtOrInside(app.revealPath, tab.path)) app.revealPath = r;
    if (app.conflicts.some((c) => samePath(c.path, tab.path)))
      app.conflicts = app.conflicts.map((c) => (samePath(c.path, tab.path) ? { ...c, path: r } : c));
    tab.path = r;
  }
  moveFolder(from, to);
  moveWordGoals(from, to);
  repointEntryRecords(from, to);
  if (app.focusFolder != null && isAtOrInside(app.focusFolder, from)) app.focusFolder = rebasePath(app.focusFolder, from, to);
  if (app.notesIndex.some((n) => isAtOrInside(n.path, from)))
    app.notesIndex = app.notesIndex.map((n) => (isAtOrInside(n.path, from) ? movedNote(n, rebasePath(n.path, from, to)) : n));
}

// The collection, slug and address of a note follow from its place in the content folder.
function movedNote<N extends { path: string; relPath: string }>(n: N, path: string): N {
  const rel = app.contentRoot ? relativeTo(path, app.contentRoot) : null;
  return { ...n, path, relPath: rel ?? n.relPath };
}

export function markRemovedTabs(path: string) {
  const affected = tabsAtOrInside(path);
  for (const tab of affected) tab.missing = true;
  if (affected.length === 0) forgetPath(path);
}

const editable = (tab: Tab) => tab.kind === 'markdown' || tab.kind === 'text';

/// Reloads clean tabs of the paths from disk and raises a conflict for a tab with unsaved edits
/// whose file no longer holds what was last saved.
export async function reloadChangedTabs(paths: string[]) {
  for (const path of paths) {
    const vault = app.contentRoot;
    if (vault == null) return;
    const tab = findTab(path);
    if (!tab || !editable(tab)) continue;
    let disk: string;
    try {
      // A text tab may hold a file of the project outside the vault (the site's config), read
      // as its tab was.
      disk =
        tab.kind === 'text'
          ? new TextDecoder().decode(await readFileBytes(vault, tab.path, projectRootFor(tab.path)))
          : await readNote(vault, tab.path);
    } catch {
      continue;
    }
    if (!samePath(app.contentRoot, vault)) return;
    tab.missing = false;
    const mine = editor.currentText(tab.path);
    if (mine === null || editor.toLf(mine) === editor.toLf(disk)) continue;
    if (!editor.isDirty(tab.path)) {
      editor.replaceFromDisk(tab.path, disk);
      continue;
    }
    const saved = editor.savedText(tab.path);
    if (saved !== null && editor.toLf(saved) === editor.toLf(disk)) continue;
    raiseConflict(tab, mine, disk);
  }
}

/// Reloads the open tabs matching the paths (exactly, or by a trailing vault-relative part), or
/// every open tab without a list.
export async function reloadOpenTabs(paths?: string[]) {
  const matches = (tab: Tab) =>
    paths === undefined ||
    paths.some((p) => samePath(tab.path, p) || pathKey(tab.path).endsWith('/' + pathKey(p).replace(/^\/+/, '')));
  await reloadChangedTabs(app.tabs.filter(matches).map((t) => t.path));
}

/// One refresh of the tree and the index 300 ms after the last request; a model file seen by
/// any request makes it reload the content model first.
export function scheduleRefresh(model: boolean) {
  if (model) modelPending = true;
  if (refreshTimer !== null) clearTimeout(refreshTimer);
  refreshTimer = setTimeout(() => {
    refreshTimer = null;
    const reloadModel = modelPending;
    modelPending = false;
    void (async () => {
      if (reloadModel) await loadContentModel();
      await refreshTree();
      await refreshIndex();
    })().catch(() => {});
  }, REFRESH_MS);
}

// ---------------------------------------------------------------------------------------------
// The dialog's two choices

const tabFor = (path: string) => findTab(path) ?? app.tabs.find((t) => pathKey(t.path) === pathKey(path));

export function useDiskVersion(path: string) {
  const conflict = app.conflicts.find((c) => samePath(c.path, path));
  if (!conflict) return;
  editor.replaceFromDisk(conflict.path, conflict.theirs);
  const tab = tabFor(conflict.path);
  if (tab) tab.dirty = false;
  app.conflicts = app.conflicts.filter((c) => !samePath(c.path, path));
  void clearRecoveryEntry(conflict.path);
}

export async function keepMyVersion(path: string) {
  const conflict = app.conflicts.find((c) => samePath(c.path, path));
  const tab = tabFor(path);
  if (tab) tab.dirty = true;
  // The version on disk that the user chose to write over is what the save may replace; a
  // change made after it was shown is asked about again.
  if (conflict) editor.markSaved(conflict.path, editor.toLf(conflict.theirs));
  app.conflicts = app.conflicts.filter((c) => !samePath(c.path, path));
  await savePath(tab?.path ?? path, false);
}

/// How the two versions differ, as the dialog says it: on how many lines, and how many
/// characters each holds that the other does not, counted over the changes that turn one into
/// the other, lines matched first.
export function differenceSentence(mine: string, theirs: string): string {
  // The editor holds line feeds alone: a file of CR LF lines differs from it by no line. A last
  // line without its line feed is the same line with one.
  const lf = (text: string) => {
    const t = editor.toLf(text);
    return t.endsWith('\n') ? t : `${t}\n`;
  };
  mine = lf(mine);
  theirs = lf(theirs);
  const changes = minimalEdits(mine, theirs);
  if (changes.length === 0) return 'Both versions are the same.';
  let lines = 0;
  let onlyMine = 0;
  let onlyDisk = 0;
  for (const c of changes) {
    const removed = mine.slice(c.from, c.to);
    lines += Math.max(1, linesOf(removed), linesOf(c.insert));
    onlyMine += characters(removed);
    onlyDisk += characters(c.insert);
  }
  const counted = (n: number, one: string, many: string) => `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;
  const parts = [
    onlyDisk > 0 ? `${counted(onlyDisk, 'character', 'characters')} only on disk` : '',
    onlyMine > 0 ? `${onlyDisk > 0 ? onlyMine.toLocaleString('en-US') : counted(onlyMine, 'character', 'characters')} only in yours` : '',
  ].filter(Boolean);
  return `The versions differ on ${counted(lines, 'line', 'lines')}${parts.length ? `: ${parts.join(', ')}` : ''}.`;
}

// The lines a piece of text spans: each line feed ends one, and text after the last starts one.
function linesOf(text: string): number {
  let n = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) n++;
  return text.length > 0 && !text.endsWith('\n') ? n + 1 : n;
}

// Characters as a writer counts them: a letter outside the Basic Multilingual Plane is one, and
// a line break is none (the lines say it).
function characters(text: string): number {
  let n = 0;
  for (const c of text) if (c !== '\n') n++;
  return n;
}
