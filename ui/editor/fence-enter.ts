// Enter with a code fence's closing marks right after the cursor. Pairing puts "```" after the
// cursor when the opening fence is typed, so the first Enter would carry the closing marks down
// under the cursor, and every line typed there would end in them: the fence would never close and
// the rest of the note would become code. Here the closing marks go to a line of their own, at
// the opening fence's indent, below the line the cursor goes to.

import { insertNewlineAndIndent } from '@codemirror/commands';
import { syntaxTree } from '@codemirror/language';
import type { EditorState, Transaction } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import type { EditorView } from '@codemirror/view';
import { containerPrefix, continuationPrefix } from './container-prefix';

const FENCE_REST = /^[ \t]*(`{3,}|~{3,})[ \t]*$/;
const OPENING = /^(`{3,}|~{3,})(.*)$/;

function enclosingFence(state: EditorState, pos: number): SyntaxNode | null {
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent) if (n.name === 'FencedCode') return n;
  return null;
}

// Closing marks close a fence opened with `open` when they are of its character and no shorter.
const closes = (open: string, marks: string) => marks[0] === open[0] && marks.length >= open.length;

/// Enter with a fence's closing marks after the cursor; false leaves the key to the other Enters.
export function fenceEnter(view: EditorView): boolean {
  const { state } = view;
  if (state.readOnly || state.selection.ranges.length !== 1 || !state.selection.main.empty) return false;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const rest = FENCE_REST.exec(state.sliceDoc(head, line.to));
  if (!rest) return false;
  const marks = rest[1];
  const before = state.sliceDoc(line.from, head);
  const fence = enclosingFence(state, head);

  if (!fence || state.doc.lineAt(fence.from).number === line.number) {
    // The opening line itself, the pair still on it: "```js" + cursor + "```".
    const prefix = containerPrefix(before);
    const open = OPENING.exec(before.slice(prefix.length));
    if (!open || !closes(open[1], marks) || (open[1][0] === '`' && open[2].includes('`'))) return false;
    const indent = continuationPrefix(prefix);
    view.dispatch({
      changes: { from: head, to: line.to, insert: `\n${indent}\n${indent}${marks}` },
      selection: { anchor: head + 1 + indent.length },
      userEvent: 'input',
      scrollIntoView: true,
    });
    return true;
  }

  const opening = state.doc.lineAt(fence.from);
  const open = OPENING.exec(state.sliceDoc(fence.from, opening.to));
  if (!open || !closes(open[1], marks)) return false;
  const indent = continuationPrefix(opening.text.slice(0, fence.from - opening.from));
  const moved = state.update({ changes: { from: head, to: line.to, insert: `\n${indent}${marks}` }, selection: { anchor: head } });
  // At the start of the line the Enter only opens a line above the marks; after code it is the
  // language's own Enter (its indentation) on a line that no longer holds them.
  if (/^\s*$/.test(before)) {
    view.dispatch({ changes: moved.changes, selection: { anchor: head }, userEvent: 'input', scrollIntoView: true });
    return true;
  }
  let enter: Transaction | null = null;
  insertNewlineAndIndent({ state: moved.state, dispatch: (tr) => (enter = tr) });
  if (!enter) return false;
  const tr = enter as Transaction;
  view.dispatch({ changes: moved.changes.compose(tr.changes), selection: tr.selection, userEvent: 'input', scrollIntoView: true });
  return true;
}
