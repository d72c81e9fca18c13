// Typing at the end of a line that a block widget follows (a row of pictures drawn under its
// line) can reach the editor as a change that replaces the line break after the cursor with the
// typed text: the editor's reading of the changed lines leaves out the break that follows the
// widget, and the note loses a line. A key typed at a cursor never removes what follows the
// cursor, so such a change is taken as the insertion it is.

import { EditorSelection, Prec, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

/// The insertion a typed change at the cursor stands for, when the change also swallowed the
/// line breaks right after the cursor; else null.
export function typedOverLineBreaks(doc: { sliceString(from: number, to: number): string }, cursor: number, from: number, to: number, text: string): { from: number; insert: string } | null {
  if (from !== cursor || to === from || text === '' || text.includes('\n')) return null;
  return /^\n+$/.test(doc.sliceString(from, to)) ? { from, insert: text } : null;
}

/// Keeps the line breaks after the cursor that a typed change would swallow.
export function keepTypedLineBreaks(): Extension {
  return Prec.highest(
    EditorView.inputHandler.of((view, from, to, text) => {
      const { selection } = view.state;
      if (selection.ranges.length !== 1 || !selection.main.empty || view.composing) return false;
      const insertion = typedOverLineBreaks(view.state.doc, selection.main.head, from, to, text);
      if (!insertion) return false;
      view.dispatch({
        changes: insertion,
        selection: EditorSelection.cursor(insertion.from + insertion.insert.length),
        userEvent: 'input.type',
        scrollIntoView: true,
      });
      return true;
    }),
  );
}
