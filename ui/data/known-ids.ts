// Reading the known ids of every data collection again after a data file changed, so reference
// options and reference checks see the change.

import { projectReader } from '../project/dialect-refresh';
import { app } from '../core/state.svelte';
import { projectFolderLister, readLoaderIds, setDataCollectionIds, type DataLoader } from '../project/data-collections';

export async function refreshKnownIds(): Promise<void> {
  const vault = app.contentRoot;
  const root = app.project?.root;
  if (vault == null || !root) return;
  const base = root.replace(/\/+$/, '');
  const read = projectReader(vault, root);
  const loaders = new Map(app.dataCollections.map((c) => [c.name, c.loader as DataLoader]));
  setDataCollectionIds(
    await readLoaderIds(loaders, { read: (rel) => read(`${base}/${rel}`), list: projectFolderLister(root) }),
  );
}
