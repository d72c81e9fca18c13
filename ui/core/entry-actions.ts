// What the file tree, quick open and the title bar do to entries and tabs. The tab features
// assign the full actions here (reading, saving, settling edits); until they do, a tab is only its
// record, and moves by drag and drop have no action yet.

import type { FileKindName } from './client';
import { baseName, samePath } from './paths';
import { app, findTab, noteTitle } from './state.svelte';
import { fileKindOf } from './kinds';
import type { DragSource } from './tree';

export type EntryActions = {
  /// Opens a file in a tab (a new one, or the one it has) and makes it active.
  openFile: (path: string, kind?: FileKindName) => void | Promise<void>;
  /// Shows an open tab.
  activateTab: (path: string) => void;
  /// Closes a tab; the one beside it becomes active when it was active.
  closeTab: (path: string) => void | Promise<void>;
  /// Closes every tab but this one.
  closeOtherTabs: (path: string) => void | Promise<void>;
  /// Drops the editor buffers, preview caches and link index of the vault being left.
  resetEditor: () => void;
  /// Moves a dragged entry into a folder; null until the move actions exist.
  moveInto: ((source: DragSource, folder: string) => void | Promise<void>) | null;
};

function openTabRecord(path: string, kind: FileKindName = fileKindOf(path)) {
  const tab = findTab(path);
  if (!tab) {
    const name = kind === 'markdown' ? noteTitle(path) : baseName(path);
    app.tabs = [...app.tabs, { path, name, kind, dirty: false, missing: false, saveFailed: false }];
  }
  app.active = tab?.path ?? path;
  app.view = 'editor';
}

function activateTabRecord(path: string) {
  app.active = findTab(path)?.path ?? path;
  app.view = 'editor';
}

function closeTabRecord(path: string) {
  const at = app.tabs.findIndex((t) => samePath(t.path, path));
  if (at < 0) return;
  const wasActive = samePath(app.active, path);
  app.tabs = app.tabs.filter((_, i) => i !== at);
  if (wasActive) app.active = (app.tabs[at] ?? app.tabs[at - 1])?.path ?? null;
}

function closeOtherTabRecords(path: string) {
  app.tabs = app.tabs.filter((t) => samePath(t.path, path));
  if (app.active != null && !samePath(app.active, path)) app.active = app.tabs[0]?.path ?? null;
}

export const entryActions: EntryActions = {
  openFile: openTabRecord,
  activateTab: activateTabRecord,
  closeTab: closeTabRecord,
  closeOtherTabs: closeOtherTabRecords,
  resetEditor: () => {},
  moveInto: null,
};
