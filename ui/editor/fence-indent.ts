// A code fence's language loads the first time a note names it, so a line entered in the fence
// before it has arrived gets no indentation from it (no indent after "def f():"). Such a line is
// remembered with the white space the Enter gave it; once the language is parsed there, each
// remembered line whose indentation the writer has left alone takes the language's.

import { getIndentation, indentString, LanguageDescription, syntaxTree } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import type { ChangeSet, EditorState } from '@codemirror/state';
import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';
import { enclosingFence } from './fence-enter';

// A line's start and the white space it had when entered.
type Waiting = { at: number; indent: string };

const MAX_WAITING = 64;
const leading = (text: string) => /^[ \t]*/.exec(text)![0];

// Whether the innermost tree at `pos` is a language of its own rather than the note's Markdown.
function languageParsedAt(state: EditorState, pos: number): boolean {
  const top = syntaxTree(state).type;
  for (let n: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent)
    if (n.type.isTop) return n.type !== top;
  return false;
}

// The line at `at` waits when it follows a code line of a fence whose language the editor knows
// but has not parsed there yet.
function waitsForLanguage(state: EditorState, at: number): boolean {
  const line = state.doc.lineAt(at);
  if (line.number === 1) return false;
  const above = line.from - 1;
  const fence = enclosingFence(state, above);
  if (!fence || state.doc.lineAt(fence.from).to >= above) return false;
  const info = fence.getChild('CodeInfo');
  if (!info || !LanguageDescription.matchLanguageName(languages, state.sliceDoc(info.from, info.to), true)) return false;
  return !languageParsedAt(state, above);
}

function insertsLineBreak(changes: ChangeSet): boolean {
  let found = false;
  changes.iterChanges((_a, _b, _c, _d, text) => (found ||= text.lines > 1));
  return found;
}

export const fenceIndentOnArrival = ViewPlugin.fromClass(
  class {
    waiting: Waiting[] = [];
    scheduled = false;

    constructor(readonly view: EditorView) {}

    update(update: ViewUpdate) {
      const { state } = update;
      if (update.docChanged) {
        this.waiting = this.waiting.map((w) => ({ ...w, at: update.changes.mapPos(w.at, -1) }));
        const entered = update.transactions.some((tr) => tr.isUserEvent('input') && insertsLineBreak(tr.changes));
        const head = state.selection.main.head;
        if (entered && state.selection.ranges.length === 1 && waitsForLanguage(state, head)) {
          const line = state.doc.lineAt(head);
          this.waiting = [...this.waiting.filter((w) => w.at !== line.from), { at: line.from, indent: leading(line.text) }].slice(-MAX_WAITING);
        }
      }
      if (this.waiting.length && !this.scheduled && this.waiting.some((w) => this.arrived(state, w))) {
        this.scheduled = true;
        // A view takes no new transaction while it is updating.
        queueMicrotask(() => {
          this.scheduled = false;
          this.indentArrived();
        });
      }
    }

    // Whether `w` still stands as entered and its fence's language is parsed now.
    arrived(state: EditorState, w: Waiting): boolean {
      return w.at <= state.doc.length && w.at > 0 && languageParsedAt(state, w.at - 1);
    }

    indentArrived() {
      let state = this.view.state;
      let changes: ChangeSet | null = null;
      const still: Waiting[] = [];
      for (const w of [...this.waiting].sort((a, b) => a.at - b.at)) {
        const at = changes ? changes.mapPos(w.at, -1) : w.at;
        if (at > state.doc.length) continue;
        const line = state.doc.lineAt(at);
        if (line.from !== at || leading(line.text) !== w.indent) continue;
        if (!this.arrived(state, { ...w, at })) {
          still.push(w);
          continue;
        }
        const column = getIndentation(state, at);
        const indent = column === null ? w.indent : indentString(state, column);
        if (indent === w.indent) continue;
        const tr = state.update({ changes: { from: at, to: at + w.indent.length, insert: indent } });
        changes = changes ? changes.compose(tr.changes) : tr.changes;
        state = tr.state;
      }
      const done = changes;
      this.waiting = done ? still.map((w) => ({ ...w, at: done.mapPos(w.at, -1) })) : still;
      // A caret at the start of a line indented here goes after the new indentation.
      if (done) this.view.dispatch({ changes: done, selection: this.view.state.selection.map(done, 1), userEvent: 'input.indent' });
    }
  },
);
