// Test page for the data-collection editor against the real core: tests open a site's content
// folder through `window.wexaData` and pick one of its data collections by name.

import { mount } from 'svelte';
import '../styles/app.css';
import '../core/dialogs/modal.css';
import DataEditorHarness from './DataEditorHarness.svelte';
import { detectProject, listVault, readFileBytes, resolveSiteConfigs } from '../core/client';
import { app } from '../core/state.svelte';
import { dataLoaders } from '../project/data-collections';
import type { DataCollectionSource } from '../data/data-editor.svelte';
import { refreshKnownIds } from '../data/known-ids';
import { loadCollectionSchemas } from '../project/schemas.svelte';
import { applyAppearance } from '../core/prefs/settings.svelte';
import { installEditorSlots } from '../app/editor-slots';

installEditorSlots();

declare global {
  interface Window {
    wexaData: { open: (contentRoot: string, collection: string) => Promise<void> };
  }
}

const current: { collection: DataCollectionSource | null } = $state({ collection: null });

async function open(contentRoot: string, name: string) {
  current.collection = null;
  app.contentRoot = contentRoot;
  await listVault(contentRoot, false);
  const project = await detectProject(contentRoot);
  if (!project) throw new Error(`no project around ${contentRoot}`);
  app.project = project;
  const configs = await resolveSiteConfigs(contentRoot, project.root);
  if (!configs.contentConfig) throw new Error('no content configuration');
  const source = new TextDecoder().decode(await readFileBytes(contentRoot, configs.contentConfig, project.root));
  const loaders = dataLoaders(source);
  app.dataCollections = [...loaders].map(([n, loader]) => ({ name: n, loader, enabled: true }));
  await refreshKnownIds();
  // The form's required marks and kinds come from the schemas `astro sync` generated.
  await loadCollectionSchemas(source);
  const loader = loaders.get(name);
  if (!loader) throw new Error(`no data collection ${name}`);
  current.collection = { name, loader };
}

applyAppearance();
window.wexaData = { open };
mount(DataEditorHarness, { target: document.getElementById('app')!, props: { current } });
document.documentElement.dataset.harness = 'ready';
