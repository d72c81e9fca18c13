// The one editor view of the window and what makes it serve every open text file: a state per
// file (document, selection, undo history, configuration), the text last saved for each, the
// dirty test, autosave, the editor mode, scroll memory and line endings. Switching files swaps
// states in the one view instead of building views.

import { ChangeSet, Compartment, EditorSelection, EditorState, Transaction, type StateEffect, type Text } from '@codemirror/state';
import { EditorView, type ViewUpdate } from '@codemirror/view';
import { tick } from 'svelte';
import { app, clearStatusAfter, findTab, type EditorMode } from '../../core/state.svelte';
import { appHooks } from '../../core/hooks';
import { stop_all_parked_media } from '../embeds/media-urls';
import { refreshBanner } from '../banner';
import { refreshProperties } from './slots';
import { remeasureEditor } from '../block-widgets';
import { parseAhead } from '../parse-catch-up';
import type { SiteDialect } from '../../core/dialect/features';
import { minimalEdits } from '../../core/text/minimal-edits';
import {
  frontmatterBlock,
  mergeFrontmatterEntries,
  setDocumentFrontmatterKey,
  type FrontmatterEntry,
} from '../../core/text/frontmatter-patch';
import { countWords } from '../../core/text/counts';
import { noteCounts } from '../../core/text/doc-counts';
import { largeNoteStack, livePreviewStack, markdownStack, textFileStack } from '../index';
import { isLargeNote } from '../large-note';
import { refreshTypewriter } from '../typewriter';
import { spellRecheck } from '../spellcheck';
import { docText } from '../doc-text';
import { openFindBarPanel } from '../find-bar';
import { brokenLinksEffect, dialectEffects, indentEffect, modeEffects, showEffects, spellAttributeEffect } from '../compartments';
import { EditorFiles } from './files';
import { Autosave } from './autosave';
import { settings } from '../../core/prefs/settings.svelte';
import { keepFrontmatterFocus as keepFocus } from './frontmatter-focus';
import { applyComponentEdit, insertComponent, type Component, type ComponentEdit } from '../components';
import { linkOpener } from '../link-following';
import { insertLinkMarkup as putLinkMarkup } from '../link-markup';

export type EditorKind = 'markdown' | 'text';
type PathHandler = (path: string) => void;
type DiscardHandler = (path: string, text: string) => void;

let view: EditorView | null = null;
/// The last text file shown; survives while a media tab is active.
let currentPath: string | null = null;
/// The file whose state is in the view; differs from `currentPath` only before the first mount
/// or after a close.
let viewPath: string | null = null;
const files = new EditorFiles();
let autosaveHandler: PathHandler | null = null;
let cleanHandler: PathHandler | null = null;
let discardHandler: DiscardHandler | null = null;
const autosave = new Autosave(
  () => view?.composing ?? false,
  (path) => call(autosaveHandler, path),
);
let scrollFrame = 0;

// A failing handler must not leave the host half-updated.
function call<A extends unknown[]>(handler: ((...args: A) => void) | null, ...args: A) {
  if (!handler) return;
  try {
    handler(...args);
  } catch (e) {
    console.error('editor handler failed', e);
  }
}

/// The delay from the last change to the save; 0 or missing means 900 ms.
function autosaveDelay(): number {
  const ms = settings.autosaveMs;
  return typeof ms === 'number' && ms > 0 ? ms : 900;
}

const dialect = () => (app.siteDialect ?? null) as SiteDialect | null;
/// The text with every CR LF and lone CR as LF, the breaks the editor keeps.
export const toLf = (text: string) => text.replace(/\r\n?/g, '\n');

const editorUpdateListener = EditorView.updateListener.of(onUpdate);

function onUpdate(update: ViewUpdate) {
  if (update.view !== view || viewPath === null) return;
  const path = viewPath;
  if (update.selectionSet || update.docChanged) selectionCounts(update.state);
  if (!update.docChanged) return;
  const { doc } = update.state;
  // A length that differs from the saved copy's settles it without joining the note's text.
  const saved = files.saved.get(path);
  const dirty = saved === undefined || saved.length !== doc.length || docText(doc) !== saved;
  setTabDirty(path, dirty);
  if (!dirty) call(cleanHandler, path);
  countBodySoon(doc);
  appHooks.editorTextChanged?.(path, doc);
  autosave.cancel();
  if (dirty) autosave.arm(path, autosaveDelay());
}

function selectionCounts(state: EditorState) {
  const text = state.selection.ranges
    .filter((r) => !r.empty)
    .map((r) => state.sliceDoc(r.from, r.to))
    .join('\n');
  app.selectedChars = text.length;
  app.selectedWords = text === '' ? 0 : countWords(text);
}

// Counting a big note takes milliseconds; a document that has not changed since it was counted
// (a file shown again) keeps its counts.
const countCache = new WeakMap<Text, { words: number; chars: number }>();

function bodyCounts(doc: Text): { words: number; chars: number } {
  let counts = countCache.get(doc);
  if (!counts) countCache.set(doc, (counts = noteCounts(doc)));
  return counts;
}

// Counting a long note on every key press would cost most of a frame; above this size the count
// waits for a pause in typing, and a note shown uncounted has its first screen drawn first.
const COUNT_AT_ONCE_CHARS = 50_000;
const COUNT_PAUSE_MS = 250;
const COUNT_IDLE_MS = 500;
// Each count that waits carries the turn it was asked in; a newer request or a newer state in
// the view makes it stale.
let countTurn = 0;

function showCounts(counts: { words: number; chars: number }) {
  app.words = counts.words;
  app.chars = counts.chars;
}

// The count that waits for a pause in typing: one timer for all the keys of a run of typing,
// which each move its time on (a timer armed per key took milliseconds of every key in a long
// note's profile).
let paused: { doc: Text; turn: number; due: number } | null = null;
let pauseTimer: ReturnType<typeof setTimeout> | null = null;

function countAfterPause() {
  const wait = paused ? paused.due - performance.now() : 0;
  if (wait > 0) {
    pauseTimer = setTimeout(countAfterPause, wait);
    return;
  }
  pauseTimer = null;
  if (paused && paused.turn === countTurn) showCounts(bodyCounts(paused.doc));
  paused = null;
}

function countLater(doc: Text, after: 'pause' | 'frame') {
  const turn = ++countTurn;
  const apply = () => {
    if (turn === countTurn) showCounts(bodyCounts(doc));
  };
  if (after === 'pause') {
    paused = { doc, turn, due: performance.now() + COUNT_PAUSE_MS };
    pauseTimer ??= setTimeout(countAfterPause, COUNT_PAUSE_MS);
  }
  // After the frame, in the first idle time (soon at the latest where the web view has no idle
  // callbacks).
  else requestAnimationFrame(() => (typeof requestIdleCallback === 'function' ? requestIdleCallback(apply, { timeout: COUNT_IDLE_MS }) : setTimeout(apply, 0)));
}

function countBodySoon(doc: Text) {
  if (doc.length < COUNT_AT_ONCE_CHARS) {
    countTurn++;
    showCounts(bodyCounts(doc));
  } else countLater(doc, 'pause');
}

function allCounts(state: EditorState) {
  countTurn++;
  selectionCounts(state);
  if (state.doc.length < COUNT_AT_ONCE_CHARS || countCache.has(state.doc)) showCounts(bodyCounts(state.doc));
  else countLater(state.doc, 'frame');
}

function setTabDirty(path: string, dirty: boolean) {
  const tab = findTab(path);
  if (tab && tab.dirty !== dirty) tab.dirty = dirty;
}

function fileLessState(): EditorState {
  return EditorState.create({
    doc: '',
    extensions: markdownStack({
      file: null,
      livePreview: null,
      mode: app.editorMode,
      dialect: dialect(),
      indentWithTabs: settings.indentWithTabs,
      updateListener: editorUpdateListener,
    }),
  });
}

// A front-matter block at the very start: the cursor goes just after it.
const leadingFrontmatter = /^---\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)(?:\r?\n|$)/;

function initialCursor(kind: EditorKind, text: string): number {
  if (kind !== 'markdown') return 0;
  const m = leadingFrontmatter.exec(text);
  return m ? Math.min(m[0].length, text.length) : 0;
}

// The state `loadInEditor` has just built, with what its configuration was built for: its first
// show needs no reconfiguration while those are still the same.
let fresh: { state: EditorState; mode: EditorMode; dialect: SiteDialect | null; indentWithTabs: boolean; notes: unknown } | null = null;

function buildState(path: string, text: string, kind: EditorKind): EditorState {
  // Without a live-preview compartment, as a text file has none: no mode brings the preview back.
  if (kind === 'markdown' && isLargeNote(text)) return EditorState.create({ doc: text, extensions: largeNoteStack(editorUpdateListener) });
  const selection = EditorSelection.cursor(initialCursor(kind, text));
  if (kind === 'text')
    return EditorState.create({ doc: text, selection, extensions: textFileStack(path, editorUpdateListener) });
  const livePreview = new Compartment();
  files.livePreview.set(path, livePreview);
  const built = { mode: files.sourceMode.has(path) ? 'source' : app.editorMode, dialect: dialect(), indentWithTabs: settings.indentWithTabs };
  const state = EditorState.create({
    doc: text,
    selection,
    extensions: markdownStack({ file: files.context(path), livePreview, ...built, updateListener: editorUpdateListener }),
  });
  fresh = { state, ...built, notes: app.notesIndex };
  return state;
}

function onScroll() {
  if (scrollFrame) return;
  scrollFrame = requestAnimationFrame(() => {
    scrollFrame = 0;
    if (view && viewPath !== null && view.dom.isConnected) files.scroll.set(viewPath, view.scrollSnapshot());
  });
}

/// Stores the view's file as parked (saving it first when it is dirty); with `keepScroll`, also
/// its scroll position.
function parkViewFile(keepScroll: boolean) {
  if (!view || viewPath === null) return;
  flushAutosave();
  files.states.set(viewPath, view.state);
  if (keepScroll && view.dom.isConnected) files.scroll.set(viewPath, view.scrollSnapshot());
}

// ---------------------------------------------------------------------------------------------
// Mounting, opening and showing

/// Puts the editor into its host element: created on the first call, moved on later ones.
export function mountEditor(host: HTMLElement) {
  const existed = view !== null;
  if (view) {
    host.appendChild(view.dom);
    view.requestMeasure();
  } else {
    view = new EditorView({ parent: host, state: fileLessState() });
    view.scrollDOM.addEventListener('scroll', onScroll, { passive: true });
  }
  const target = currentPath ?? (app.active !== null ? files.resolve(app.active) : null);
  if (target !== null && files.states.has(target)) showInEditor(target);
  if (existed && viewPath !== null) {
    const snap = files.scroll.get(viewPath);
    if (snap) view.dispatch({ effects: snap });
  }
}

/// Opens a file: its state is built once (later opens show the kept state), its saved text
/// recorded unless one exists; then it is shown.
export function openInEditor(path: string, text: string, kind: EditorKind = 'markdown') {
  showInEditor(loadInEditor(path, text, kind));
}

/// The first half of `openInEditor`: builds the file's state, parked, and leaves the view to the
/// file it shows (an open that answers after a later one must not take the view). Answers the
/// file's key.
export function loadInEditor(path: string, text: string, kind: EditorKind = 'markdown'): string {
  const key = files.resolve(path) ?? path;
  if (!files.states.has(key)) {
    noteLineEndings(key, text);
    files.states.set(key, buildState(key, toLf(text), kind));
  }
  // One joined text serves as the saved copy and for the features that read the whole note.
  if (!files.saved.has(key)) files.saved.set(key, docText(files.states.get(key)!.doc));
  return key;
}

/// Shows an open file in the view, parking (and saving) the file it held.
export function showInEditor(path: string) {
  const key = files.resolve(path);
  if (key === null) return;
  keepFocus(view, false);
  const inView = view !== null && viewPath === key;
  let state: EditorState;
  if (inView) state = view!.state;
  else {
    const parked = files.states.get(key);
    if (!parked) return;
    state = parked;
    parkViewFile(true);
  }
  currentPath = key;
  if (!view) {
    allCounts(state);
    return;
  }
  if (app.editorMode === 'reading') files.sourceMode.delete(key);
  else if (files.sourceMode.has(key)) app.editorMode = 'source';
  else if (app.editorMode === 'source') app.editorMode = 'live';
  if (!inView) {
    view.setState(state);
    viewPath = key;
    // A video still playing (parked as the old file's widgets left) belongs to the file that left.
    stop_all_parked_media();
  }
  reconfigureForShow(key);
  focusView();
  if (!inView) {
    const snap = files.scroll.get(key);
    if (snap) view.dispatch({ effects: snap });
    else {
      view.scrollDOM.scrollTop = 0;
      view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'nearest' }) });
    }
  }
  allCounts(view.state);
}

// A parked state keeps the configuration it had when it was parked; bring it up to date.
function reconfigureForShow(path: string) {
  const livePreview = files.livePreview.get(path);
  if (!view || !livePreview) return; // text files have none of the compartments
  const mode = app.editorMode;
  const d = dialect();
  const built = fresh;
  fresh = null;
  // A state built a moment ago for this very mode, site and setting would get the same
  // configuration again: every live-preview feature and mark built twice over the whole note.
  if (
    built !== null &&
    view.state === built.state &&
    built.mode === mode &&
    built.dialect === d &&
    built.indentWithTabs === settings.indentWithTabs &&
    built.notes === app.notesIndex
  )
    return;
  view.dispatch({
    effects: [
      ...showEffects(mode, d, settings.indentWithTabs),
      livePreview.reconfigure(mode === 'source' ? [] : livePreviewStack(files.context(path), d)),
    ],
  });
}

/// A media tab became active: the view's file is saved if dirty and parked, but stays in the view.
export function parkEditor() {
  keepFocus(view, false);
  parkViewFile(false);
  stop_all_parked_media();
}

/// Draws the banner again (after `showBanner` or `bannerHeight` changed).
export function refreshBannerInEditor() {
  if (!viewShowsCurrent()) return;
  view!.dispatch({ effects: refreshBanner.of(null) });
}

// A followed link's anchor is looked for in the file the view shows once it has opened.
linkOpener.shownView = editorView;
linkOpener.shownPath = editorPath;

// Zen mode changes the column width: the widgets' heights move.
appHooks.editorRemeasure = () => {
  if (view) remeasureEditor(view);
};

// ---------------------------------------------------------------------------------------------
// Autosave and the handlers

/// Saves the view's file at once when it is dirty; cancels any pending save.
export function flushAutosave() {
  autosave.cancel();
  if (view && viewPath !== null && isDirty(viewPath)) call(autosaveHandler, viewPath);
}

/// Cancels the pending save when it is for this path.
export function cancelAutosave(path: string) {
  autosave.cancelFor(path);
}

/// The path of the pending autosave, or null.
export function pendingAutosave(): string | null {
  return autosave.pending;
}

/// The app's save of a path, called after the autosave delay and on every switch away.
export function setAutosaveHandler(handler: PathHandler | null) {
  autosaveHandler = handler;
}

/// Called when a file's text is back to its saved text.
export function setCleanHandler(handler: PathHandler | null) {
  cleanHandler = handler;
}

/// Called by `resetEditor` for every file whose edits are still unsaved, before they are dropped.
export function setDiscardHandler(handler: DiscardHandler | null) {
  discardHandler = handler;
}

// ---------------------------------------------------------------------------------------------
// Texts

/// The file's current text: the view's when it is in the view, else its parked state's.
export function currentText(path: string): string | null {
  const key = files.resolve(path);
  if (key === null) return null;
  // The joined text is kept per document: a file unchanged since it was saved compares with its
  // saved text at once, and parking a long note on a switch joins nothing.
  if (view && viewPath === key) return docText(view.state.doc);
  const parked = files.states.get(key);
  return parked ? docText(parked.doc) : null;
}

export function activeText(): string | null {
  return currentPath === null ? null : currentText(currentPath);
}

export function savedText(path: string): string | null {
  const key = files.resolve(path);
  return key === null ? null : (files.saved.get(key) ?? null);
}

/// Records the LF text a save wrote.
export function markSaved(path: string, text: string) {
  const key = files.resolve(path);
  if (key !== null) files.saved.set(key, text);
}

export function isDirty(path: string): boolean {
  const key = files.resolve(path);
  if (key === null) return false;
  const text = currentText(key);
  return text !== null && text !== files.saved.get(key);
}

/// Every open file with unsaved edits, in the order they were opened.
export function dirtyEditorPaths(): string[] {
  return [...files.states.keys()].filter(isDirty);
}

/// Remembers the file's line-ending style from its first line break; a text without one
/// changes nothing.
export function noteLineEndings(path: string, text: string) {
  const key = files.resolve(path) ?? path;
  const lf = text.indexOf('\n');
  if (lf < 0) return;
  if (lf > 0 && text[lf - 1] === '\r') files.crlf.add(key);
  else files.crlf.delete(key);
}

/// The text to write: CR LF on every line for a CR LF file, else unchanged.
export function restoreLineEndings(path: string, text: string): string {
  const key = files.resolve(path) ?? path;
  return files.crlf.has(key) ? text.replace(/\r?\n/g, '\r\n') : text;
}

// Puts a new text into the view as the line diff against its text, carrying the scroll
// position through the same changes so the viewport stays put.
function applyMinimalEdit(text: string, spec: { addToHistory?: boolean; userEvent?: string }): boolean {
  const v = view!;
  const old = docText(v.state.doc);
  const edits = minimalEdits(old, text);
  if (edits.length === 0) return false;
  const changes = ChangeSet.of(edits, old.length);
  const snap = v.scrollSnapshot().map(changes) as StateEffect<unknown> | undefined;
  v.dispatch({
    changes,
    effects: snap ? [snap] : [],
    annotations: spec.addToHistory === false ? [Transaction.addToHistory.of(false)] : [],
    userEvent: spec.userEvent,
  });
  return true;
}

/// Puts the disk's text into a clean file (or one whose disk version the user kept): only the
/// changed lines are touched, the change is not undoable, and the file becomes clean.
export function replaceFromDisk(path: string, text: string): boolean {
  const key = files.resolve(path);
  if (key === null) return false;
  noteLineEndings(key, text);
  const lf = toLf(text);
  if (view && viewPath === key) {
    if (!applyMinimalEdit(lf, { addToHistory: false })) return false;
    files.saved.set(key, docText(view.state.doc));
    cancelAutosave(key);
    setTabDirty(key, false);
    call(cleanHandler, key);
    return true; // the update listener has counted the new text
  }
  const parked = files.states.get(key);
  if (!parked) return false;
  const edits = minimalEdits(docText(parked.doc), lf);
  if (edits.length === 0) return false;
  files.states.set(key, parked.update({ changes: edits, annotations: Transaction.addToHistory.of(false) }).state);
  files.saved.set(key, lf);
  setTabDirty(key, false);
  call(cleanHandler, key);
  return true;
}

/// Reloads the shown file from disk as an undoable edit; the file becomes clean.
export function reloadInEditor(path: string, text: string): boolean {
  const key = files.resolve(path);
  if (key === null || !view || viewPath !== key) return false;
  noteLineEndings(key, text);
  applyMinimalEdit(toLf(text), { userEvent: 'input.reload' });
  files.saved.set(key, docText(view.state.doc));
  cancelAutosave(key);
  setTabDirty(key, false);
  call(cleanHandler, key);
  allCounts(view.state);
  return true;
}

/// Rewrites the shown file's whole text as one undoable edit of the changed lines.
export function replaceActiveText(path: string, text: string): boolean {
  const key = files.resolve(path);
  if (key === null || !view || viewPath !== key) return false;
  // One undo step back to the saved text; the file stays dirty until saved.
  return applyMinimalEdit(toLf(text), { userEvent: 'input.recover' });
}

/// Rewrites a parked file's text as one undoable edit of the changed lines, as if the user had
/// made it: the file is dirty afterwards and goes to the autosave handler at once (a parked file
/// has no pending save of its own). False when the file is not parked or nothing changed.
export function replaceParkedText(path: string, text: string): boolean {
  const key = files.resolve(path);
  if (key === null || (view && viewPath === key)) return false;
  const parked = files.states.get(key);
  if (!parked) return false;
  const edits = minimalEdits(docText(parked.doc), toLf(text));
  if (edits.length === 0) return false;
  files.states.set(key, parked.update({ changes: edits, userEvent: 'input.rewrite' }).state);
  setTabDirty(key, isDirty(key));
  if (isDirty(key)) call(autosaveHandler, key);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Rename, close, reset

/// Moves every record of a file to its new path; undo, scroll, mode and a pending save follow.
export function renameInEditor(oldPath: string, newPath: string) {
  const key = files.resolve(oldPath) ?? oldPath;
  if (key === newPath) return;
  files.rename(key, newPath);
  if (currentPath === key) currentPath = newPath;
  if (viewPath === key) viewPath = newPath;
  autosave.rename(key, newPath);
  // The shown note's slug row names its page address, which follows from its new place; the
  // caller updates the notes index right after this.
  if (viewPath === newPath) queueMicrotask(() => viewPath === newPath && view?.dispatch({ effects: refreshProperties.of(null) }));
}

/// Forgets a closed tab's file. The view keeps showing its document until another file is
/// shown; the pane hides it.
export function closeInEditor(path: string) {
  const key = files.resolve(path);
  if (key === null) return;
  cancelAutosave(key);
  files.forget(key);
  if (currentPath === key) currentPath = null;
  if (viewPath === key) viewPath = null;
}

/// Empties the editor for another vault. Nothing typed is dropped silently: the view's file is
/// saved if dirty, and every file still unsaved goes to the discard handler first.
export function resetEditor() {
  flushAutosave();
  for (const path of dirtyEditorPaths()) call(discardHandler, path, currentText(path) ?? '');
  autosave.cancel();
  files.clear();
  currentPath = null;
  viewPath = null;
  if (view) view.setState(fileLessState());
  countTurn++;
  app.words = 0;
  app.chars = 0;
  app.selectedWords = 0;
  app.selectedChars = 0;
}

// ---------------------------------------------------------------------------------------------
// Modes and refreshes

/// Sets the editor mode; the view follows when it shows the path (by default the current one)
/// and the path is a Markdown file. Source mode is remembered per file.
export function applyEditorMode(mode: EditorMode, path: string | null = currentPath) {
  app.editorMode = mode;
  if (!view || path === null) return;
  const key = files.resolve(path);
  if (key === null || key !== currentPath || key !== viewPath) return;
  const livePreview = files.livePreview.get(key);
  if (!livePreview) return;
  keepFocus(view, false);
  if (mode === 'source') files.sourceMode.add(key);
  else files.sourceMode.delete(key);
  view.dispatch({
    effects: [
      livePreview.reconfigure(mode === 'source' ? [] : livePreviewStack(files.context(key), dialect())),
      ...modeEffects(mode, dialect()),
    ],
  });
}

/// Source mode on, or back to live (from reading it goes to source).
export function toggleSourceInEditor(path: string | null = currentPath) {
  applyEditorMode(app.editorMode === 'source' ? 'live' : 'source', path);
}

function viewShowsCurrent(): boolean {
  return view !== null && currentPath !== null && viewPath === currentPath;
}

/// Rebuilds what depends on the site's dialect (after detection or project learning).
export function refreshSiteFeatures() {
  if (!viewShowsCurrent()) return;
  const key = currentPath!;
  const livePreview = files.livePreview.get(key);
  if (!livePreview) return;
  const d = dialect();
  const effects = dialectEffects(app.editorMode, d);
  if (app.editorMode !== 'source') effects.push(livePreview.reconfigure(livePreviewStack(files.context(key), d)));
  view!.dispatch({ effects });
}

/// New broken-link marks (after the notes index was reloaded).
export function refreshBrokenLinks() {
  if (!viewShowsCurrent() || !files.livePreview.has(currentPath!)) return;
  view!.dispatch({ effects: brokenLinksEffect() });
}

/// Applies the `spellcheck` setting to the shown note: the open note is checked again, or its
/// marks removed, at once rather than at the next edit or scroll. Parked notes are checked when
/// shown.
export function refreshSpellAttribute() {
  if (!view || viewPath === null || !files.livePreview.has(viewPath)) return;
  view.dispatch({ effects: [spellAttributeEffect(), spellRecheck.of(null)] });
}

/// Applies the `indentWithTabs` setting to the shown note (parked notes take it when shown).
export function refreshIndentUnit() {
  if (!view || viewPath === null || !files.livePreview.has(viewPath)) return;
  view.dispatch({ effects: indentEffect(settings.indentWithTabs) });
}

// ---------------------------------------------------------------------------------------------
// The view and the cursor

export function editorView(): EditorView | null {
  return view;
}

export function editorPath(): string | null {
  return currentPath;
}

/// The compartment holding a Markdown note's live-preview features (null for text files).
export function livePreviewCompartment(path: string): Compartment | null {
  return files.livePreview.get(path) ?? null;
}

export function focusEditor() {
  focusView();
}

// An editor pane without a tab is hidden, and a hidden element takes no focus: the first file
// shown there is focused once the page has drawn its tab, unless the focus went elsewhere meanwhile.
function focusView() {
  if (!view) return;
  view.focus();
  if (view.hasFocus) return;
  const shown = view;
  const before = document.activeElement;
  void tick().then(() => {
    if (view === shown && !shown.hasFocus && document.activeElement === before) shown.focus();
  });
}

/// Focuses the editor and opens its find bar, with the replace row when `replace`.
export function openFindBar(replace = false): boolean {
  if (!view) return false;
  view.focus();
  return openFindBarPanel(view, replace);
}

export function goToPosition(pos: number) {
  if (!view) return;
  const at = Math.max(0, Math.min(Number.isFinite(pos) ? Math.floor(pos) : 0, view.state.doc.length));
  parseAhead(view, at);
  view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'start', yMargin: 48 }) });
  view.focus();
}

/// Goes to a 1-based line, clamped to the document.
export function goToLine(line: number) {
  if (!view) return;
  const doc = view.state.doc;
  const n = Math.max(1, Math.min(Number.isFinite(line) ? Math.floor(line) : 1, doc.lines));
  goToPosition(doc.line(n).from);
}

export function selectedText(): string {
  if (!view) return '';
  const { from, to } = view.state.selection.main;
  return view.state.sliceDoc(from, to);
}

export function insertAtSelection(text: string) {
  if (!view) return;
  view.dispatch(view.state.replaceSelection(text));
  view.focus();
}

/// "[selection]()" with the cursor between the parentheses, or "[]()" with it between the brackets.
export function insertLinkMarkup() {
  if (!view) return;
  putLinkMarkup(view);
  view.focus();
}

export function activeIsMdx(): boolean {
  return currentPath !== null && /\.mdx$/i.test(currentPath);
}

/// What the component builder chose: the props to write and the client directive ("none").
export type ComponentChoice = { enabledProps: string[]; directive: string };

function importedStatus(component: Component) {
  app.status = `Imported ${component.name} from ${component.importPath}`;
  clearStatusAfter(3_000);
}

/// Inserts a component at the cursor with its import; false without a view.
export function insertComponentAtCursor(component: Component, values: ComponentChoice): boolean {
  if (!view) return false;
  if (insertComponent(view, component, values.enabledProps, values.directive)) importedStatus(component);
  return true;
}

/// Rewrites the tag the builder was opened on; false (and a status) when the note changed under it.
export function replaceEditedComponent(edit: ComponentEdit, component: Component, values: ComponentChoice): boolean {
  if (!view) return false;
  const done = applyComponentEdit(view, edit, component, values.enabledProps, values.directive, edit.propValues, edit.children);
  if (!done.ok) {
    app.status = 'Component changed in the editor; edit discarded';
    clearStatusAfter(4_000);
    return false;
  }
  if (done.imported) importedStatus(component);
  return true;
}

/// Commits a focused front-matter input (and, with `refocus`, puts the caret back on it).
export function keepFrontmatterFocus(refocus = false) {
  keepFocus(view, refocus);
}

/// Sets one front-matter field of an open file: false when the file has no records or no
/// front-matter block. A parked file that was clean stays clean, since the app calls this after
/// writing the same field to disk itself.
/// `written` is the YAML text for a date whose schema asks for a special form.
export function setFrontmatterField(path: string, key: string, value: unknown, written?: string): boolean {
  const at = files.resolve(path);
  if (at === null) return false;
  const inView = view !== null && viewPath === at;
  const state = inView ? view!.state : files.states.get(at);
  if (!state) return false;
  const text = docText(state.doc);
  if (key.trim() === '') return frontmatterBlock(text) !== null;
  const next = setDocumentFrontmatterKey(text, key, value, written);
  if (next === null) return false;
  if (next === text) return true;
  const changes = minimalEdits(text, next);
  if (inView) {
    view!.dispatch({ changes });
    return true;
  }
  const wasClean = files.saved.get(at) === text;
  files.states.set(at, state.update({ changes }).state);
  if (wasClean) files.saved.set(at, next);
  return true;
}

/// Rewrites a parked file's front matter from the properties block's fields (undoable, like a
/// user edit). Answers the new body, null when there is no block or it was removed (no fields),
/// or the sentence to show when the block has a YAML error and was left alone.
export function writeParkedFrontmatter(path: string, fields: FrontmatterEntry[]): string | null | { error: string } {
  const at = files.resolve(path);
  if (at === null) return null;
  const inView = view !== null && viewPath === at;
  const state = inView ? view!.state : files.states.get(at);
  if (!state) return null;
  const text = docText(state.doc);
  const block = frontmatterBlock(text);
  if (block === null) return null;
  let next: string;
  let body: string | null;
  if (fields.length === 0) {
    const closerEnd = block.after.indexOf('\n');
    next = closerEnd < 0 ? '' : block.after.slice(closerEnd + 1);
    body = null;
  } else {
    const merged = mergeFrontmatterEntries(block.yaml, fields);
    if ('error' in merged) return merged;
    body = merged.text;
    next = '---\n' + body + block.after;
  }
  if (next !== text) {
    const changes = minimalEdits(text, next);
    if (inView) view!.dispatch({ changes });
    else {
      files.states.set(at, state.update({ changes }).state);
      setTabDirty(at, next !== files.saved.get(at));
    }
  }
  return body;
}

// The window's close request backs up unsaved buffers before it saves them; the host holds the
// only copy of their text.
appHooks.dirtyBuffers = () => {
  const vault = app.contentRoot;
  if (vault === null) return [];
  return dirtyEditorPaths().map((path) => ({ path, vault, content: currentText(path) ?? '' }));
};

/// Live, then source, then reading, then live again.
export function cycleEditorMode() {
  const next: Record<EditorMode, EditorMode> = { live: 'source', source: 'reading', reading: 'live' };
  applyEditorMode(next[app.editorMode]);
}

/// Re-measures typewriter mode and scrolls the cursor to its height (after a typewriter setting
/// changed or zen mode turned on or off).
export function refreshTypewriterInEditor() {
  view?.dispatch({ effects: refreshTypewriter.of(null) });
}
