// A note changed on disk by reading it and writing the answer back only while the file still
// holds what was read: a save from another window or program landing in between is never
// overwritten, it is read and changed again.

import { readNote, writeNote } from './client';

// The ending of the sentence of a write refused because the file changed since it was read.
const CHANGED_ON_DISK = / was changed by another program since Wexa read it\.$/;

/// True for the refusal of a write whose file no longer held the text it was made from.
export function isChangedOnDisk(error: unknown): boolean {
  return CHANGED_ON_DISK.test(error instanceof Error ? error.message : String(error));
}

const ATTEMPTS = 4;

/// Reads the note at `path`, asks `change` for its new text (null or the same text: nothing to
/// write) and writes it over exactly what was read. Answers whether it wrote; after `ATTEMPTS`
/// reads that each changed before the write, the last refusal is thrown.
export async function rewriteNoteOnDisk(
  vault: string,
  path: string,
  change: (text: string) => string | null | Promise<string | null>,
): Promise<boolean> {
  for (let attempt = 1; ; attempt++) {
    const text = await readNote(vault, path);
    const next = await change(text);
    if (next === null || next === text) return false;
    try {
      await writeNote(vault, path, next, text);
      return true;
    } catch (e) {
      if (!isChangedOnDisk(e) || attempt >= ATTEMPTS) throw e;
    }
  }
}
