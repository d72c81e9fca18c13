// Opening, switching, saving, closing and reopening entries. The editor host holds every text
// (current and last saved); this module decides when to read, write and show, and what a failed
// write leaves behind: never lost text, always a recovery entry and a sentence saying so.

import {
  pathExists,
  readFileBytes,
  readNote,
  recreateNote,
  resolveSiteConfigs,
  revealInExplorer,
  writeNote,
  writeTextFile,
  type FileKindName,
} from '../core/client';
import { sendAsPageHides } from '../core/bridge';
import { isChangedOnDisk } from '../core/note-rewrite';
import { confirm, confirmOrOther } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { dropLinks } from '../links/link-cache';
import { rebasePath, recordVisit } from '../core/history';
import { baseName, isAtOrInside, pathKey, relativeTo, samePath } from '../core/paths';
import { collectionName, contentTypeOf, frontmatterValue, type CollectionDefinition } from '../core/project/entries';
import { modifiedStamp } from '../project/modified-stamp';
import { schemaStore } from '../project/schemas.svelte';
import { frontmatterTextOf } from '../project/schema-check';
import { parseYamlBounded } from '../core/text/yaml-read';
import { app, clearStatusAfter, findTab, noteTitle, type Conflict, type Tab } from '../core/state.svelte';
import { reportCrash } from '../prefs/crash';
import { backup, clear, forgetBackups, repointBackups, unprotectedSentence, wasBackedUp, type RecoveryReason } from '../prefs/recovery.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { fileKindOf } from '../core/kinds';
import { inVaultOrProject, projectRootFor, refreshIndex, refreshTree } from './open';

export const CLOSED_TABS_MAX = 30;
export const INDEX_REFRESH_MS = 1500;
export const RENAME_RETRY_MS = 600;

const MEDIA_KINDS = new Set<FileKindName>(['image', 'audio', 'video', 'pdf', 'other']);
export const isMediaKind = (kind: FileKindName) => MEDIA_KINDS.has(kind);

const message = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));
const stripLongPrefix = (text: string) => text.replaceAll('\\\\?\\', '');

function setStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

/// Paths of the most recently closed tabs, newest last.
let closedTabs: string[] = [];
/// One automatic re-save after an outside rename at a time.
let retrying = false;
let indexTimer: ReturnType<typeof setTimeout> | null = null;
/// The bytes of open media tabs, for the media view.
const mediaBytes = new Map<string, Uint8Array>();

export const closedTabStack = (): readonly string[] => closedTabs;
export const mediaBytesOf = (path: string) => mediaBytes.get(path) ?? null;

export function conflictFor(path: string): Conflict | undefined {
  return app.conflicts.find((c) => samePath(c.path, path));
}

// ---------------------------------------------------------------------------------------------
// Recovery entries and crash reports

/// Keeps a note's unsaved text as a recovery entry; false when the store refused it.
export function storeRecovery(path: string, content: string, reason: RecoveryReason): Promise<boolean> {
  return backup(reason, path, content);
}

/// Forgets a path's recovery entry; failures are ignored.
export function clearRecoveryEntry(path: string): Promise<void> {
  return clear(path);
}

// ---------------------------------------------------------------------------------------------
// Showing

function showTab(tab: Tab) {
  if (isMediaKind(tab.kind)) editor.parkEditor();
  else editor.showInEditor(tab.path);
}

async function readText(path: string, kind: FileKindName): Promise<string> {
  const vault = app.contentRoot!;
  if (kind === 'text') return new TextDecoder().decode(await readFileBytes(vault, path, projectRootFor(path)));
  return readNote(vault, path);
}

// Reads answer in whatever order they like; the tab strip and the active tab follow the order
// in which the user asked. Every open and every tab switch is a request, and the latest request
// whose read has not failed decides the active tab, so a slow read never takes the editor away
// from a file asked for after it. A tab whose read answers late takes the place its request had:
// before the tabs asked for after it.

/// One open or switch; `earlier` is kept only while it may still fail, as the claim then passes
/// back to the request before it.
type Request = { failed: boolean; earlier: Request | null };
let latestRequest: Request | null = null;

function newRequest(): Request {
  return (latestRequest = { failed: false, earlier: latestRequest });
}

/// A request that is settled as soon as it is made.
function switchRequest() {
  latestRequest = { failed: false, earlier: null };
}

function holdsActivation(request: Request): boolean {
  let at = latestRequest;
  while (at?.failed) at = at.earlier;
  return at === request;
}

/// A read under way, by path key: a second open of the same file waits for it instead of
/// reading again, and its tab takes the place of the first request.
type PendingOpen = { order: number; tab: Promise<Tab | null> };
const pendingOpens = new Map<string, PendingOpen>();
/// The request order of the tabs opened here; tabs from elsewhere count as earlier than any.
const tabOrder = new WeakMap<Tab, number>();
let openOrder = 0;

function activate(tab: Tab) {
  if (!samePath(app.active, tab.path)) recordVisit(app.active);
  app.active = tab.path;
  app.view = 'editor';
  showTab(tab);
  if (!isMediaKind(tab.kind)) editor.focusEditor();
}

/// Reads a file and adds its tab at its request's place; null when the read failed or the vault
/// was left meanwhile.
async function readIntoTab(vault: string, path: string, title: string, kind: FileKindName, order: number): Promise<Tab | null> {
  const key = pathKey(path);
  let text: string | null = null;
  let bytes: Uint8Array | null = null;
  try {
    if (isMediaKind(kind)) bytes = await readFileBytes(vault, path, projectRootFor(path));
    else text = await readText(path, kind);
  } catch (e) {
    setStatus(`Cannot open file: ${message(e)}`, 5000);
    return null;
  }
  // A vault left meanwhile forgot the read.
  if (pendingOpens.get(key)?.order !== order) return null;
  if (!samePath(app.contentRoot, vault)) return null;
  // Opened meanwhile by another way in.
  const open = findTab(path);
  if (open) return open;
  if (bytes !== null) mediaBytes.set(path, bytes);
  let at = app.tabs.findIndex((t) => (tabOrder.get(t) ?? 0) > order);
  if (at < 0) at = app.tabs.length;
  app.tabs.splice(at, 0, { path, name: title, kind, dirty: false, missing: false, saveFailed: false });
  const tab = app.tabs[at];
  tabOrder.set(tab, order);
  // Shown when it becomes active; until then the view keeps the file it has.
  if (text !== null) editor.loadInEditor(path, text, kind === 'text' ? 'text' : 'markdown');
  return tab;
}

/// Opens a file in a tab (its own, or a new one at its request's place, normally the end) and
/// makes it active unless something was asked for after it.
export async function openFile(path: string, name?: string, kind: FileKindName = 'markdown'): Promise<void> {
  const vault = app.contentRoot;
  // While a vault loads, its notes open once it is listed: before, the tree is the old vault's.
  if (vault == null || (app.vaultLoading && !app.vaultListed)) return;
  path = path.replace(/^\\\\\?\\/, '');
  if (!inVaultOrProject(path)) {
    setStatus('That file is not in the current vault', 4000);
    return;
  }
  app.paletteOpen = false;
  const existing = findTab(path);
  if (existing) {
    switchRequest();
    if (!samePath(app.active, existing.path)) activate(existing);
    else {
      app.view = 'editor';
      if (!isMediaKind(existing.kind)) editor.focusEditor();
    }
    return;
  }
  const request = newRequest();
  const key = pathKey(path);
  let pending = pendingOpens.get(key);
  if (!pending) {
    const title = kind === 'markdown' ? noteTitle(path, name) : (name ?? baseName(path));
    const order = ++openOrder;
    const read = readIntoTab(vault, path, title, kind, order).finally(() => {
      if (pendingOpens.get(key)?.order === order) pendingOpens.delete(key);
    });
    pending = { order, tab: read };
    pendingOpens.set(key, pending);
  }
  const tab = await pending.tab;
  if (!tab) {
    request.failed = true;
    return;
  }
  request.earlier = null;
  if (holdsActivation(request)) activate(tab);
}

/// Shows an open tab, noting the file being left in the history.
export function activateTab(path: string) {
  app.view = 'editor';
  const tab = findTab(path);
  if (!tab) return;
  switchRequest();
  if (samePath(app.active, tab.path)) return;
  activate(tab);
}

/// The next (+1) or previous (-1) tab, wrapping around; without an active tab the first or last.
export function cycleTab(step: 1 | -1) {
  const tabs = app.tabs;
  if (tabs.length < 2) return;
  const at = tabs.findIndex((t) => samePath(t.path, app.active));
  const next = at < 0 ? (step > 0 ? tabs[0] : tabs[tabs.length - 1]) : tabs[(at + step + tabs.length) % tabs.length];
  activateTab(next.path);
}

/// Tab number `n` from 1; the last tab for 9 and above, or when there are fewer than `n`.
export function activateTabByIndex(n: number) {
  const tabs = app.tabs;
  if (tabs.length === 0) return;
  const at = n >= 9 ? tabs.length - 1 : Math.min(Math.max(1, n), tabs.length) - 1;
  activateTab(tabs[at].path);
}

// ---------------------------------------------------------------------------------------------
// Saving

/// The text shown for a failed save.
export function saveErrorText(error: unknown): string {
  const text = message(error).trim();
  if (text === '' || /os error \d+/i.test(text)) return 'Wexa could not save this entry. Your text is still here.';
  return `${stripLongPrefix(text)} Your text is still here.`;
}

function savedTime(now = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(now.getHours())}:${two(now.getMinutes())}`;
}

// A save replaces the file only while it still holds the text the tab last read or wrote, so a
// change another program made meanwhile is never written over unasked.
async function writeEntry(path: string, kind: FileKindName, missing: boolean, content: string) {
  const vault = app.contentRoot!;
  const expected = editor.savedText(path);
  if (missing) {
    await recreateNote(vault, path, content);
    // The watcher leaves out the app's own writes, and the tree dropped the file with its
    // removal: like any other new entry, the tree learns of it from here.
    await refreshTree().catch(() => {});
  } else if (kind === 'text') await writeTextFile(vault, path, content, projectRootFor(path), expected);
  else await writeNote(vault, path, content, expected);
}

/// Raises the conflict of a tab with unsaved edits whose file holds other text, or updates the
/// one waiting for it.
export function raiseConflict(tab: Tab, mine: string, theirs: string) {
  const at = app.conflicts.findIndex((c) => samePath(c.path, tab.path));
  if (at >= 0) app.conflicts = app.conflicts.map((c, i) => (i === at ? { ...c, mine, theirs } : c));
  else app.conflicts = [...app.conflicts, { path: tab.path, name: tab.name, mine, theirs }];
}

// A save refused because another program changed the file: the two versions go to the user.
async function changedOnDisk(tab: Tab | undefined): Promise<boolean> {
  const vault = app.contentRoot;
  if (!tab || vault == null) return false;
  let disk: string;
  try {
    disk = await readText(tab.path, tab.kind);
  } catch {
    return false;
  }
  const mine = editor.currentText(tab.path);
  if (mine === null || !samePath(app.contentRoot, vault)) return false;
  const lf = editor.toLf(disk);
  if (lf === mine) {
    // The other program wrote this very text: nothing is left to ask.
    editor.markSaved(tab.path, lf);
    tab.dirty = false;
    return true;
  }
  raiseConflict(tab, mine, disk);
  return false;
}

// Tabs whose file the app's own git work removed: their text goes back to disk only when the
// user says so, even on an explicit save, as the old file would come back beside git's change.
const removedByGit = new Set<string>();

/// Marks a tab with unsaved text whose file git removed.
export function markRemovedByGit(tab: Tab) {
  tab.missing = true;
  removedByGit.add(pathKey(tab.path));
}

const WRITE_BACK = { title: 'Write a removed file back?', okLabel: 'Write it back' };
const writeBackQuestion = (tab: Tab) => `${tab.name} is no longer on disk. Write your text back to ${tab.path}?`;

/// Asks before a tab's text is written where its file no longer is: git or another program
/// removed or moved it, and writing it back would bring the old file back beside the new one.
function confirmWriteBack(tab: Tab): Promise<boolean> {
  return confirm(writeBackQuestion(tab), { ...WRITE_BACK, cancelLabel: 'Not now' });
}

/// The same question when the tab is closing, which may also end with the file left gone and
/// the text dropped.
async function closingWriteBack(tab: Tab): Promise<'write' | 'keep' | 'drop'> {
  const answer = await confirmOrOther(writeBackQuestion(tab), {
    ...WRITE_BACK,
    cancelLabel: 'Keep it open',
    otherLabel: 'Close without saving',
  });
  return answer === 'other' ? 'drop' : answer ? 'write' : 'keep';
}

/// The save of each path under way, so that a second save of a path (an autosave meeting
/// Ctrl+S) starts only when the first has finished: the host may finish two writes in either
/// order, and the older text must never be the one left on disk.
const savesUnderWay = new Map<string, Promise<boolean>>();

/// Saves an entry; answers whether it is saved now. A quiet save (autosave, before other
/// operations) shows nothing when all is well and leaves missing and conflicting tabs alone.
export function savePath(path: string, quiet: boolean): Promise<boolean> {
  const before = savesUnderWay.get(path);
  const run = (before ?? Promise.resolve(true)).then(
    () => saveNow(path, quiet),
    () => saveNow(path, quiet),
  );
  savesUnderWay.set(path, run);
  const forget = () => {
    if (savesUnderWay.get(path) === run) savesUnderWay.delete(path);
  };
  run.then(forget, forget);
  return run;
}

async function saveNow(path: string, quiet: boolean): Promise<boolean> {
  if (app.contentRoot == null) return false;
  const tab = findTab(path);
  const at = tab?.path ?? path;
  if (tab && isMediaKind(tab.kind)) return true;
  const text = editor.currentText(at);
  if (text === null) return false;
  if (quiet && (tab?.missing || conflictFor(at))) return false;
  if (tab?.missing && removedByGit.has(pathKey(at)) && !(await confirmWriteBack(tab))) return false;
  if (!tab?.missing && !editor.isDirty(at)) {
    if (!quiet) setStatus('Already saved', 3000);
    return true;
  }
  const stamped = (tab?.kind ?? 'markdown') === 'markdown' && settings.stampModifiedOnSave ? stampModified(at, text) : text;
  const content = editor.restoreLineEndings(at, stamped);
  try {
    await writeEntry(at, tab?.kind ?? 'markdown', tab?.missing ?? false, content);
  } catch (e) {
    if (isChangedOnDisk(e)) return changedOnDisk(tab);
    return failedSave(tab, at, e, quiet, text);
  }
  // The tab may have followed an outside rename while the write was under way.
  const now = tab?.path ?? at;
  void clearRecoveryEntry(now);
  editor.markSaved(now, stamped);
  dropLinks();
  removedByGit.delete(pathKey(at));
  if (tab) {
    tab.missing = false;
    tab.saveFailed = false;
    tab.dirty = editor.isDirty(now);
  }
  scheduleIndexRefresh();
  if (!quiet) setStatus(`Saved ${savedTime()}`, 4000);
  return true;
}

/// Writes today's date into the modified field of a note's collection when it is not fresh or
/// not valid, in the editor and in the notes index; answers the text to save.
function stampModified(path: string, text: string): string {
  const vault = app.contentRoot;
  const rel = vault === null ? null : relativeTo(path, vault);
  if (rel === null) return text;
  const types = app.contentTypes as unknown as CollectionDefinition[];
  const type = contentTypeOf({ relPath: rel, frontmatter: null }, types);
  const key = type?.modifiedField?.trim() ?? '';
  if (!type || key === '') return text;
  const yamlText = frontmatterTextOf(text);
  let current: unknown;
  if (yamlText !== null) {
    try {
      const fm = parseYamlBounded(yamlText);
      if (fm && typeof fm === 'object' && !Array.isArray(fm)) current = frontmatterValue(fm as Record<string, unknown>, key);
    } catch {
      current = undefined;
    }
  }
  const field = schemaStore.get(collectionName(type))?.fields[key.toLowerCase()] ?? null;
  const stamp = modifiedStamp(current, field, settings.dateFormat, new Date());
  if (stamp === null || !editor.setFrontmatterField(path, key, stamp.value, stamp.written)) return text;
  app.notesIndex = app.notesIndex.map((n) => (samePath(n.path, path) ? { ...n, frontmatter: { ...(n.frontmatter ?? {}), [key]: stamp.value } } : n));
  return editor.currentText(path) ?? text;
}

async function failedSave(tab: Tab | undefined, path: string, error: unknown, quiet: boolean, text: string): Promise<boolean> {
  const exists = await pathExists(path).catch(() => true);
  if (exists) {
    const kept = await storeRecovery(path, text, 'save-failed');
    void reportCrash(error, 'saveActive');
    if (tab) tab.saveFailed = true;
    // Without a recovery copy either, that is what the user must know first.
    setStatus(kept ? saveErrorText(error) : unprotectedSentence(baseName(path), error), 8000);
    return false;
  }
  if (tab && !retrying) {
    retrying = true;
    try {
      await new Promise((r) => setTimeout(r, RENAME_RETRY_MS));
      // The outside-change handling followed a rename meanwhile: save once at the new place.
      if (tab.path !== path) return await savePath(tab.path, quiet);
    } finally {
      retrying = false;
    }
  }
  if (tab) tab.missing = true;
  setStatus(`${tab?.name || 'This entry'} was deleted outside Wexa. The text is still here; saving writes it back.`, 10000);
  return false;
}

/// Saves the active entry, committing a front-matter field being edited first.
export async function saveActive(quiet: boolean): Promise<boolean> {
  if (app.active == null) return false;
  editor.keepFrontmatterFocus();
  return savePath(app.active, quiet);
}

/// Saves every entry with unsaved edits quietly; what stays unsaved gets a "backup" recovery entry.
export async function saveAllDirty(): Promise<void> {
  if (app.contentRoot == null) return;
  editor.keepFrontmatterFocus();
  // The loop saves the pending autosave's file too.
  const pending = editor.pendingAutosave();
  if (pending !== null) editor.cancelAutosave(pending);
  for (const path of editor.dirtyEditorPaths()) {
    const tab = findTab(path);
    if (tab && isMediaKind(tab.kind)) continue;
    const saved = await savePath(path, true);
    if (!saved && editor.isDirty(path)) await storeRecovery(path, editor.currentText(path) ?? '', 'backup');
  }
}

/// Reloads the notes index 1.5 s after the last request.
export function scheduleIndexRefresh() {
  if (indexTimer !== null) clearTimeout(indexTimer);
  indexTimer = setTimeout(() => {
    indexTimer = null;
    void refreshIndex().catch(() => {});
  }, INDEX_REFRESH_MS);
}

// ---------------------------------------------------------------------------------------------
// Reloading, configuration files, the project folder

/// Reads the active entry again, after saving (or, when that fails, giving up) its edits.
export async function reloadActive(): Promise<void> {
  const path = app.active;
  const tab = path == null ? undefined : findTab(path);
  if (!tab || isMediaKind(tab.kind)) return;
  const at = tab.path;
  editor.cancelAutosave(at);
  if (editor.isDirty(at)) {
    await savePath(at, true);
    if (
      editor.isDirty(at) &&
      !(await confirm('Reload from disk? Unsaved changes in this entry will be lost.', {
        title: 'Reload entry',
        okLabel: 'Reload',
        danger: true,
      }))
    )
      return;
  }
  let text: string;
  try {
    text = await readText(at, tab.kind);
  } catch (e) {
    setStatus(`Could not read ${at}: ${message(e)}`, 8000);
    return;
  }
  if (!samePath(app.active, tab.path)) return;
  editor.reloadInEditor(tab.path, text);
  tab.dirty = false;
  void clearRecoveryEntry(tab.path);
  setStatus('Reloaded from disk', 3000);
}

const CONFIG_MISSING = {
  site: 'src/config.ts or astro.config.*',
  astro: 'astro.config.*',
  content: 'content.config.* or astro.config.*',
} as const;

/// Opens the site's, Astro's or the content collections' configuration file in a text tab.
export async function openProjectConfig(which: 'site' | 'astro' | 'content'): Promise<void> {
  const project = app.project;
  const vault = app.contentRoot;
  if (!project?.hasAstro || vault == null) {
    setStatus('No Astro project detected', 4000);
    return;
  }
  if (app.siteConfigs == null) app.siteConfigs = await resolveSiteConfigs(vault, project.root, null).catch(() => null);
  const c = app.siteConfigs;
  const astro = c?.astroConfig ?? null;
  const file = which === 'site' ? (c?.siteConfig ?? astro) : which === 'content' ? (c?.contentConfig ?? astro) : astro;
  if (!file) {
    setStatus(`${CONFIG_MISSING[which]} not found in this project`, 4000);
    return;
  }
  await openFile(file, baseName(file), 'text');
}

export async function revealProjectRoot(): Promise<void> {
  const root = app.project?.root;
  if (!root) {
    setStatus('No Astro project detected', 4000);
    return;
  }
  await revealInExplorer(root).catch((e) => setStatus(`Cannot reveal project: ${message(e)}`, 5000));
}

// ---------------------------------------------------------------------------------------------
// Closing and reopening

/// Closes a tab, writing its edits first; a tab whose write fails stays open.
export async function closeTab(path: string): Promise<void> {
  const tab = findTab(path);
  if (!tab) return;
  if (samePath(app.active, tab.path)) editor.keepFrontmatterFocus();
  if (conflictFor(tab.path)) {
    setStatus(`Choose which version of ${tab.name} to keep before closing it.`, 5000);
    return;
  }
  const at = tab.path;
  if (inVaultOrProject(at) && !isMediaKind(tab.kind) && (tab.dirty || editor.isDirty(at))) {
    editor.cancelAutosave(at);
    const choice = tab.missing ? await closingWriteBack(tab) : 'write';
    if (choice === 'keep') return;
    if (choice === 'write') {
      const text = editor.currentText(at) ?? '';
      try {
        await writeEntry(at, tab.kind, tab.missing, editor.restoreLineEndings(at, text));
      } catch (e) {
        await failedSave(tab, at, e, false, text);
        return;
      }
      scheduleIndexRefresh();
    }
    // Written, or dropped by the user's choice: no copy of the text is kept for recovery.
    removedByGit.delete(pathKey(at));
    void clearRecoveryEntry(at);
  }
  const index = app.tabs.indexOf(tab);
  if (index < 0) return; // closed meanwhile
  const wasActive = samePath(app.active, tab.path);
  mediaBytes.delete(tab.path);
  closedTabs = [...closedTabs.filter((p) => p !== tab.path), tab.path].slice(-CLOSED_TABS_MAX);
  app.tabs.splice(index, 1);
  editor.closeInEditor(tab.path);
  if (!wasActive) return;
  const next = app.tabs[index] ?? app.tabs[index - 1];
  if (next) {
    app.active = next.path;
    showTab(next);
  } else {
    app.active = null;
    if (settings.showDashboard && app.contentTypes.length > 0) app.view = 'dashboard';
  }
}

export async function closeActiveTab(): Promise<void> {
  if (app.active != null) await closeTab(app.active);
}

/// Closes every tab but this one, each through `closeTab`.
export async function closeOtherTabs(path: string): Promise<void> {
  for (const t of app.tabs.filter((t) => !samePath(t.path, path))) await closeTab(t.path);
}

/// Reopens the most recently closed tab that is not open and still exists.
export async function reopenClosedTab(): Promise<void> {
  while (closedTabs.length > 0) {
    const path = closedTabs[closedTabs.length - 1];
    closedTabs = closedTabs.slice(0, -1);
    if (findTab(path)) continue;
    if (!(await pathExists(path).catch(() => false))) continue;
    const kind = fileKindOf(path);
    await openFile(path, undefined, kind);
    return;
  }
}

/// Drops what this module keeps of the vault being left.
export function resetEntries() {
  closedTabs = [];
  pendingOpens.clear();
  latestRequest = null;
  mediaBytes.clear();
  removedByGit.clear();
  forgetBackups();
}

// ---------------------------------------------------------------------------------------------
// The editor's hooks

export function installEditorHandlers() {
  installPageHideSaves();
  editor.setAutosaveHandler((path) => void savePath(path, true));
  editor.setCleanHandler((path) => {
    if (wasBackedUp(path)) void clearRecoveryEntry(path);
  });
  editor.setDiscardHandler((path, text) => void storeRecovery(path, text, 'backup'));
}

let pageHideSaves = false;

/// Saves every dirty entry when the page is hidden or goes away (a reload or a closed browser
/// tab gives no close request): all requests leave in this one task, as the page may get no
/// other, and outlive the page. The desktop window saves on its close request.
function installPageHideSaves() {
  if (pageHideSaves || typeof window === 'undefined') return;
  pageHideSaves = true;
  const flush = () => {
    if (app.contentRoot == null) return;
    const pending = editor.pendingAutosave();
    if (pending !== null) editor.cancelAutosave(pending);
    sendAsPageHides(() => {
      for (const path of editor.dirtyEditorPaths()) {
        const tab = findTab(path);
        if (!(tab && isMediaKind(tab.kind))) void savePath(path, true);
      }
    });
  };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });
}

/// Re-points what this module keeps for a file or folder renamed or moved from `from` to `to`.
export function repointEntryRecords(from: string, to: string) {
  const move = (p: string) => (isAtOrInside(p, from) ? rebasePath(p, from, to) : p);
  closedTabs = closedTabs.map(move);
  for (const [p, bytes] of [...mediaBytes]) {
    mediaBytes.delete(p);
    mediaBytes.set(move(p), bytes);
  }
  repointBackups(from, to);
}
