// What the file tree does besides drawing: new folders from its input, hiding and unhiding,
// revealing, and the context menus of its rows.

import { createFolder, resolveSiteConfigs, revealInExplorer, type VaultEntry } from '../core/client';
import { separator, type MenuEntry } from '../core/context-menu.svelte';
import { checkItemName } from '../core/messages/names';
import { copyFullPath, copyRelativePath } from '../core/messages/clipboard';
import { isAtOrInside, relativeTo, samePath } from '../core/paths';
import { app, clearStatusAfter } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { openSettings } from '../core/prefs/open';
import { openProjectConfig } from './entries';
import { entryActions } from '../core/entry-actions';
import { refreshTree } from './open';
import { projectSettings } from '../project/project-settings.svelte';
import { hiddenPathKey, indexNoteOf, isAlwaysDropped, isEntryHidden, isMarkdownEntry, type TreeRoots } from '../core/tree';
import { newNoteIn } from './create';
import { BIN } from './errors';
import { newFolderIn } from './folders';
import { duplicateFolder, duplicateNote, promptMoveFile, promptMoveFolder, promptMoveNote } from './move';
import { promptRenameNote, renameFolder } from './rename';
import { trashFolder, trashNote } from './trash';

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

/// The label of the reveal entries, in the desktop's words.
export const REVEAL_LABEL = 'Reveal in file manager';

export const treeRoots = (): TreeRoots | null =>
  app.contentRoot == null ? null : { vault: app.contentRoot, projectRoot: app.project?.root ?? null };

/// Creates a top-level folder from the tree's input. The name is checked as typed, then trimmed;
/// a problem or a failure shows for 5 s and nothing is sent or changed.
export async function commitNewFolder(typed: string): Promise<boolean> {
  const vault = app.contentRoot;
  if (vault == null) return false;
  const problem = checkItemName(typed);
  const name = typed.trim();
  const fail = (why: string) => {
    app.status = `Could not create folder: ${why}`;
    clearStatusAfter(5000);
    return false;
  };
  if (problem) return fail(problem);
  try {
    await createFolder(vault, '', name);
  } catch (e) {
    return fail(message(e));
  }
  await refreshTree().catch((e) => console.error('refreshing the tree failed', e));
  return true;
}

type WrenchChoice = typeof settings.wrenchTarget;

const WRENCH_TITLES: Record<WrenchChoice, string> = {
  settings: 'Open site settings',
  site: 'Open site config',
  astro: 'Open Astro config',
  content: 'Open content.config',
};

/// What the wrench opens: the stored choice, where "settings" stands for the site configuration
/// file on a site whose configuration has no markers (there is no Site tab to open then).
function wrenchChoice(): WrenchChoice {
  const target = settings.wrenchTarget;
  return target === 'settings' && app.siteConfigs?.hasConfigMarkers !== true ? 'site' : target;
}

/// The title of the tree's project-config tool.
export function wrenchTitle(): string {
  return app.project?.hasAstro ? WRENCH_TITLES[wrenchChoice()] : 'Open project config (needs Astro project)';
}

/// Opens the configuration the "Wrench opens" setting chooses: the Site tab of Settings, or one of
/// the project's configuration files in a text tab.
export async function openWrenchConfig(): Promise<void> {
  const project = app.project;
  const vault = app.contentRoot;
  // The markers decide between the Site tab and the file, so they are learned first.
  if (project?.hasAstro && vault != null && app.siteConfigs == null && settings.wrenchTarget === 'settings')
    app.siteConfigs = await resolveSiteConfigs(vault, project.root, null).catch(() => null);
  const choice = wrenchChoice();
  if (project?.hasAstro && choice === 'settings') openSettings('site');
  else await openProjectConfig(choice === 'settings' ? 'site' : choice);
}

/// Hides or unhides an entry by hand, in the project's .wexa/config.json.
export async function setPathHidden(entry: VaultEntry, hide: boolean): Promise<void> {
  await projectSettings.setPathVisible(entry, !hide);
}

/// Asks the tree to show a path: its folders open and its row flashes.
export function reveal(path: string) {
  app.revealPath = path;
  app.revealNonce += 1;
}

export function revealActive() {
  if (app.active != null) reveal(app.active);
}

/// Shows a file or folder in the desktop's file manager; a failure is only logged.
export function revealInFileManager(path: string) {
  revealInExplorer(path).catch((e) => console.error('revealing in the file manager failed', e));
}

function hideEntry(entry: VaultEntry, roots: TreeRoots): MenuEntry[] {
  if (isAlwaysDropped(entry.name) || hiddenPathKey(entry.path, entry.isDir, roots) == null) return [];
  const hidden = isEntryHidden(entry, roots, app);
  if (!hidden) return [{ label: 'Hide', run: () => setPathHidden(entry, true) }];
  return settings.showHiddenFolders ? [{ label: 'Unhide', run: () => setPathHidden(entry, false) }] : [];
}

function copyEntries(path: string): MenuEntry[] {
  return [
    { label: 'Copy relative path', run: () => copyRelativePath(path, app.contentRoot) },
    { label: 'Copy absolute path', run: () => copyFullPath(path) },
  ];
}

function focusEntry(folder: VaultEntry): MenuEntry {
  return app.focusFolder != null && samePath(app.focusFolder, folder.path)
    ? { label: 'Unfocus', run: () => (app.focusFolder = null) }
    : { label: 'Focus on this folder', run: () => (app.focusFolder = folder.path) };
}

/// Opens the search with the folder's filter typed, so the user types the rest after it.
function searchInFolder(folder: VaultEntry, roots: TreeRoots): MenuEntry {
  return {
    label: 'Search in folder',
    run: () => {
      const rel = (relativeTo(folder.path, roots.vault) ?? folder.path).replace(/\/+$/, '');
      app.searchQuery = `path:"${rel}" `;
      app.searchOpen = true;
    },
  };
}

const trashEntry = (run: () => unknown): MenuEntry => ({ label: `Move to ${BIN}`, danger: true, run });

/// The context menu of a tree row.
export function rowMenu(entry: VaultEntry): MenuEntry[] {
  const roots = treeRoots();
  if (roots == null) return [];
  const reveal = { label: REVEAL_LABEL, run: () => revealInFileManager(entry.path) };
  if (entry.isDir) {
    const index = indexNoteOf(entry);
    // A folder shown as its index note: the note's rows act on the note, the folder's on the folder.
    if (index)
      return [
        { label: 'Open', run: () => entryActions.openFile(index.path, index.kind) },
        { label: 'New entry here', run: () => newNoteIn(entry.path) },
        separator,
        { label: 'Make a copy', run: () => duplicateNote(index.path) },
        { label: 'Move entry to...', run: () => promptMoveNote(index.path) },
        searchInFolder(entry, roots),
        separator,
        ...copyEntries(index.path),
        separator,
        reveal,
        separator,
        focusEntry(entry),
        ...hideEntry(entry, roots),
        separator,
        { label: 'Rename', run: () => promptRenameNote(index.path) },
        { label: 'Rename folder', run: () => renameFolder(entry.path) },
        trashEntry(() => trashNote(index.path)),
      ];
    return [
      { label: 'New entry here', run: () => newNoteIn(entry.path) },
      { label: 'New folder here', run: () => newFolderIn(entry.path) },
      separator,
      { label: 'Make a copy', run: () => duplicateFolder(entry.path) },
      { label: 'Move folder to...', run: () => promptMoveFolder(entry.path) },
      searchInFolder(entry, roots),
      separator,
      ...copyEntries(entry.path),
      separator,
      reveal,
      separator,
      focusEntry(entry),
      ...hideEntry(entry, roots),
      separator,
      { label: 'Rename folder', run: () => renameFolder(entry.path) },
      trashEntry(() => trashFolder(entry.path, entry.name)),
    ];
  }
  const markdown = isMarkdownEntry(entry);
  return [
    { label: 'Open', run: () => entryActions.openFile(entry.path, markdown ? 'markdown' : entry.kind) },
    separator,
    ...(markdown
      ? [
          { label: 'Make a copy', run: () => duplicateNote(entry.path) },
          { label: 'Move entry to...', run: () => promptMoveNote(entry.path) },
        ]
      : [{ label: 'Move file to...', run: () => promptMoveFile(entry.path) }]),
    separator,
    ...copyEntries(entry.path),
    separator,
    reveal,
    separator,
    ...hideEntry(entry, roots),
    separator,
    ...(markdown ? [{ label: 'Rename', run: () => promptRenameNote(entry.path) }] : []),
    trashEntry(() => trashNote(entry.path)),
  ];
}

/// Whether the focus folder still holds `path`; a reveal elsewhere clears the focus.
export const focusHolds = (path: string) => app.focusFolder == null || isAtOrInside(path, app.focusFolder);
