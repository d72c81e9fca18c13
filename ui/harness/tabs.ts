// Test page for tabs, saving and outside changes: the whole app with a bare editor host, and what
// the end-to-end tests and the benchmark read or wait for exposed on window.wexaTabs.

import { undo } from '@codemirror/commands';
import { mount } from 'svelte';
import { invoke } from '../core/bridge';
import { beforeMount } from '../app/boot';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { closeTab, installEditorHandlers, openFile, savePath, saveAllDirty } from '../vault/entries';
import { onVaultChanged, outsideChangesSettled, type VaultChanged } from '../vault/outside';
import TabsApp from './TabsApp.svelte';
import { installEditorSlots } from '../app/editor-slots';

installEditorSlots();

beforeMount();
mount(TabsApp, { target: document.getElementById('app')! });

function view() {
  const v = editor.editorView();
  if (!v) throw new Error('no editor view');
  return v;
}

const harness = {
  state: () => ({
    contentRoot: app.contentRoot,
    loading: app.vaultLoading,
    active: app.active,
    view: app.view,
    tabs: app.tabs.map((t) => ({ ...t })),
    status: app.status,
    conflicts: app.conflicts.map((c) => ({ ...c })),
    navBack: app.navBack.map((e) => e.path),
    navFwd: app.navFwd.map((e) => e.path),
  }),
  text: (path: string) => editor.currentText(path),
  saved: (path: string) => editor.savedText(path),
  doc: () => view().state.doc.toString(),
  cursorLine: () => view().state.doc.lineAt(view().state.selection.main.head).number,
  goToLine: (n: number) => editor.goToLine(n),
  undo: () => undo(view()),
  toggleSource: () => editor.toggleSourceInEditor(),
  select: (pos: number) => view().dispatch({ selection: { anchor: pos } }),
  settled: () => outsideChangesSettled(),
  openFile: (path: string) => openFile(path),
  closeTab: (path: string) => closeTab(path),
  savePath: (path: string, quiet: boolean) => savePath(path, quiet),
  saveAllDirty: () => saveAllDirty(),
  /// Switching tabs saves the one left; holding saves lets many tabs stay dirty (the benchmark).
  holdSaves: (hold: boolean) => (hold ? editor.setAutosaveHandler(null) : installEditorHandlers()),
  /// Milliseconds the UI takes for one outside-change event, from its arrival to the new text.
  handleEvent: async (payload: VaultChanged) => {
    const t = performance.now();
    await onVaultChanged(payload);
    return performance.now() - t;
  },
  /// Milliseconds for one command's answer (the benchmark's share of the core and the bridge).
  timeCall: async (cmd: string, args: Record<string, unknown>) => {
    const t = performance.now();
    await invoke(cmd, args);
    return performance.now() - t;
  },
  /// Replaces the active editor's text as typing would (one user edit).
  type: (text: string) => {
    const v = view();
    v.dispatch({ changes: { from: v.state.doc.length, insert: text }, userEvent: 'input.type' });
  },
  /// Replaces the first `find` of the active editor's text with `insert` as one user edit.
  edit: (find: string, insert: string) => {
    const v = view();
    const from = v.state.doc.toString().indexOf(find);
    if (from < 0) throw new Error(`no ${find} in the text`);
    v.dispatch({ changes: { from, to: from + find.length, insert }, userEvent: 'input.type' });
  },
};

declare global {
  interface Window {
    wexaTabs: typeof harness;
  }
}
window.wexaTabs = harness;
document.documentElement.dataset.harness = 'ready';
