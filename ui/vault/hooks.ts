// The app root's seams that opening vaults fills: the boot opens the start-up folder or the last
// vault through loadVault, merges the known vaults once, and notes active notes as recent.

import { appHooks } from '../core/hooks';
import { app } from '../core/state.svelte';
import { dedupeRecentVaults } from './known-vaults';
import { loadVault, refreshIndex, refreshTree, reloadContentModel } from './open';
import { recordRecentFile } from './recent-files';

export function installVaultHooks() {
  appHooks.openVault = async (folder) => {
    await loadVault(folder);
  };
  appHooks.mergeRecentVaults = async () => {
    await dedupeRecentVaults();
  };
  appHooks.refreshTree = refreshTree;
  appHooks.refreshIndex = refreshIndex;
  appHooks.reloadContentModel = reloadContentModel;
  appHooks.recordRecentFile = (relPath) => {
    if (app.contentRoot != null) recordRecentFile(app.contentRoot, relPath);
  };
}
