// Puts the site tooling in the vault opener's seams: the route caches and CSS snippets of the
// previous vault go, the new vault's snippets apply, and its dev server starts when trusted.

import { loadSteps } from '../core/load-steps';
import { endDevServerWatch, requestDevServer } from './dev.svelte';
import { clearRouteCaches } from './route-probe.svelte';
import { applyCssSnippets, clearCssSnippets } from './snippets.svelte';

export function installSite() {
  loadSteps.clearRouteCaches = clearRouteCaches;
  loadSteps.clearCssSnippets = clearCssSnippets;
  loadSteps.applyCssSnippets = applyCssSnippets;
  loadSteps.endDevServerWatch = endDevServerWatch;
  loadSteps.requestDevServer = requestDevServer;
}
