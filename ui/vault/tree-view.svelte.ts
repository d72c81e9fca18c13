// What the tree remembers between refreshes: which folders are open (by path, so a folder that
// keeps its path keeps its state), what is being dragged and over which folder.

import { SvelteMap } from 'svelte/reactivity';
import { pathKey } from '../core/paths';
import type { DragSource } from '../core/tree';

class TreeViewState {
  #open = new SvelteMap<string, boolean>();
  drag = $state.raw<DragSource | null>(null);
  /// The folder under the pointer that would take the drop (the tree's own root for the empty area).
  dropTarget = $state<string | null>(null);
  /// The row that flashes after a reveal.
  revealed = $state<string | null>(null);
  /// The new-folder input is shown.
  newFolderOpen = $state(false);

  /// Top-level folders start open, deeper ones closed, until the user says otherwise.
  isOpen(path: string, depth: number): boolean {
    return this.#open.get(pathKey(path)) ?? depth === 0;
  }

  setOpen(path: string, open: boolean) {
    this.#open.set(pathKey(path), open);
  }

  toggle(path: string, depth: number) {
    this.setOpen(path, !this.isOpen(path, depth));
  }

  endDrag() {
    this.drag = null;
    this.dropTarget = null;
  }
}

export const treeView = new TreeViewState();

/// The drag data type of tree rows.
export const TREE_DRAG_TYPE = 'application/x-wexa-tree-path';
