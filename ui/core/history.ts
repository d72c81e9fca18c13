// The navigation history: the files the user came from (back) and the ones stepped back over
// (forward), like a browser's. Entries follow renames and moves and drop deleted files, so a step
// never leads to a stale path. Paths compare exactly (Linux file systems are case-sensitive).

import { isAtOrInside, samePath } from './paths';
import { app, findTab, type AppState, type NavEntry } from './state.svelte';

export const NAV_MAX = 50;

let navigating = false;

const entryFor = (path: string, state: AppState): NavEntry => ({ path, kind: findTab(path, state)?.kind ?? 'markdown' });

function pushTrimmed(stack: NavEntry[], entry: NavEntry): NavEntry[] {
  if (samePath(stack.at(-1)?.path, entry.path)) return stack;
  const next = [...stack, entry];
  return next.length > NAV_MAX ? next.slice(next.length - NAV_MAX) : next;
}

/// Notes the file being left before another becomes active; a history step's own opening is not a visit.
export function recordVisit(path: string | null, state: AppState = app) {
  if (navigating || path == null || path === '') return;
  state.navBack = pushTrimmed(state.navBack, entryFor(path, state));
  state.navFwd = [];
}

export const canGoBack = (state: AppState = app) => state.navBack.length > 0;
export const canGoForward = (state: AppState = app) => state.navFwd.length > 0;

function step(state: AppState, back: boolean): NavEntry | null {
  const from = back ? state.navBack : state.navFwd;
  const entry = from.at(-1);
  if (!entry) return null;
  const rest = from.slice(0, -1);
  const active = state.active;
  let to = back ? state.navFwd : state.navBack;
  if (active != null) to = pushTrimmed(to, entryFor(active, state));
  if (back) [state.navBack, state.navFwd] = [rest, to];
  else [state.navFwd, state.navBack] = [rest, to];
  return entry;
}

export const stepBack = (state: AppState = app) => step(state, true);
export const stepForward = (state: AppState = app) => step(state, false);

/// Walks back (or forward) until a file opens: `open` opens an entry, and an entry whose file
/// did not become active (it can no longer be opened) is passed over.
export async function navigate(back: boolean, open: (entry: NavEntry) => Promise<unknown>, state: AppState = app) {
  for (;;) {
    const entry = step(state, back);
    if (!entry) return;
    navigating = true;
    try {
      await open(entry);
    } catch (e) {
      console.error('opening a history entry failed', e);
    } finally {
      navigating = false;
    }
    if (samePath(state.active, entry.path)) return;
  }
}

const without = (stack: NavEntry[], drop: (p: string) => boolean) => stack.filter((e) => !drop(e.path));

/// Removes a file that was closed for good or deleted.
export function forgetPath(path: string, state: AppState = app) {
  state.navBack = without(state.navBack, (p) => samePath(p, path));
  state.navFwd = without(state.navFwd, (p) => samePath(p, path));
}

export function renamePath(from: string, to: string, state: AppState = app) {
  const move = (e: NavEntry) => (samePath(e.path, from) ? { ...e, path: to } : e);
  state.navBack = state.navBack.map(move);
  state.navFwd = state.navFwd.map(move);
}

export function forgetFolder(folder: string, state: AppState = app) {
  state.navBack = without(state.navBack, (p) => isAtOrInside(p, folder));
  state.navFwd = without(state.navFwd, (p) => isAtOrInside(p, folder));
}

/// `path` re-based from `from` to `to`: `to` itself for `from`, else `to` followed by the rest.
export function rebasePath(path: string, from: string, to: string): string {
  const old = from.replace(/\/+$/, '');
  if (samePath(path, old)) return to;
  return to.replace(/\/+$/, '') + path.slice(old.length);
}

/// Every entry at or inside `from` moves below `to` (a renamed or moved file or folder).
export function moveFolder(from: string, to: string, state: AppState = app) {
  const move = (e: NavEntry) => (isAtOrInside(e.path, from) ? { ...e, path: rebasePath(e.path, from, to) } : e);
  state.navBack = state.navBack.map(move);
  state.navFwd = state.navFwd.map(move);
}
