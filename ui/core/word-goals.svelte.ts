// Word goals: a number of words to aim for on a page, kept per vault and page in the preference
// `wordGoals`. The status bar shows the page's words against its goal.

import { prompt } from './dialogs/dialogs.svelte';
import { pathKey, relativeTo } from './paths';
import { app, clearStatusAfter } from './state.svelte';
import { prefsGetValue, prefsSetValues } from './prefs/prefs';

export const MAX_WORD_GOAL = 1_000_000;

type Goals = Record<string, Record<string, number>>;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/// The stored goals, each vault keeping only finite goals above 0, rounded and capped.
export function readWordGoals(stored: unknown): Goals {
  const out: Goals = {};
  if (!isObject(stored)) return out;
  for (const [vault, pages] of Object.entries(stored)) {
    if (!isObject(pages)) continue;
    const kept: Record<string, number> = {};
    for (const [page, goal] of Object.entries(pages))
      if (typeof goal === 'number' && Number.isFinite(goal) && goal > 0) kept[page] = Math.min(MAX_WORD_GOAL, Math.round(goal));
    if (Object.keys(kept).length > 0) out[vault] = kept;
  }
  return out;
}

class WordGoalStore {
  /// Bumped on every change, so views that read a goal follow it.
  version = $state(0);
}
const store = new WordGoalStore();

function pageKey(path: string): string | null {
  const root = app.contentRoot;
  if (root == null) return null;
  const rel = relativeTo(path, root) ?? path;
  return pathKey(rel.replace(/^\/+/, '').replace(/\/+$/, ''));
}

/// Boot step: the preferences are loaded, so every view showing a goal reads it again.
export function loadWordGoals() {
  store.version++;
}

/// The goal of a page in the open vault; 0 without a vault or a goal.
export function wordGoalOf(path: string | null): number {
  void store.version;
  if (path == null || app.contentRoot == null) return 0;
  const key = pageKey(path);
  if (key === null) return 0;
  return readWordGoals(prefsGetValue('wordGoals'))[pathKey(app.contentRoot)]?.[key] ?? 0;
}

/// Stores a goal (rounded, capped); 0 removes it, and an emptied vault entry goes too.
export function setWordGoal(path: string, goal: number) {
  const root = app.contentRoot;
  const key = pageKey(path);
  if (root == null || key === null) return;
  const goals = readWordGoals(prefsGetValue('wordGoals'));
  const vault = pathKey(root);
  const pages = { ...(goals[vault] ?? {}) };
  if (goal > 0) pages[key] = Math.min(MAX_WORD_GOAL, Math.round(goal));
  else delete pages[key];
  if (Object.keys(pages).length > 0) goals[vault] = pages;
  else delete goals[vault];
  prefsSetValues({ wordGoals: goals });
  store.version++;
}

/// Carries goals along a rename or move in the open vault: the page's own goal, and the goals of
/// every page under it when it is a folder. Saved only when something moved.
export function moveWordGoals(oldPath: string, newPath: string) {
  const root = app.contentRoot;
  const from = pageKey(oldPath);
  const to = pageKey(newPath);
  if (root == null || from === null || to === null || from === to) return;
  const goals = readWordGoals(prefsGetValue('wordGoals'));
  const vault = pathKey(root);
  const pages = goals[vault];
  if (!pages) return;
  const moved: Record<string, number> = {};
  let changed = false;
  for (const [page, goal] of Object.entries(pages)) {
    let target = page;
    if (page === from) target = to;
    else if (page.startsWith(from + '/')) target = to + page.slice(from.length);
    if (target !== page) changed = true;
    // A goal carried onto a page wins over a stale one left there.
    if (target !== page || !(page in moved)) moved[target] = goal;
  }
  if (!changed) return;
  goals[vault] = moved;
  prefsSetValues({ wordGoals: goals });
  store.version++;
}

export const WORD_GOAL_FORMAT = 'A word goal is a whole number of words, like 1000.';

/// Reads a typed goal: commas, white space and underscores are ignored; null unless a whole
/// number of 0 or more.
export function parseWordGoal(typed: string): number | null {
  const text = typed.replace(/[,\s_]/g, '');
  if (!/^\d+$/.test(text)) return null;
  return Number(text);
}

/// Asks for the active page's goal and stores the answer.
export async function askForWordGoal() {
  const path = app.active;
  if (path == null) return;
  const current = wordGoalOf(path);
  const answer = await prompt('Word goal', {
    value: current > 0 ? String(current) : '',
    okLabel: 'Set goal',
    detail:
      current > 0
        ? 'How many words to aim for on this page. Enter 0 to remove the goal.'
        : 'How many words to aim for on this page. Your progress shows in the status bar.',
  });
  if (answer === null) return;
  const goal = parseWordGoal(answer);
  if (goal === null) {
    app.status = WORD_GOAL_FORMAT;
    clearStatusAfter(4000);
    return;
  }
  setWordGoal(path, goal);
}
