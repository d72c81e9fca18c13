import type { Text } from '@codemirror/state';
// Seams where later features plug into the app root. Each hook is empty until the feature that
// owns it assigns it; the app root calls only the hooks that are set.

import type { NoteEntry } from './note-entry';

/// A buffer with unsaved edits, as the close request backs it up.
export type DirtyBuffer = { path: string; vault: string; content: string };

export type AppHooks = {
  /// Opens a folder as the vault; rejects when it cannot be opened.
  openVault?: (folder: string) => Promise<void>;
  /// The open buffers whose text differs from what was last saved.
  dirtyBuffers?: () => DirtyBuffer[];
  /// Saves every open note with unsaved edits.
  saveAllDirty?: () => Promise<void>;
  /// Long-lived services started once at boot, in this order.
  loadProjectSettings?: () => void | Promise<void>;
  loadWordGoals?: () => void | Promise<void>;
  mergeRecentVaults?: () => void | Promise<void>;
  installCrashHandlers?: () => void;
  startRecoveryTimer?: () => void;
  subscribeDrops?: () => void;
  /// The automatic update check at the end of the boot.
  startUpdateCheck?: () => void | Promise<void>;
  /// The window got the focus while a vault is open and not loading.
  refreshPublishOnFocus?: () => void | Promise<void>;
  /// The vault's reloads for the features under it: the file tree, the notes index, the project.
  refreshTree?: () => Promise<void>;
  refreshIndex?: () => Promise<void>;
  reloadContentModel?: () => Promise<void>;
  /// Notes a Markdown file of the open vault, by its content-relative path, as recently opened.
  recordRecentFile?: (relPath: string) => void;
  /// The editor measures its layout again (zen mode changed).
  editorRemeasure?: () => void;
  /// Rebuilds the field-icon map from the preferences once they are loaded.
  loadFieldIcons?: () => void;
  /// The title a note's content type gives it, or null when it has no known type.
  typeTitle?: (note: NoteEntry) => string | null;
  /// The text of the note in the editor changed (typing, undo, a replacement from disk). The
  /// document is handed over unjoined: joining a long note on every key costs more than most
  /// readers of it.
  editorTextChanged?: (path: string, doc: Text) => void;
};

export const appHooks: AppHooks = {};
