// The learning step of opening a project: the learned model, the docs sidebar, the schemas, the
// data collections and site locales, the notes, the content types (pseudo-collections for page
// folders and plain folders), the project settings and the site dialect, in that order. Pure
// parts take their inputs; `learnSite` fills the app state and answers whether a model was learned.

import { learnProject } from '../core/client';
import { detectProjectDialect, projectReader } from './dialect-refresh';
import { relativeTo, samePath } from '../core/paths';
import { app, themeFamilyOf, type DataCollection } from '../core/state.svelte';
import { loadSteps } from '../core/load-steps';
import { configCollections } from '../core/text/config-scan';
import { dataLoaders, projectFolderLister, readDataCollectionIds, setDataCollectionIds } from './data-collections';
import { collectionName, type CollectionDefinition, type EntryNote } from '../core/project/entries';
import { readProjectModel, type ProjectModel } from './learn';
import { buildContentModel, topLevelFolders, withSchema } from './model.svelte';
import { defaultValueText, mostUsedLayout } from './new-entry';
import { projectSettings } from './project-settings.svelte';
import { loadCollectionSchemas, schemaStore } from './schemas.svelte';
import { readSidebarConfig } from './sidebar';
import { readSiteLocales, setSiteLocales } from './translations';

/// Folders never offered as collections of a content root outside the pages folder.
export const NON_COLLECTION_FOLDERS = [
  'redirects',
  'tags',
  'bases',
  'assets',
  'images',
  'public',
  'src',
  'node_modules',
  'dist',
  '.git',
  'components',
  'layouts',
  'styles',
  'utils',
  'lib',
  'partials',
  'templates',
];

/// The content root relative to the project root; empty when they are one folder or it lies outside.
export function contentRootInProject(contentRoot: string | null, projectRoot: string | null): string {
  if (contentRoot == null || projectRoot == null) return '';
  return relativeTo(contentRoot, projectRoot) ?? '';
}

/// The project root for a path inside the project but outside the content root, else null.
export function projectRootForPath(path: string, contentRoot: string | null, projectRoot: string | null): string | null {
  if (projectRoot == null || relativeTo(path, projectRoot) === null) return null;
  return contentRoot != null && relativeTo(path, contentRoot) !== null ? null : projectRoot;
}

const lastFolder = (rel: string) => rel.split('/').filter((s) => s !== '').pop() ?? '';

/// The model to learn from: a pages folder, or a site without collections, gets one collection
/// per top-level folder that holds notes (and one for notes directly in the content root).
export function withPseudoCollections(
  model: ProjectModel | null,
  notes: readonly EntryNote[],
  folders: readonly string[],
  rootInProject: string,
): ProjectModel | null {
  if (!model) return model;
  const pagesMode = rootInProject === 'src/pages' || rootInProject.startsWith('src/pages/');
  const source = model.contentConfigSource ?? '';
  const noCollections = model.collections.length === 0 && (source === '' || configCollections(source).length === 0);
  if (!pagesMode && !noCollections) return model;
  const own = lastFolder(rootInProject);
  const topNotes = notes.some((n) => !n.relPath.includes('/')) && !model.collections.some((c) => c.name.toLowerCase() === own.toLowerCase());
  const holding = folders.filter((f) => notes.some((n) => n.relPath.startsWith(f + '/')));
  if (holding.length === 0 && !topNotes) return model;
  const zero = { folderNotes: 0, fileNotes: 0, mdxCount: 0, mdCount: 0 };
  const collections = [
    ...(topNotes && own !== '' ? [{ name: own, folder: '', ...zero }] : []),
    ...holding.filter((f) => pagesMode || !NON_COLLECTION_FOLDERS.includes(f.toLowerCase())).map((f) => ({ name: f, folder: f, ...zero })),
  ];
  return { ...model, collections, contentConfigSource: pagesMode ? null : model.contentConfigSource };
}

/// The learned types after the opening's corrections: the content root's own collection at the
/// root, synced schemas' new-entry fields kept to those with defaults, and page files' layouts.
export function correctedTypes(
  types: readonly CollectionDefinition[],
  notes: readonly EntryNote[],
  rootInProject: string,
  schemaOf: (def: CollectionDefinition) => ReturnType<typeof schemaStore.get>,
): CollectionDefinition[] {
  const own = lastFolder(rootInProject).toLowerCase();
  const pagesMode = rootInProject === 'src/pages' || rootInProject.startsWith('src/pages/');
  let out = types.map((t) => (own !== '' && t.folder.toLowerCase() === own ? { ...t, folder: '' } : t));
  out = out.map((t) => {
    const schema = schemaOf(t);
    if (!schema?.synced || !t.newEntryFields) return t;
    const kept = t.newEntryFields.filter((n) => {
      const f = schema.fields[n.toLowerCase()];
      return f !== undefined && defaultValueText(f) !== null;
    });
    return { ...t, newEntryFields: kept };
  });
  if (pagesMode)
    out = out.map((t) => {
      const layout = (t as { newPageLayout?: string }).newPageLayout;
      if (!t.pageFiles || (layout ?? '') !== '') return t;
      const used = mostUsedLayout(notes, t, out, rootInProject);
      return used === '' ? t : ({ ...t, newPageLayout: used } as CollectionDefinition);
    });
  return out;
}

// Runs another feature's step without letting its failure stop the learning.
function quietly(step: (() => unknown) | undefined) {
  if (!step) return;
  try {
    const done = step();
    if (done instanceof Promise) done.catch((e) => console.error('a learning step failed', e));
  } catch (e) {
    console.error('a learning step failed', e);
  }
}

/// Learns the open project; answers whether a learned model was built. Answers for a vault that
/// is no longer open store nothing.
export async function learnSite(refreshIndex: () => Promise<void>, renameNoteTabs: () => void): Promise<boolean> {
  app.learnedModel = false;
  app.hasMdx = false;
  app.themeFamily = 'unknown';
  app.starlightSidebar = null;
  app.siteDialect = null;
  app.siteDialectDetected = null;
  const vault = app.contentRoot;
  if (vault == null) return false;
  const epoch = app.vaultEpoch;
  const still = () => samePath(app.contentRoot, vault) && app.vaultEpoch === epoch;
  const root = app.project?.root ?? null;

  // 2. The learned model and the docs sidebar.
  let learnFailed = false;
  const answer = root
    ? await learnProject(vault, root).catch(() => {
        learnFailed = true;
        return null;
      })
    : null;
  if (!still()) return false;
  let model = readProjectModel(answer);
  app.hasMdx = model?.hasMdx === true;
  app.themeFamily = themeFamilyOf(model?.themeFamily);
  const astroSource = typeof answer?.astroConfigSource === 'string' ? answer.astroConfigSource : '';
  const astroPath = typeof answer?.astroConfigPath === 'string' ? answer.astroConfigPath : '';
  const sidebar = astroSource !== '' ? readSidebarConfig(astroSource) : null;
  app.starlightSidebar = sidebar;
  if (sidebar) app.themeFamily = 'starlight';
  if (app.themeFamily === 'starlight' && root) quietly(() => loadSteps.loadDocsIcons?.(root));

  // 3. Schemas.
  await loadCollectionSchemas(root ? (model?.contentConfigSource ?? null) : null, () => quietly(loadSteps.rebuildFrontmatterForms));
  if (!still()) return false;

  // 4. Data collections and the site's locales.
  const configSource = model?.contentConfigSource ?? '';
  setDataCollectionIds({ ids: new Map(), customIds: new Set() });
  setSiteLocales(null);
  const loaders = root && configSource !== '' ? dataLoaders(configSource) : new Map();
  const dataCollections: DataCollection[] = [...loaders].map(([name, loader]) => ({ name, loader, enabled: true }));
  if (root) {
    const read = projectReader(vault, root);
    const base = root.replace(/\/+$/, '');
    const [ids, locales] = await Promise.all([
      configSource !== ''
        ? readDataCollectionIds(configSource, { read: (rel) => read(`${base}/${rel}`), list: projectFolderLister(root) })
        : null,
      astroSource !== '' && astroPath !== '' ? readSiteLocales(astroSource, astroPath, read).catch(() => null) : null,
    ]);
    if (!still()) return false;
    if (ids) setDataCollectionIds(ids);
    setSiteLocales(locales);
  }

  // 5. Notes.
  await refreshIndex();
  if (!still()) return false;
  const notes = app.notesIndex as unknown as EntryNote[];

  // 6-8. Content types.
  const rootInProject = contentRootInProject(vault, root);
  const folders = topLevelFolders(app.tree, vault, notes);
  model = withPseudoCollections(model, notes, folders, rootInProject);
  let types: CollectionDefinition[] = [];
  let defaultTypeId: string | null = null;
  let learned = false;
  if (!learnFailed) {
    try {
      const built = buildContentModel(model, notes, folders, root ? rootInProject || 'src/content' : '');
      types = correctedTypes(built.types, notes, rootInProject, (t) => schemaStore.get(collectionName(t)));
      defaultTypeId = built.defaultTypeId;
      learned = built.learned;
      if (learned) app.hasMdx = built.hasMdx;
    } catch (e) {
      console.error('the content types could not be learned', e);
    }
  }

  // 9. The project's own settings come before the dialect, whose overrides they hold.
  await projectSettings.load();
  if (!still()) return false;
  await detectProjectDialect(answer);
  if (!still()) return false;

  // 10-11. The types as the settings correct them.
  app.contentTypes = projectSettings.applyToTypes(types).map(withSchema);
  app.dataCollections = projectSettings.applyToDataCollections(dataCollections);
  app.learnedModel = learned;
  app.defaultTypeId = defaultTypeId ?? app.contentTypes[0]?.id ?? null;
  if (app.dashTypeId !== '') {
    const dash = app.contentTypes.find((t) => t.id === app.dashTypeId);
    if (!dash || dash.enabled === false) app.dashTypeId = dashboardTypeId(null);
  }

  // 12. Tabs renamed from the new titles; the link form is detected in the background.
  renameNoteTabs();
  quietly(loadSteps.detectLinkForm);
  return learned;
}

/// The type the dashboard shows: the remembered one when it exists and is enabled, else the
/// default, else the first enabled type with a folder, else the first enabled type.
export function dashboardTypeId(remembered: string | null | undefined): string {
  const enabled = app.contentTypes.filter((t) => t.enabled !== false);
  const named = enabled.find((t) => t.id === remembered) ?? enabled.find((t) => t.id === app.defaultTypeId);
  return (named ?? enabled.find((t) => t.folder !== '') ?? enabled[0])?.id ?? '';
}
