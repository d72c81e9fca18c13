// Writes the changes of find and replace, in either direction, never over a note that changed
// on disk since it was read; then the open tabs of the written notes follow and the index is
// read again.

import { readFileBytes, writeNote } from '../core/client';
import { appHooks } from '../core/hooks';
import { isChangedOnDisk } from '../core/note-rewrite';
import { reloadOpenTabs } from '../vault/outside';
import { refreshIndex } from '../vault/open';
import { breaksFrontmatter, type Change } from './replace';

export type Skipped = { relPath: string; reason: string };
export type WriteOutcome = { written: Change[]; skipped: Skipped[] };

const CHANGED = 'it changed after the preview';
const BREAKS = 'the change would break its frontmatter';

// A byte-order mark stays in the text, as the notes were read with it.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true, fatal: true });

/// Writes `after` over `before` (or back, when undoing) for each change in order.
export async function writeChanges(vault: string, changes: readonly Change[], undo: boolean): Promise<WriteOutcome> {
  await appHooks.saveAllDirty?.();
  const written: Change[] = [];
  const skipped: Skipped[] = [];
  for (const change of changes) {
    const [expected, next] = undo ? [change.after, change.before] : [change.before, change.after];
    let disk: string | null;
    try {
      disk = decoder.decode(await readFileBytes(vault, change.path));
    } catch {
      disk = null;
    }
    if (disk !== expected) {
      skipped.push({ relPath: change.relPath, reason: CHANGED });
      continue;
    }
    if (!undo && breaksFrontmatter(change.before, change.after)) {
      skipped.push({ relPath: change.relPath, reason: BREAKS });
      continue;
    }
    try {
      // Over exactly what was compared: a save landing since the read is not overwritten.
      await writeNote(vault, change.path, next, disk);
      written.push(change);
    } catch (e) {
      skipped.push({ relPath: change.relPath, reason: isChangedOnDisk(e) ? CHANGED : e instanceof Error ? e.message : String(e) });
    }
  }
  if (written.length > 0) {
    await reloadOpenTabs(written.map((c) => c.path)).catch(() => {});
    await refreshIndex().catch(() => {});
  }
  return { written, skipped };
}
