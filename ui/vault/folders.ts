// New folders, and putting misfiled folder notes back: an entry whose index file slipped into a
// subfolder named like the index file (posts/trip/index/index.md) moves up into its own folder.

import { clearRecoveryData, createFolder, findFolderNoteRepairs, repairFolderNote } from '../core/client';
import { prompt } from '../core/dialogs/dialogs.svelte';
import { rebasePath } from '../core/history';
import { parentPath, relativeTo, samePath } from '../core/paths';
import { app } from '../core/state.svelte';
import { plainError, showStatus } from './errors';
import { refreshIndex, refreshTree } from './open';
import { repointTabs } from './outside';

/// Asks for a folder's name and makes it inside `parent` (the vault when null).
export async function newFolderIn(parent: string | null = null): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) return;
  const answer = await prompt('New folder', { okLabel: 'Create' });
  const name = answer?.trim() ?? '';
  if (name === '') return;
  const relDir = parent == null ? '' : (relativeTo(parent, vault) ?? '');
  try {
    await createFolder(vault, relDir, name);
  } catch (e) {
    showStatus(`Could not create folder: ${plainError(e)}`, 5000);
    return;
  }
  await refreshTree().catch(() => {});
  showStatus(`Created ${name}`, 5000);
}

type Repair = { folder: string; from: string; to: string };

const readRepairs = (answer: unknown): Repair[] =>
  (Array.isArray(answer) ? answer : []).flatMap((r) =>
    r && typeof r.folder === 'string' && typeof r.from === 'string' ? [{ folder: plainError(r.folder), from: plainError(r.from), to: String(r.to ?? '') }] : [],
  );

/// Puts misfiled folder notes back; answers how many. `announce` also reports finding none.
export async function repairFolderNotes(announce = false): Promise<number> {
  const vault = app.contentRoot;
  if (vault == null) return 0;
  const indexName = app.contentTypes.find((t) => t.fileOrganization === 'folder')?.indexFileName;
  const index = typeof indexName === 'string' && indexName !== '' ? indexName : 'index';
  let repairs: Repair[];
  try {
    repairs = readRepairs(await findFolderNoteRepairs(vault, index));
  } catch {
    return 0;
  }
  if (repairs.length === 0) {
    if (announce) showStatus('No misfiled entries found.', 4000);
    return 0;
  }
  let repaired = 0;
  for (const r of repairs) {
    let now: string;
    try {
      now = plainError(await repairFolderNote(vault, r.folder, index));
    } catch {
      continue;
    }
    // The nested folder's whole contents moved up one level, the index file with them.
    const nested = parentPath(r.from);
    repointTabs(nested, r.folder);
    const moved = rebasePath(r.from, nested, r.folder);
    if (!samePath(moved, now)) repointTabs(moved, now);
    void clearRecoveryData(r.from).catch(() => {});
    repaired++;
  }
  if (repaired > 0) {
    await refreshTree().catch(() => {});
    await refreshIndex();
    showStatus(`Moved ${repaired} misfiled ${repaired === 1 ? 'entry' : 'entries'} back into place`, 6000);
  }
  return repaired;
}
