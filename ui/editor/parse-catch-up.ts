// The background parser moves the syntax tree on without a transaction, and a state field only
// sees transactions: this plugin sends an empty one when the tree has moved past the field's.
// Far jumps parse ahead of themselves, so that what they show is drawn from the tree at once.

import { forceParsing, syntaxTree } from '@codemirror/language';
import { Prec, type EditorState, type Extension } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { EditorView, ViewPlugin, keymap } from '@codemirror/view';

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

// How far past a jump's target the tree must reach: the screen below the target and the margin
// CodeMirror draws beyond it, with room to spare for long lines.
const PARSE_AHEAD = 20_000;
// The most text a jump parses at once (a 1 MB note's worth, some hundred milliseconds); a jump
// farther than that into a note not parsed yet leaves it to the background parser.
const MAX_AT_ONCE = 1_000_000;

/// Parses the note to a little past `pos` at once when the background parser has not got there
/// yet. A far jump would otherwise draw its lines as bare source, then restyle them a moment
/// later: headings, code frames and hidden marks change the lines' heights after they were
/// measured, which sends the editor's measure loop after them and moves the jump's target.
export function parseAhead(view: EditorView, pos: number) {
  const upto = Math.min(view.state.doc.length, pos + PARSE_AHEAD);
  const parsed = syntaxTree(view.state).length;
  if (parsed >= upto || upto - parsed > MAX_AT_ONCE) return;
  // Bounded by the text, not by time: what a jump shows must not depend on the machine's load.
  forceParsing(view, upto, 60_000);
}

// Where each view's screen was at its last scroll: its top, and the end of its last line.
const lastScrolls = new WeakMap<EditorView, { top: number; bottom: number }>();

/// Parses ahead of Ctrl+End (with or without Shift) and of a scroll that lands past the tree,
/// as the scrollbar's does; the host's own jumps (go to line, the outline) call `parseAhead`.
/// A scroll of less than a screen whose screen was past the tree already is left to the
/// background parser, which parses the viewport first: the tree falls behind a screen it is on
/// when a fence's language loads and the note is parsed again, and the first key typed there
/// scrolls the cursor into view, which would wait for the rest of the note's parse.
export function farJumpParsing(): Extension {
  const toEnd = (view: EditorView) => (parseAhead(view, view.state.doc.length), false);
  return [
    Prec.highest(keymap.of([{ key: 'Mod-End', run: toEnd, shift: toEnd }])),
    EditorView.domEventHandlers({
      scroll(_event, view) {
        const { scrollTop, clientHeight } = view.scrollDOM;
        const bottom = view.lineBlockAtHeight(scrollTop + clientHeight).to;
        const last = lastScrolls.get(view);
        lastScrolls.set(view, { top: scrollTop, bottom });
        if (!last || Math.abs(scrollTop - last.top) >= clientHeight || last.bottom <= syntaxTree(view.state).length) parseAhead(view, bottom);
        return false;
      },
    }),
  ];
}
