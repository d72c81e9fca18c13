// Moving notes, files and folders to another folder, and copies of notes and folders. A page
// named by its folder goes only with its folder; links to what moved follow it, and a moved
// note's own relative links are re-based for its new place.

import {
  duplicateFolder as duplicateFolderCommand,
  duplicateNote as duplicateNoteCommand,
  moveFile,
  moveFolder,
  moveNote,
} from '../core/client';
import { explain_fs_error } from '../core/messages/file-errors';
import { parentPath, relativeTo, samePath } from '../core/paths';
import { app } from '../core/state.svelte';
import { openFile } from './entries';
import { busyError, plainError, runWithBusyRetry, showStatus } from './errors';
import { configNamingFolder, configNamingPage } from './config-names';
import { pickDestination } from './folder-choices';
import { collectionLeaving, movesWithFolder } from './collection-leaving';
import { refreshIndex, refreshTree, saveAllDirty } from './open';
import { reloadOpenTabs } from './outside';
import {
  afterFolderMoved,
  collectionFolderWarning,
  followRename,
  linksSuffix,
  moveRefusal,
  notesUnder,
  rebaseMoved,
  refused,
  rewriteLinksFor,
  settleTabsUnder,
  showOutcome,
  translationsStaying,
} from './rename';

/// A folder as the status names it: vault-relative, or "the content folder".
function placeName(vault: string, folder: string): string {
  const rel = relativeTo(folder, vault);
  return rel == null || rel === '' ? 'the content folder' : rel;
}

async function reload() {
  await refreshTree().catch(() => {});
  await refreshIndex();
}

/// "Move entry to...": asks where, then moves.
export async function promptMoveNote(path: string): Promise<void> {
  if (refused(moveRefusal(path, 'moved'))) return;
  const said = [translationsStaying(path), await configNamingPage(path, 'move')].filter((d) => d !== null);
  const dest = await pickDestination(null, said.join(' ') || null, (folder) => collectionLeaving(path, folder));
  if (dest !== null) await moveNoteTo(path, dest);
}

/// Moves a note (an index page with its folder) into `dest`.
export async function moveNoteTo(path: string, dest: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null || refused(moveRefusal(path, 'moved'))) return;
  await saveAllDirty().catch(() => {});
  let now: string;
  try {
    now = plainError(await runWithBusyRetry(() => moveNote(vault, path, dest)));
  } catch (e) {
    showStatus(`Move failed: ${busyError(e)}`, 7000);
    return;
  }
  if (samePath(now, path)) return;
  // An index page takes its folder along: everything the UI knew under it follows.
  const page = movesWithFolder(path, vault);
  if (page) followRename(parentPath(path), parentPath(now));
  else followRename(path, now);
  const links = await rewriteLinksFor(vault, path, now);
  const changed = new Set(links.changed);
  await reloadOpenTabs(links.changed);
  const oldFolder = relativeTo(parentPath(path), vault) ?? '';
  const newFolder = relativeTo(parentPath(now), vault) ?? '';
  const rebased = await rebaseMoved(now, oldFolder, newFolder);
  if (rebased.changed) changed.add(now);
  await reload();
  const place = placeName(vault, page ? parentPath(parentPath(now)) : parentPath(now));
  showOutcome(`Moved to ${place}${linksSuffix(changed.size)}`, { failed: links.failed, rebaseFailed: rebased.failed });
}

/// "Move file to...": any file.
export async function promptMoveFile(path: string): Promise<void> {
  const dest = await pickDestination();
  if (dest !== null) await moveFileTo(path, dest);
}

export async function moveFileTo(path: string, dest: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) return;
  await saveAllDirty().catch(() => {});
  let now: string;
  try {
    now = plainError(await runWithBusyRetry(() => moveFile(vault, path, dest)));
  } catch (e) {
    showStatus(`Could not move: ${busyError(e)}`, 6000);
    return;
  }
  if (samePath(now, path)) return;
  followRename(path, now);
  const links = await rewriteLinksFor(vault, path, now);
  await reloadOpenTabs(links.changed);
  await reload();
  showOutcome(`Moved to ${placeName(vault, parentPath(now))}${linksSuffix(links.changed.length)}`, { failed: links.failed, rebaseFailed: null });
}

/// "Move folder to...": the choices leave out the folder itself and everything under it.
export async function promptMoveFolder(path: string): Promise<void> {
  const dest = await pickDestination(path, await configNamingFolder(path));
  if (dest !== null) await moveFolderTo(path, dest);
}

export async function moveFolderTo(path: string, dest: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null || !(await collectionFolderWarning(path, 'Move'))) return;
  await settleTabsUnder(path);
  const notes = notesUnder(path);
  let now: string;
  try {
    now = plainError(await runWithBusyRetry(() => moveFolder(vault, path, dest)));
  } catch (e) {
    showStatus(`Could not move: ${busyError(e)}`, 6000);
    return;
  }
  if (samePath(now, path)) return;
  const done = await afterFolderMoved(vault, path, now, notes);
  showOutcome(`Moved to ${placeName(vault, parentPath(now))}${linksSuffix(done.count)}`, done);
}

/// "Make a copy" of a note: the copy opens.
export async function duplicateNote(path: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null || refused(moveRefusal(path, 'copied'))) return;
  await saveAllDirty().catch(() => {});
  let copy: string;
  try {
    copy = plainError(await duplicateNoteCommand(vault, path));
  } catch (e) {
    showStatus(`Could not make a copy: ${explain_fs_error(e)}`, 6000);
    return;
  }
  await reload();
  await openFile(copy);
}

/// "Make a copy" of a folder.
export async function duplicateFolder(path: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) return;
  await saveAllDirty().catch(() => {});
  try {
    const copy = plainError(await duplicateFolderCommand(vault, path));
    await reload();
    showStatus(`Copied to ${relativeTo(copy, vault) ?? copy}`, 5000);
  } catch (e) {
    showStatus(`Could not make a copy: ${explain_fs_error(e)}`, 5000);
  }
}
