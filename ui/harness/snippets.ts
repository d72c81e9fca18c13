// Test page for the CSS snippets block: tests open a vault through `window.wexaSnippets` (the
// core lists snippets only of the open vault) and use the block as the Settings screen shows it.

import { mount } from 'svelte';
import '../core/dialogs/modal.css';
import SnippetsHarness from './SnippetsHarness.svelte';
import { listVault } from '../core/client';
import { app } from '../core/state.svelte';
import { settingsApplyLocal, settingsLoadAndApply } from '../core/prefs/settings.svelte';
import { cssSnippets } from '../site/snippets.svelte';

declare global {
  interface Window {
    wexaSnippets: { openVault: (path: string) => Promise<void> };
  }
}

async function openVault(path: string) {
  await listVault(path, true);
  cssSnippets.clear();
  app.contentRoot = path;
  await cssSnippets.load();
}

settingsApplyLocal();
window.wexaSnippets = { openVault };
mount(SnippetsHarness, { target: document.getElementById('app')! });
void settingsLoadAndApply().then(() => (document.documentElement.dataset.harness = 'ready'));
