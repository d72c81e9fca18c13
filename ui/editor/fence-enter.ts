// Enter in a code fence. Pairing puts "```" after the cursor when the opening fence is typed, so
// the first Enter would carry the closing marks down under the cursor, and every line typed there
// would end in them: the fence would never close and the rest of the note would become code. Here
// the closing marks go to a line of their own, at the opening fence's container prefix, below the
// line the cursor goes to, and they are never shorter than the opening marks (a shorter run is
// code of the fence, the sample fence of a Markdown sample, not its end). A new code line keeps
// the fence's quote markers and list indent, which no language's Enter knows of.

import { insertNewlineAndIndent } from '@codemirror/commands';
import { syntaxTree } from '@codemirror/language';
import type { ChangeSpec, EditorState, Transaction } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import type { EditorView } from '@codemirror/view';
import { containerPrefix, continuationPrefix } from './container-prefix';

const FENCE_REST = /^[ \t]*(`{3,}|~{3,})[ \t]*$/;
const OPENING = /^(`{3,}|~{3,})(.*)$/;

/// The fenced code block around `pos` in the Markdown tree, or null.
export function enclosingFence(state: EditorState, pos: number): SyntaxNode | null {
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent) if (n.name === 'FencedCode') return n;
  return null;
}

// Closing marks close a fence opened with `open` when they are of its character and no shorter.
const closes = (open: string, marks: string) => marks[0] === open[0] && marks.length >= open.length;

/// Enter in a code fence; false leaves the key to the other Enters.
export function fenceEnter(view: EditorView): boolean {
  const { state } = view;
  if (state.readOnly || state.selection.ranges.length !== 1 || !state.selection.main.empty) return false;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const rest = FENCE_REST.exec(state.sliceDoc(head, line.to));
  const before = state.sliceDoc(line.from, head);
  const fence = enclosingFence(state, head);

  if (rest && (!fence || state.doc.lineAt(fence.from).number === line.number)) {
    // The opening line itself, the pair still on it: "```js" + cursor + "```".
    const prefix = containerPrefix(before);
    const open = OPENING.exec(before.slice(prefix.length));
    if (!open || open[1][0] !== rest[1][0] || (open[1][0] === '`' && open[2].includes('`'))) return false;
    const indent = continuationPrefix(prefix);
    const marks = closes(open[1], rest[1]) ? rest[1] : open[1];
    return put(view, { from: head, to: line.to, insert: `\n${indent}\n${indent}${marks}` }, head + 1 + indent.length);
  }
  if (!fence) return false;

  const opening = state.doc.lineAt(fence.from);
  const open = OPENING.exec(state.sliceDoc(fence.from, opening.to));
  if (!open) return false;
  const indent = continuationPrefix(opening.text.slice(0, fence.from - opening.from));
  const quoted = indent.includes('>');
  if (head - line.from < indent.length || (quoted && !before.startsWith(indent) && line.number !== opening.number)) return false;
  const closing = rest && closes(open[1], rest[1]) ? rest[1] : null;
  const code = before.slice(indent.length);
  const blank = /^\s*$/.test(code) && line.number !== opening.number;

  if (quoted || (indent !== '' && line.number === opening.number)) {
    // The new line keeps the containers and the code's own indentation.
    const codeIndent = line.number === opening.number ? '' : /^[ \t]*/.exec(code)![0];
    if (closing && blank) return put(view, { from: head, to: line.to, insert: `\n${indent}${closing}` }, head);
    const tail = closing ? `\n${indent}${closing}` : '';
    return put(view, { from: head, to: closing ? line.to : head, insert: `\n${indent}${codeIndent}${tail}` }, head + 1 + indent.length + codeIndent.length);
  }
  if (!closing) return false;
  const moved = state.update({ changes: { from: head, to: line.to, insert: `\n${indent}${closing}` }, selection: { anchor: head } });
  // At the start of the line the Enter only opens a line above the marks; after code it is the
  // language's own Enter (its indentation) on a line that no longer holds them.
  if (blank) return put(view, moved.changes, head);
  let enter: Transaction | null = null;
  insertNewlineAndIndent({ state: moved.state, dispatch: (tr) => (enter = tr) });
  if (!enter) return false;
  const tr = enter as Transaction;
  view.dispatch({ changes: moved.changes.compose(tr.changes), selection: tr.selection, userEvent: 'input', scrollIntoView: true });
  return true;
}

function put(view: EditorView, changes: ChangeSpec, anchor: number): boolean {
  view.dispatch({ changes, selection: { anchor }, userEvent: 'input', scrollIntoView: true });
  return true;
}
