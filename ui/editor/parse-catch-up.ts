// The background parser moves the syntax tree on without a transaction, and a state field only
// sees transactions: this plugin sends an empty one when the tree has moved past the field's.

import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { ViewPlugin, type EditorView } from '@codemirror/view';

/// Keeps a tree-built field up to date: `builtFrom` answers the tree the field was built from.
export function parseCatchUpPlugin(builtFrom: (state: EditorState) => Tree | null | undefined) {
  return ViewPlugin.fromClass(
    class {
      pending = false;
      destroyed = false;
      constructor(readonly view: EditorView) {
        this.check();
      }
      update() {
        this.check();
      }
      check() {
        if (this.pending || this.behind() === false) return;
        this.pending = true;
        queueMicrotask(() => {
          this.pending = false;
          if (!this.destroyed && this.behind()) this.view.dispatch({});
        });
      }
      behind(): boolean {
        const built = builtFrom(this.view.state);
        return built !== undefined && built !== syntaxTree(this.view.state);
      }
      destroy() {
        this.destroyed = true;
      }
    },
  );
}
