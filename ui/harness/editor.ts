// Test page: the real editor host in the layout of the app's main column, driven by end-to-end
// tests and benchmarks through window.wxHarness. Only test builds contain it.

import { undo } from '@codemirror/commands';
import * as host from '../core/editor/host';
import { minimalEdits } from '../core/text/minimal-edits';
import { settings } from '../prefs/settings.svelte';
import { app, type EditorMode, type FileKind } from '../core/state.svelte';

type LogEntry = { kind: 'autosave' | 'clean' | 'discard'; path: string; text: string | null; at: number };

const log: LogEntry[] = [];

host.setAutosaveHandler((path) => log.push({ kind: 'autosave', path, text: host.currentText(path), at: performance.now() }));
host.setCleanHandler((path) => log.push({ kind: 'clean', path, text: null, at: performance.now() }));
host.setDiscardHandler((path, text) => log.push({ kind: 'discard', path, text, at: performance.now() }));

const hostElement = document.getElementById('editor-host')!;
host.mountEditor(hostElement);

function view() {
  const v = host.editorView();
  if (!v) throw new Error('no editor view');
  return v;
}

function name(path: string) {
  return path.slice(path.lastIndexOf('/') + 1);
}

const harness = {
  log,
  clearLog() {
    log.length = 0;
  },
  settings(patch: { autosaveMs?: number; indentWithTabs?: boolean }) {
    Object.assign(settings, patch);
    host.refreshIndentUnit();
  },
  /// Opens a file as the app does: a tab, the active path, then the host.
  open(path: string, text: string, kind: 'markdown' | 'text' = 'markdown') {
    if (!app.tabs.some((t) => t.path === path))
      app.tabs.push({ path, name: name(path), kind: kind as FileKind, dirty: false, missing: false, saveFailed: false });
    app.active = path;
    host.openInEditor(path, text, kind);
  },
  show(path: string) {
    app.active = path;
    host.showInEditor(path);
  },
  park: () => host.parkEditor(),
  mode: (mode: EditorMode, path?: string) => host.applyEditorMode(mode, path),
  toggleSource: () => host.toggleSourceInEditor(),
  rename(from: string, to: string) {
    const tab = app.tabs.find((t) => t.path === from);
    if (tab) [tab.path, tab.name] = [to, name(to)];
    if (app.active === from) app.active = to;
    host.renameInEditor(from, to);
  },
  close(path: string) {
    app.tabs = app.tabs.filter((t) => t.path !== path);
    if (app.active === path) app.active = null;
    host.closeInEditor(path);
  },
  reset() {
    app.tabs = [];
    app.active = null;
    host.resetEditor();
  },
  replace: (path: string, text: string) => host.replaceFromDisk(path, text),
  reload: (path: string, text: string) => host.reloadInEditor(path, text),
  replaceActive: (path: string, text: string) => host.replaceActiveText(path, text),
  /// What the app's save would write, recording it as saved.
  save(path: string) {
    const text = host.currentText(path);
    if (text === null) return null;
    const bytes = host.restoreLineEndings(path, text);
    host.markSaved(path, text);
    const tab = app.tabs.find((t) => t.path === path);
    if (tab) tab.dirty = host.isDirty(path);
    return bytes;
  },
  restoreLineEndings: (path: string, text: string) => host.restoreLineEndings(path, text),
  goToLine: (line: number) => host.goToLine(line),
  goToPosition: (pos: number) => host.goToPosition(pos),
  undo: () => undo(view()),
  view,
  text: (path: string) => host.currentText(path),
  saved: (path: string) => host.savedText(path),
  dirty: (path: string) => host.isDirty(path),
  dirtyPaths: () => host.dirtyEditorPaths(),
  tabDirty: (path: string) => app.tabs.find((t) => t.path === path)?.dirty ?? null,
  /// The number of changes of the line diff (for the benchmark's heap figure).
  diff: (oldText: string, newText: string) => minimalEdits(oldText, newText).length,
  /// Resolves after the next frame has been painted.
  painted: () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0))),
  scrollTo(top: number) {
    view().scrollDOM.scrollTop = top;
  },
  /// A snapshot of what the tests look at.
  info() {
    const v = view();
    const head = v.state.selection.main.head;
    const line = v.state.doc.lineAt(head);
    return {
      path: host.editorPath(),
      doc: v.state.doc.toString(),
      cursor: { pos: head, line: line.number, col: head - line.from },
      scrollTop: v.scrollDOM.scrollTop,
      editable: v.contentDOM.isContentEditable,
      readOnly: v.state.readOnly,
      reading: v.dom.classList.contains('cm-reading'),
      placeholder: v.dom.querySelector('.cm-placeholder')?.textContent ?? null,
      pending: host.pendingAutosave(),
      editorMode: app.editorMode,
      sourceMode: app.sourceMode,
      words: app.words,
      chars: app.chars,
      selectedWords: app.selectedWords,
      selectedChars: app.selectedChars,
    };
  },
};

declare global {
  interface Window {
    wxHarness: typeof harness;
  }
}
window.wxHarness = harness;
document.documentElement.dataset.harness = 'ready';
