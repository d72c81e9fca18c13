// Opening a vault: the folder dialog, the switch from one vault to another (in place or in a new
// window), and the ordered load that fills the app state. Several steps belong to other features;
// this file fixes their order, their arguments and what the UI keeps of their answers.

import {
  detectProject,
  listCssSnippets,
  listVault,
  openDialog,
  openNewInstance,
  resolveContentRoot,
  resolveSiteConfigs,
  scanComponents,
  scanNotes,
  stopDevServer,
  writeTextFile,
} from '../core/client';
import { confirm } from '../core/dialogs/dialogs.svelte';
import { refreshBrokenLinks } from '../editor/host/host';
import { forgetImportAliases } from '../editor/media/paths';
import { clearCoverCache, pruneCoverCache } from '../media/covers';
import { appHooks } from '../core/hooks';
import { raiseToast } from '../core/messages/toasts.svelte';
import { isAtOrInside, samePath, vaultKey } from '../core/paths';
import { app, clearStatusAfter, noteTitle } from '../core/state.svelte';
import { startDevServerOnOpen } from '../project/trust';
import { contentRootInProject, learnSite, projectRootForPath } from '../project/learn-site';
import { prefsSetValues } from '../core/prefs/prefs';
import { projectPrefs } from '../prefs/project-prefs';
import { settings } from '../core/prefs/settings.svelte';
import { entryActions } from '../core/entry-actions';
import { addKnownVault, forgetVault, workspaceName } from './known-vaults';
import { loadSteps } from '../core/load-steps';

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

function setStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

// Runs another feature's step without letting its failure stop the load.
function quietly(step: (() => unknown) | undefined) {
  if (!step) return;
  try {
    const done = step();
    if (done instanceof Promise) done.catch((e) => console.error('a vault load step failed', e));
  } catch (e) {
    console.error('a vault load step failed', e);
  }
}

// The newest switch and the newest load win: an older one stops at its next answer.
let switchTicket = 0;
let loadTicket = 0;
let treeTicket = 0;

/// Saves every open edit; the tab features provide the saving. Nothing to do without a vault.
export async function saveAllDirty(): Promise<void> {
  if (app.contentRoot == null) return;
  await appHooks.saveAllDirty?.();
}

/// Asks for a folder with the system's dialog (which also grants it) and switches to it.
export async function chooseVault(): Promise<boolean> {
  let picked: string | string[] | null;
  try {
    picked = await openDialog({ directory: true, title: 'Open a folder of markdown' });
  } catch (e) {
    // Said where the user looks: a host without a dialog answers why, nothing else shows it.
    raiseToast((e as Error).message, 'error');
    return false;
  }
  const folder = Array.isArray(picked) ? picked[0] : picked;
  if (typeof folder !== 'string' || folder === '') return false;
  return switchVault(folder);
}

/// The vault-bound fields, back to their initial values, before another vault loads here.
function resetVaultState() {
  app.devStatus = 'off';
  app.devError = '';
  app.devProgress = '';
  app.tabs = [];
  app.active = null;
  app.navBack = [];
  app.navFwd = [];
  app.focusFolder = null;
  app.zen = false;
  app.rightOpen = false;
  app.seoOpen = false;
  app.seoAudit = null;
  app.editorMode = 'live';
  app.siteConfigs = null;
  app.siteDialect = null;
  app.siteDialectDetected = null;
  app.notesIndex = [];
  app.contentTypes = [];
  app.dashTypeId = '';
  app.defaultTypeId = null;
  app.newNoteOpen = false;
  app.newNoteTypeId = null;
  app.newNoteSection = null;
  app.dashSection = { typeId: '', path: '' };
  app.vaultLoading = true;
  app.vaultListed = false;
  entryActions.resetEditor();
}

/// Opens `path` as the vault: here, or in a new window when the setting asks and a vault is open
/// (unless `forceInPlace`). Answers true when it switched or started a window.
export async function switchVault(path: string, forceInPlace = false): Promise<boolean> {
  const ticket = ++switchTicket;
  const superseded = () => ticket !== switchTicket;
  if (settings.autoContentRoot) {
    try {
      path = await resolveContentRoot(path);
    } catch {
      // The folder as chosen, then.
    }
    if (superseded()) return false;
  }
  if (app.contentRoot != null && vaultKey(app.contentRoot) === vaultKey(path)) return false;
  const newWindow = settings.openProjectsInNewWindow && app.contentRoot != null && !forceInPlace;
  const name = workspaceName(path);

  // Open edits are saved while the old vault is still the open project; listing the new folder
  // makes it the open project, after which the old vault's notes can no longer be written.
  let reachable = true;
  try {
    if (newWindow) await resolveContentRoot(path);
    else {
      await saveAllDirty();
      await listVault(path, false);
    }
  } catch {
    reachable = false;
  }
  if (superseded()) return false;
  if (!reachable) {
    const forget = await confirm(
      `"${name}" could not be opened. It may have been moved, renamed, or deleted.\n\n${path}\n\nRemove it from recent projects?`,
      { title: 'Project not found', okLabel: 'Remove from recents' },
    );
    if (forget) forgetVault(path);
    setStatus(`Could not open ${name}`, 5000);
    return false;
  }
  if (newWindow) {
    try {
      await openNewInstance(path);
    } catch (e) {
      setStatus(message(e), 5000);
    }
    return true;
  }

  const previous = app.contentRoot;
  quietly(loadSteps.endDevServerWatch);
  await stopDevServer().catch(() => {});
  if (superseded()) return false;
  resetVaultState();
  try {
    return await loadVault(path);
  } catch (e) {
    if (superseded()) return false;
    setStatus(`Could not open ${name}: ${message(e)}`, 8000);
    await restoreVault(previous, ticket);
    return false;
  }
}

// The core now serves the folder that failed; the previous vault is listed and loaded again so
// that what is on screen is what the core serves. When that fails too, the home screen shows.
async function restoreVault(previous: string | null, ticket: number) {
  if (previous == null || ticket !== switchTicket) return;
  try {
    await loadVault(previous);
  } catch {
    if (ticket !== switchTicket) return;
    app.contentRoot = null;
    app.tree = [];
    app.vaultName = '';
    app.project = null;
  }
}

type ProjectSettings = { openCollection?: string; componentsDir?: string };

const DEFAULT_COMPONENTS_DIR = 'src/components';
let projectSettings: ProjectSettings = {};

/// The per-project choices of a vault, from the per-computer project settings.
function projectSettingsFor(vault: string): ProjectSettings {
  const mine = projectPrefs(vault);
  return { openCollection: mine.openCollection, componentsDir: mine.mdxComponentsDir };
}

/// Loads a vault into this window, step by step; rejects with the listing's error when the
/// folder cannot be listed. Answers false when a newer load took over meanwhile.
export async function loadVault(path: string): Promise<boolean> {
  const ticket = ++loadTicket;
  const live = () => ticket === loadTicket;
  // Answers for a vault that is no longer the one loading are dropped.
  const here = () => live() && samePath(app.contentRoot, path);
  let shown = false;
  app.vaultLoading = true;
  app.vaultListed = false;
  try {
    if (settings.autoContentRoot) {
      try {
        path = await resolveContentRoot(path);
      } catch {
        // The folder as given, then.
      }
      if (!live()) return false;
    }

    const tree = await listVault(path, true);
    if (!live()) return false;

    app.tree = tree;
    app.contentRoot = path;
    app.vaultListed = true;
    shown = true;
    await treePainted();
    if (!live()) return false;
    app.vaultEpoch += 1;
    app.vaultName = workspaceName(path);
    prefsSetValues({ lastVault: path });
    addKnownVault(path);
    quietly(loadSteps.clearRouteCaches);
    clearCoverCache();

    const project = await detectProject(path).catch(() => null);
    if (!here()) return false;
    app.project = project ?? null;

    projectSettings = projectSettingsFor(path);

    quietly(loadSteps.clearCssSnippets);
    listCssSnippets(path, { ...settings.cssSnippets }).then(
      (snippets) => here() && quietly(() => loadSteps.applyCssSnippets?.(snippets)),
      () => {},
    );

    quietly(() => loadSteps.startVaultWatch(path));

    // The tree lists the vault unless it shows the project folder around it: then it is listed
    // again, from there.
    if (!samePath(treeRoot(path), path)) {
      await refreshTree();
      if (!here()) return false;
    }

    await rescanComponents();
    if (!here()) return false;

    await loadContentModel();
    if (!here()) return false;

    quietly(loadSteps.repairFolderNotesQuietly);

    await refreshSiteConfigs();
    if (!here()) return false;

    const typed = app.contentTypes.some((t) => t.folder !== '') || (app.learnedModel && app.contentTypes.length > 0);
    // A note opened from the tree while the load went on stays in view.
    const dashboard = settings.showDashboard && settings.defaultView === 'dashboard' && typed && app.active == null;
    app.view = dashboard ? 'dashboard' : 'editor';
    app.dashTypeId = openingTypeId();

    quietly(() => startDevServerOnOpen(() => loadSteps.requestDevServer?.('background')));
    quietly(() => loadSteps.offerRecovery?.(path));
    quietly(() => loadSteps.refreshRemote?.(true));
    quietly(loadSteps.resetThemeUpdate);
    quietly(loadSteps.checkThemeOnOpen);
    return true;
  } catch (e) {
    if (!live()) return false;
    // A load that failed half-way leaves no vault of its own on screen.
    if (shown && samePath(app.contentRoot, path)) {
      app.contentRoot = null;
      app.tree = [];
      app.vaultName = '';
    }
    throw e;
  } finally {
    if (live()) app.vaultLoading = false;
  }
}

// The tree gets its frame before the load asks for more, whose answers would hold the page's
// thread; a hidden page paints no frame, so the wait is bounded.
function treePainted(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 50);
  });
}

const enabledTypes = () => app.contentTypes.filter((t) => t.enabled !== false);

/// The content type the dashboard opens on: the one remembered for the project, else the
/// default, else the first with a folder, else the first.
function openingTypeId(): string {
  const enabled = enabledTypes();
  const remembered = projectSettings.openCollection;
  const named = enabled.find((t) => t.id === remembered) ?? enabled.find((t) => t.id === app.defaultTypeId);
  return (named ?? enabled.find((t) => t.folder !== '') ?? enabled[0])?.id ?? '';
}

/// The folder the tree of `vault` shows: the project folder when the site files are shown.
const treeRoot = (vault: string) => (settings.showProjectTree && app.project?.root ? app.project.root : vault);

/// Lists the vault (or the project folder, when the site files are shown) and replaces the tree.
/// Rejects with the listing's error.
export async function refreshTree(): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) return;
  const ticket = ++treeTicket;
  const tree = await listVault(treeRoot(vault), true);
  if (ticket === treeTicket && samePath(app.contentRoot, vault)) app.tree = tree;
}

/// Reads the site's components again, from the components folder chosen for it now.
export async function rescanComponents() {
  const project = app.project;
  if (app.contentRoot != null) projectSettings = projectSettingsFor(app.contentRoot);
  if (!project?.hasAstro) {
    app.components = [];
    return;
  }
  const dir = projectSettings.componentsDir;
  const components = await scanComponents(project.root, dir && dir !== DEFAULT_COMPONENTS_DIR ? dir : null).catch(
    () => [],
  );
  if (app.project === project) app.components = components;
}

/// Fills the notes index from scan_notes (empty when it fails) and renames the note tabs from it.
export async function refreshIndex(): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) return;
  const notes = await scanNotes(vault).catch(() => []);
  if (!samePath(app.contentRoot, vault)) return;
  app.notesIndex = notes;
  // Before the views read the new index: covers of entries that went or changed are let go, and
  // images that were missing are looked for again.
  pruneCoverCache(notes);
  renameNoteTabs();
  refreshBrokenLinks();
}

// In place: a save or a reload holds its tab across awaits and sets its dirty and missing marks
// when it is done, so a tab must stay the same object while it is open.
function renameNoteTabs() {
  for (const tab of app.tabs) {
    if (tab.kind !== 'markdown') continue;
    const name = noteTitle(tab.path);
    if (tab.name !== name) tab.name = name;
  }
}

/// What the UI knows of the project's content, learned again; answers whether a learned model
/// was built. A step that fails leaves its part empty.
export function loadContentModel(): Promise<boolean> {
  return learnSite(refreshIndex, renameNoteTabs);
}

/// Learns the open project again at the user's request, saying what came of it.
export async function relearnProject(): Promise<void> {
  if (app.contentRoot == null || !app.project?.root) {
    setStatus('No Astro project detected', 4000);
    return;
  }
  app.status = 'Learning project…';
  // Learning again is how a changed tsconfig.json is seen: its aliases are read anew.
  forgetImportAliases();
  try {
    await rescanComponents();
    const learned = await loadContentModel();
    await refreshSiteConfigs();
    const n = app.contentTypes.length;
    if (learned) setStatus(`Learned ${n} content type${n === 1 ? '' : 's'}`, 4000);
    else setStatus('Could not read the Astro content config, so collections come from folder names', 6000);
  } catch (e) {
    setStatus(`Learn failed: ${message(e)}`, 6000);
  }
}

/// Learns the open project again (after the sync step wrote new schemas).
export const reloadContentModel = async (): Promise<void> => {
  await loadContentModel();
};

async function refreshSiteConfigs() {
  const vault = app.contentRoot;
  const root = app.project?.root;
  app.siteConfigs = vault && root ? await resolveSiteConfigs(vault, root, null).catch(() => null) : null;
}

/// True when `path` is the vault, the project folder, or inside one of them.
export function inVaultOrProject(path: string): boolean {
  const vault = app.contentRoot;
  const root = app.project?.root;
  return (vault != null && isAtOrInside(path, vault)) || (root != null && isAtOrInside(path, root));
}

/// The project folder for a path that lies in it but not in the vault (sent as projectRoot so the
/// core accepts the path), else null.
export function projectRootFor(path: string): string | null {
  return projectRootForPath(path, app.contentRoot, app.project?.root ?? null);
}

/// The vault's path relative to the project folder; empty when they are one or it lies outside.
export function vaultInProject(): string {
  return contentRootInProject(app.contentRoot, app.project?.root ?? null);
}

/// Writes a data file of the vault or the project folder.
export async function saveDataFile(path: string, content: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) throw new Error('No project is open.');
  await writeTextFile(vault, path, content, projectRootFor(path));
}
