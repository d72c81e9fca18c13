// Theme updates as the UI runs them: which theme the open site has, a check once a UTC day when
// the site opens (each new version announced once per site), and the update itself from the
// preview through writing, installing, building and committing, with undo until it is published.
// The dev server is stopped while files are written and started again afterwards, whatever the
// outcome.

import { themeApply, themeCheck, themeDetect, themeFinish, themePrepare, themeRun, themeUndo, type JsonObject } from '../core/client';
import { explain_fs_error } from '../core/messages/file-errors';
import { raiseToast } from '../core/messages/toasts.svelte';
import { samePath, vaultKey } from '../core/paths';
import { app } from '../core/state.svelte';
import { prefsGetValue, prefsSetValues } from '../core/prefs/prefs';
import { ensureDevServer, packageManager, resetDevServer } from '../site/dev.svelte';
import { followRepositoryChanges } from '../vault/follow-git';
import { relearnProject } from '../vault/open';

export type ThemeSource = { kind: 'github'; repo: string } | { kind: 'release-server'; host: string; product: string };
export type DetectedTheme = { id: string; name: string; source: ThemeSource; version: string; foundBy: string };
export type ThemeCheck = { current: string; latest: string; newer: boolean };
export type NotCarried = { key: string; reason: string };
export type UpdatePlan = {
  theme: string;
  from: string;
  to: string;
  hasBase: boolean;
  added: string[];
  updated: string[];
  merged: string[];
  carried: string[];
  replaced: string[];
  removed: string[];
  kept: string[];
  settings: { carried: string[]; notCarried: NotCarried[]; blocks: string[] };
  depsKept: string[];
  uncommitted: string[];
};
export type AppliedUpdate = { before: string; touched: string[]; added: string[]; theme: string; to: string };

export type Step =
  | 'idle'
  | 'preparing'
  | 'preview'
  | 'writing'
  | 'installing'
  | 'building'
  | 'finishing'
  | 'done'
  | 'undoing'
  | 'undone'
  | 'failed';

export const WORKING_STEPS: readonly Step[] = ['writing', 'installing', 'building', 'finishing', 'undoing'];
export const DEV_SERVER_PAUSE_MS = 800;
export const NOTICE_MS = 12_000;

class ThemeUpdateState {
  theme = $state.raw<DetectedTheme | null>(null);
  latest = $state.raw<ThemeCheck | null>(null);
  checking = $state(false);
  checkError = $state('');
  open = $state(false);
  step = $state<Step>('idle');
  preview = $state.raw<UpdatePlan | null>(null);
  applied = $state.raw<AppliedUpdate | null>(null);
  committed = $state(false);
  error = $state('');
  failedAfterWrite = $state(false);
  failedAt = $state<Step>('idle');
}

export const themeUpdate = new ThemeUpdateState();

const strings = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const text = (v: unknown) => (typeof v === 'string' ? v : '');

function readTheme(answer: JsonObject | null): DetectedTheme | null {
  if (!answer || typeof answer.id !== 'string') return null;
  const s = (answer.source ?? {}) as JsonObject;
  const source: ThemeSource =
    s.kind === 'github' ? { kind: 'github', repo: text(s.repo) } : { kind: 'release-server', host: text(s.host), product: text(s.product) };
  return { id: answer.id, name: text(answer.name), source, version: text(answer.version), foundBy: text(answer.foundBy) };
}

function readPlan(a: JsonObject): UpdatePlan {
  const s = (a.settings ?? {}) as JsonObject;
  const notCarried = (Array.isArray(s.notCarried) ? s.notCarried : []).flatMap((n): NotCarried[] =>
    n && typeof n === 'object' ? [{ key: text((n as JsonObject).key), reason: text((n as JsonObject).reason) }] : [],
  );
  return {
    theme: text(a.theme),
    from: text(a.from),
    to: text(a.to),
    hasBase: a.hasBase !== false,
    added: strings(a.added),
    updated: strings(a.updated),
    merged: strings(a.merged),
    carried: strings(a.carried),
    replaced: strings(a.replaced),
    removed: strings(a.removed),
    kept: strings(a.kept),
    settings: { carried: strings(s.carried), notCarried, blocks: strings(s.blocks) },
    depsKept: strings(a.depsKept),
    uncommitted: strings(a.uncommitted),
  };
}

function readApplied(a: JsonObject): AppliedUpdate {
  return { before: text(a.before), touched: strings(a.touched), added: strings(a.added), theme: text(a.theme), to: text(a.to) };
}

/// A failure in the user's words: the fixed sentence of a system error, else its own text.
export function themeErrorText(e: unknown): string {
  const plain = (e instanceof Error ? e.message : e == null ? '' : String(e)).trim();
  return explain_fs_error(e).trim() || plain;
}

const rootNow = () => app.project?.root || null;
const utcDate = () => new Date().toISOString().slice(0, 10);

function prefMap(key: string): Record<string, string> {
  const v = prefsGetValue(key);
  return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, string>) : {};
}

export async function refreshTheme(): Promise<DetectedTheme | null> {
  const root = rootNow();
  themeUpdate.theme = null;
  themeUpdate.latest = null;
  themeUpdate.checkError = '';
  if (!root) return null;
  let theme: DetectedTheme | null;
  try {
    theme = readTheme(await themeDetect(root, app.themeSetting));
  } catch {
    theme = null;
  }
  if (samePath(rootNow(), root)) themeUpdate.theme = theme;
  return theme;
}

export async function checkTheme(): Promise<ThemeCheck | null> {
  const root = rootNow();
  if (!root || !themeUpdate.theme) return null;
  themeUpdate.checking = true;
  themeUpdate.checkError = '';
  prefsSetValues({ themeUpdateChecked: { ...prefMap('themeUpdateChecked'), [vaultKey(root)]: utcDate() } });
  let latest: ThemeCheck | null = null;
  try {
    const a = await themeCheck(root, app.themeSetting);
    latest = { current: text(a.current), latest: text(a.latest), newer: a.newer === true };
  } catch (e) {
    themeUpdate.checkError = themeErrorText(e);
  } finally {
    themeUpdate.checking = false;
  }
  themeUpdate.latest = latest;
  return latest;
}

/// The daily check of a site that just opened, with its one notice per new version.
export async function checkThemeOnOpen(): Promise<void> {
  const root = rootNow();
  const theme = await refreshTheme();
  if (!root || !theme || !samePath(rootNow(), root)) return;
  if (prefMap('themeUpdateChecked')[vaultKey(root)] === utcDate()) return;
  const result = await checkTheme();
  if (!result || !result.newer || !samePath(rootNow(), root)) return;
  const told = prefMap('themeUpdateTold');
  if (told[vaultKey(root)] === result.latest) return;
  prefsSetValues({ themeUpdateTold: { ...told, [vaultKey(root)]: result.latest } });
  raiseToast(`${theme.name} ${result.latest} is out. Update it from Settings > Site.`, 'info', NOTICE_MS);
}

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

/// Runs `work` with the dev server stopped when it was up, and starts it again afterwards.
async function withDevServerPaused(work: () => Promise<void>): Promise<void> {
  const wasUp = app.devStatus === 'running' || app.devStatus === 'starting';
  try {
    if (wasUp) {
      await resetDevServer();
      await wait(DEV_SERVER_PAUSE_MS);
    }
    await work();
  } finally {
    if (wasUp) void ensureDevServer();
  }
}

export async function prepareThemeUpdate(): Promise<void> {
  const root = rootNow();
  if (!root || !themeUpdate.theme) return;
  themeUpdate.open = true;
  themeUpdate.step = 'preparing';
  themeUpdate.error = '';
  themeUpdate.preview = null;
  themeUpdate.failedAfterWrite = false;
  themeUpdate.failedAt = 'idle';
  try {
    themeUpdate.preview = readPlan(await themePrepare(root, app.themeSetting, app.contentRoot));
    themeUpdate.step = 'preview';
  } catch (e) {
    themeUpdate.error = themeErrorText(e);
    themeUpdate.step = 'failed';
  }
}

export async function applyThemeUpdate(): Promise<void> {
  const root = rootNow();
  if (!root || themeUpdate.step !== 'preview') return;
  // Claimed before the first await, so a second press finds the step moved on.
  themeUpdate.step = 'writing';
  const pm = packageManager();
  themeUpdate.error = '';
  themeUpdate.applied = null;
  await withDevServerPaused(async () => {
    try {
      themeUpdate.step = 'writing';
      const r = readApplied(await themeApply(root));
      themeUpdate.applied = r;
      await followThemeFiles(root, r.touched, r.added);
      themeUpdate.committed = false;
      themeUpdate.step = 'installing';
      await themeRun(root, pm, 'install');
      themeUpdate.step = 'building';
      await themeRun(root, pm, 'build');
      themeUpdate.step = 'finishing';
      const f = await themeFinish(root, r.touched, r.added, `Update ${r.theme} to ${r.to}`);
      themeUpdate.applied = { ...r, touched: strings(f.touched), added: strings(f.added) };
      themeUpdate.committed = true;
      themeUpdate.step = 'done';
      if (themeUpdate.theme) themeUpdate.theme = { ...themeUpdate.theme, version: r.to };
      if (themeUpdate.latest) themeUpdate.latest = { ...themeUpdate.latest, current: r.to, newer: false };
      await relearnProject();
    } catch (e) {
      themeUpdate.failedAfterWrite = themeUpdate.applied !== null;
      themeUpdate.failedAt = themeUpdate.step;
      themeUpdate.error = themeErrorText(e);
      themeUpdate.step = 'failed';
    }
  });
}

// The theme's paths are relative to the site's folder; open tabs of them take what was written.
async function followThemeFiles(root: string, touched: readonly string[], added: readonly string[]) {
  await followRepositoryChanges(root, { prefix: '', changed: [...touched, ...added], renamed: [] }).catch((e) =>
    console.error('following the theme files failed', e),
  );
}

export async function undoThemeUpdate(): Promise<void> {
  const root = rootNow();
  const a = themeUpdate.applied;
  if (!root || !a || WORKING_STEPS.includes(themeUpdate.step)) return;
  const pm = packageManager();
  themeUpdate.open = true;
  themeUpdate.step = 'undoing';
  themeUpdate.error = '';
  await withDevServerPaused(async () => {
    try {
      await themeUndo(root, a.before, a.touched, a.added, themeUpdate.committed, `Undo the ${a.theme} ${a.to} update`);
    } catch (e) {
      themeUpdate.failedAt = 'undoing';
      themeUpdate.error = themeErrorText(e);
      themeUpdate.step = 'failed';
      return;
    }
    themeUpdate.applied = null;
    themeUpdate.failedAfterWrite = false;
    themeUpdate.step = 'undone';
    await followThemeFiles(root, a.touched, a.added);
    try {
      await themeRun(root, pm, 'install');
    } catch (e) {
      themeUpdate.error = `The theme is back as it was, but installing its dependencies failed:\n${themeErrorText(e)}`;
    }
    await refreshTheme();
    await relearnProject();
  });
}

export function keepFailedThemeUpdate() {
  themeUpdate.open = false;
  raiseToast('The update is still in the site, uncommitted. Undo it from Settings > Site, or fix it before you publish.', 'warn', NOTICE_MS);
}

export function closeThemeUpdate() {
  if (WORKING_STEPS.includes(themeUpdate.step)) return;
  themeUpdate.open = false;
  if (themeUpdate.step === 'preview' || themeUpdate.step === 'preparing') themeUpdate.step = 'idle';
}

export function resetThemeUpdate() {
  themeUpdate.open = false;
  themeUpdate.step = 'idle';
  themeUpdate.preview = null;
  themeUpdate.applied = null;
  themeUpdate.committed = false;
  themeUpdate.error = '';
  themeUpdate.failedAfterWrite = false;
  themeUpdate.failedAt = 'idle';
}

/// A publish sent the update out: there is nothing left to undo.
export function forgetThemeUndo() {
  if (themeUpdate.step === 'done' || themeUpdate.step === 'undone') resetThemeUpdate();
  themeUpdate.applied = null;
}

export const isBusy = (step: Step) => step === 'preparing' || WORKING_STEPS.includes(step);

// ------------------------------------------------------------------------------------------
// Texts

const plural = (n: number, word: string, many = word + 's') => `${n} ${n === 1 ? word : many}`;

export const displayName = () => themeUpdate.preview?.theme || themeUpdate.theme?.name || 'Theme';

export function previewLead(p: UpdatePlan): string {
  const n = p.settings.carried.length + p.settings.blocks.length;
  const carry = n > 0 ? `, and ${plural(n, 'setting')} ${n === 1 ? 'carries' : 'carry'} across into the new version` : '';
  return `Your posts, pages, and images stay as they are${carry}.`;
}

export function sourceLine(theme: DetectedTheme | null): string {
  if (!theme) return '';
  return theme.source.kind === 'github' ? `From ${theme.source.repo} on GitHub.` : `From ${theme.source.host}.`;
}

export function replacedWarning(n: number): string {
  return `${plural(n, 'theme file')} you changed could not be merged with the new version and ${n === 1 ? 'is' : 'are'} replaced. The commit before the update keeps your ${n === 1 ? 'version' : 'versions'}.`;
}

const REASONS: Record<string, string> = {
  gone: 'no longer in the new version',
  kind: 'holds a different kind of value now',
  overlap: 'shares lines with another setting',
};
export const reasonText = (reason: string) => REASONS[reason] ?? reason;

export const notCarriedLead = (n: number) => `${plural(n, 'setting')} cannot carry across: `;

export function failedHeading(): { title: string; text: string } {
  if (themeUpdate.failedAt === 'undoing')
    return {
      title: 'The update could not be undone',
      text: 'Some theme files may be back and others not. Try again, or put them back by hand: the commit before the update holds every file as it was.',
    };
  if (themeUpdate.failedAfterWrite) {
    const titles: Partial<Record<Step, string>> = {
      installing: "The new version's dependencies did not install",
      building: 'The site did not build with the update',
      finishing: 'The update could not be committed',
    };
    return {
      title: titles[themeUpdate.failedAt] ?? 'The update did not finish',
      text: 'Nothing was committed. Undo puts the theme back as it was; leaving it keeps the new files for someone to fix.',
    };
  }
  return { title: `${displayName()} could not be updated`, text: '' };
}

/// The Settings → Site "Theme" row's description.
export function themeRowText(): string {
  if (app.themeSetting === 'off') return 'Update checks are off for this site.';
  const t = themeUpdate.theme;
  if (!t) return 'Wexa does not recognize the theme this site is built on.';
  return `${t.name} ${t.version}${t.foundBy === 'choice' ? '' : `, recognized from its ${t.foundBy}`}.`;
}

export type UpdatesRow = { text: string; button: 'undo' | 'update' | 'check'; label: string };

/// The "Theme updates" row, shown only while a theme is known.
export function updatesRow(): UpdatesRow | null {
  const t = themeUpdate.theme;
  if (!t) return null;
  const a = themeUpdate.applied;
  const pending = a !== null && !WORKING_STEPS.includes(themeUpdate.step);
  const latest = themeUpdate.latest;
  let text: string;
  if (pending && themeUpdate.committed) text = `Updated to ${a.to}. Undo stays until you publish.`;
  else if (pending) text = `The update to ${a.to} is in the site, uncommitted, since it did not finish.`;
  else if (themeUpdate.checking) text = 'Checking...';
  else if (themeUpdate.checkError !== '') text = themeUpdate.checkError;
  else if (latest?.newer) text = `${t.name} ${latest.latest} is out. Your posts and settings stay as they are.`;
  else if (latest) text = 'Up to date.';
  else text = 'Wexa checks once a day when the site opens.';
  if (pending) return { text, button: 'undo', label: 'Undo update' };
  if (latest?.newer) return { text, button: 'update', label: `Update to ${latest.latest}` };
  return { text, button: 'check', label: 'Check now' };
}
