// Drops of files from other programs: the one listener of the host's `file-drop` event, started
// once at boot. The drop area the editor pane registers is the base's (`core/drops/area`).

import { shell } from '../../core/bridge';
import { appHooks } from '../../core/hooks';
import { onFileDrop, type EntryOpener } from './handler';

let unlisten: (() => void) | null = null;

/// Listens to the host's drags and drops; listening again replaces the earlier listener.
export function subscribeDrops(openEntry: EntryOpener) {
  unlisten?.();
  unlisten = shell.onFileDrop((event) => void onFileDrop(event, openEntry));
}

/// Starts the listener in the app root's boot, opening dropped entries with `openEntry`.
export function installDrops(openEntry: EntryOpener) {
  appHooks.subscribeDrops = () => subscribeDrops(openEntry);
}
