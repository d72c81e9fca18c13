// Drops of files from other programs: the one listener of the host's `file-drop` event, and of
// the page's own drops of files (a browser's), started once at boot. The drop area the editor
// pane registers is the base's (`core/drops/area`).

import { shell } from '../../core/bridge';
import { appHooks } from '../../core/hooks';
import { dragEnded, dragOver } from '../../core/drops/area';
import { onFileDrop, onPageDrop, type EntryOpener } from './handler';

let unlisten: (() => void) | null = null;

const carriesFiles = (e: DragEvent) => e.dataTransfer?.types.includes('Files') === true;

/// Listens to the host's drags and drops; listening again replaces the earlier listener.
export function subscribeDrops(openEntry: EntryOpener) {
  unlisten?.();
  const stopHost = shell.onFileDrop((event) => void onFileDrop(event, openEntry));
  if (!shell.filesFromPage()) {
    unlisten = stopHost;
    return;
  }
  // Taken before the editor's own drop, which would insert a picture's bytes as text, and before
  // the browser's, which would leave the app to show the file.
  const over = (e: DragEvent) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    dragOver(e.clientX, e.clientY);
  };
  const leave = (e: DragEvent) => {
    if (carriesFiles(e) && e.relatedTarget === null) dragEnded();
  };
  const drop = (e: DragEvent) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.stopPropagation();
    void onPageDrop([...(e.dataTransfer?.files ?? [])], e.clientX, e.clientY);
  };
  window.addEventListener('dragover', over, true);
  window.addEventListener('dragleave', leave, true);
  window.addEventListener('drop', drop, true);
  unlisten = () => {
    stopHost();
    window.removeEventListener('dragover', over, true);
    window.removeEventListener('dragleave', leave, true);
    window.removeEventListener('drop', drop, true);
  };
}

/// Starts the listener in the app root's boot, opening dropped entries with `openEntry`.
export function installDrops(openEntry: EntryOpener) {
  appHooks.subscribeDrops = () => subscribeDrops(openEntry);
}
