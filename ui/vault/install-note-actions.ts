// Hands the entry actions' boot and open steps to the app root and the vault load.

import { appHooks } from '../core/hooks';
import { refreshSiteFeatures } from '../editor/host/host';
import { loadStarlightIcons } from '../core/starlight-icons';
import { loadWordGoals } from '../core/word-goals.svelte';
import { loadSteps } from '../core/load-steps';

export function installNoteActions() {
  appHooks.loadWordGoals = loadWordGoals;
  loadSteps.loadDocsIcons = async (projectRoot) => {
    if (await loadStarlightIcons(projectRoot)) refreshSiteFeatures();
  };
}
