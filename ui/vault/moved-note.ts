// A moved note's own relative references rewritten where the note's text lives now: in its
// editor when it is open, on disk when it is not.

import { app } from '../core/state.svelte';
import { rewriteNoteOnDisk } from '../core/note-rewrite';
import { baseName } from '../core/paths';
import { projectRewriteOptions, rewriteMovedNoteLinks } from '../core/dialect/rewrite';
import { currentText, editorPath, replaceActiveText, replaceParkedText } from '../editor/host/host';

/// Rewrites a moved note (already at `path`) for its new folder. An open note is changed in its
/// editor state as one undoable edit that autosave then writes, since the disk copy would be
/// overwritten by the next save of the open one; a closed note is read and written back. Folders
/// are relative to the content root.
export async function rewriteMovedNote(path: string, oldFolder: string, newFolder: string): Promise<boolean> {
  const vault = app.contentRoot;
  if (vault === null || oldFolder === newFolder) return false;
  const options = projectRewriteOptions();
  try {
    if (currentText(path) !== null) {
      // Typing may go on while the references are checked: use the text only if it still holds.
      for (let attempt = 0; attempt < 5; attempt++) {
        const before = currentText(path);
        if (before === null) break;
        const after = await rewriteMovedNoteLinks(before, oldFolder, newFolder, options);
        if (currentText(path) !== before) continue;
        if (after === before) return false;
        return editorPath() === path ? replaceActiveText(path, after) : replaceParkedText(path, after);
      }
      return false;
    }
    return await rewriteNoteOnDisk(vault, path, (text) => rewriteMovedNoteLinks(text, oldFolder, newFolder, options));
  } catch (e) {
    app.status = `Moved ${baseName(path)}, but could not update the paths inside it: ${(e as Error).message ?? String(e)}`;
    return false;
  }
}
