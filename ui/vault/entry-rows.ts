// The registry rows of the entry operations, in the places the command list puts them, and the
// seams they fill: the tree's drag-and-drop move, the quiet repair of an opening vault, and the
// properties panel's slug row.

import type { AppCommand } from '../core/commands/registry.svelte';
import { app, findTab } from '../core/state.svelte';
import { propertiesHooks } from '../properties/context';
import { newNote } from './create';
import { entryActions } from '../core/entry-actions';
import { newFolderIn, repairFolderNotes } from './folders';
import { loadSteps } from '../core/load-steps';
import { duplicateNote, moveFileTo, moveFolderTo, moveNoteTo, promptMoveNote } from './move';
import { promptRenameByTitle, promptRenameNote, renameNoteBySlug } from './rename';
import { trashNote } from './trash';

const vaultOpen = () => app.contentRoot != null;
const fileActive = () => app.active != null;
const activeInEditor = () => fileActive() && app.view === 'editor';
const onActive = (run: (path: string) => unknown) => () => (app.active == null ? undefined : run(app.active));

export const newContentRow = (): AppCommand => ({ id: 'new-content', name: 'New entry', hotkey: 'Ctrl+N', when: vaultOpen, run: newNote });

export const newFolderRow = (): AppCommand => ({ id: 'new-folder', name: 'New folder', when: vaultOpen, run: () => newFolderIn(null) });

export const trashNoteRow = (): AppCommand => ({ id: 'trash-note', name: 'Delete current entry', when: fileActive, run: onActive(trashNote) });

/// From `rename-note` to `move-note`.
export const renameMoveRows = (): AppCommand[] => [
  { id: 'rename-note', name: 'Rename entry', hotkey: 'F2', when: activeInEditor, run: onActive(promptRenameNote) },
  { id: 'rename-note-alt', name: 'Rename by title', hotkey: 'Ctrl+R', when: activeInEditor, run: onActive(promptRenameByTitle) },
  { id: 'duplicate-note', name: 'Make a copy of the current entry', when: activeInEditor, run: onActive(duplicateNote) },
  { id: 'move-note', name: 'Move current entry to another folder', when: activeInEditor, run: onActive(promptMoveNote) },
];

export const repairRow = (): AppCommand => ({
  id: 'repair-folder-notes',
  name: 'Repair misfiled entries',
  when: vaultOpen,
  run: () => repairFolderNotes(true),
});

/// Whether a tab holds a note the rename prompt can take.
export const renamableTab = (path: string) => (findTab(path)?.kind ?? 'markdown') === 'markdown';

export function installEntryOperations() {
  entryActions.moveInto = (source, folder) =>
    source.folder ? moveFolderTo(source.path, folder) : source.page ? moveNoteTo(source.path, folder) : moveFileTo(source.path, folder);
  loadSteps.repairFolderNotesQuietly = () => repairFolderNotes(false);
  propertiesHooks.renameBySlug = renameNoteBySlug;
}
