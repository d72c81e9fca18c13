// The destinations a move offers: the vault ("/") and every folder of the tree, and the new
// folders a typed destination asks for, made level by level.

import { createFolder, pathExists, type VaultEntry } from '../core/client';
import { pickFolder } from '../core/dialogs/dialogs.svelte';
import { isAtOrInside, joinPath, relativeTo } from '../core/paths';
import { app } from '../core/state.svelte';
import { plainError, showStatus } from './errors';

/// "/" first, then every folder of the tree depth first in tree order, as vault-relative paths;
/// dot folders, and `without` with everything under it, are left out.
export function folderChoices(tree: readonly VaultEntry[], vault: string, without: string | null = null): string[] {
  const out = ['/'];
  const walk = (entries: readonly VaultEntry[]) => {
    for (const e of entries) {
      if (!e.isDir || e.name.startsWith('.')) continue;
      if (without != null && isAtOrInside(e.path, without)) continue;
      const rel = relativeTo(e.path, vault);
      if (rel != null && rel !== '') out.push(rel.replace(/\/+$/, ''));
      walk(e.children ?? []);
    }
  };
  walk(tree);
  return out;
}

/// Makes each missing level of a vault-relative folder path; answers the full path, or null
/// after saying what failed.
export async function makeFolders(vault: string, rel: string): Promise<string | null> {
  let at = '';
  for (const part of rel.split('/').filter((p) => p !== '')) {
    const next = at === '' ? part : `${at}/${part}`;
    try {
      if (!(await pathExists(joinPath(vault, next)))) await createFolder(vault, at, part);
    } catch (e) {
      showStatus(`Could not create folder: ${plainError(e)}`, 6000);
      return null;
    }
    at = next;
  }
  return at === '' ? vault : joinPath(vault, at);
}

/// Asks where to, with `detail` said under the question and `destination` saying what a move to
/// the folder in view means; answers the destination's full path, or null when cancelled or not
/// made.
export async function pickDestination(
  without: string | null = null,
  detail: string | null = null,
  destination: ((folder: string) => string | null) | null = null,
): Promise<string | null> {
  const vault = app.contentRoot;
  if (vault == null) return null;
  const pick = await pickFolder(folderChoices(app.tree, vault, without), undefined, detail, destination);
  if (pick === null) return null;
  const rel = pick.folder.trim().replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  if (rel === '') return vault;
  if (pick.create) return makeFolders(vault, rel);
  return joinPath(vault, rel);
}
