// Puts the tab features in their seams: the entry actions of the tree, quick open and title bar,
// the editor's autosave, clean and discard hooks, the window's save-all, and the vault watch.

import * as editor from '../editor/host/host';
import { appHooks } from '../core/hooks';
import { app } from '../core/state.svelte';
import { activateTab, closeOtherTabs, closeTab, installEditorHandlers, openFile, resetEntries, saveAllDirty } from './entries';
import { entryActions } from '../core/entry-actions';
import { loadSteps } from '../core/load-steps';
import { startVaultWatch } from './outside';
import { dropLinks } from '../links/link-cache';

export function installTabs() {
  entryActions.openFile = (path, kind) => openFile(path, undefined, kind);
  entryActions.activateTab = activateTab;
  entryActions.closeTab = closeTab;
  entryActions.closeOtherTabs = closeOtherTabs;
  entryActions.resetEditor = () => {
    editor.resetEditor();
    resetEntries();
    dropLinks();
    app.conflicts = [];
  };
  appHooks.saveAllDirty = saveAllDirty;
  loadSteps.startVaultWatch = startVaultWatch;
  installEditorHandlers();
}
