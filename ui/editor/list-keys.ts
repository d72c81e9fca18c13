// Enter and Tab in lists and quotes: Enter on an empty item or quote line ends it, Enter inside an
// item splits it cleanly, Tab and Shift-Tab move an item one level, renumbering on the way in.
// Nothing here acts inside code, where the same characters are just text.

import { EditorSelection, countColumn, type EditorState, type Transaction } from '@codemirror/state';
import { getIndentUnit, indentUnit, syntaxTree } from '@codemirror/language';
import type { SyntaxNode } from '@lezer/common';
import { insertNewlineContinueMarkup } from '@codemirror/lang-markdown';
import type { EditorView } from '@codemirror/view';
import { inCodePlace } from './code-places';

const ITEM_PREFIX = /^(\s*(?:[-*+]|\d+[.)])(?: \[[ xX]\])? )/;
const EMPTY_ITEM = /^([-*+]|\d+[.)])( \[[ xX]\])? $/;
const EMPTY_QUOTE = /^>\s?$/;
const ITEM_MARKER = /^(\s*)([-*+]|(\d+)([.)]))( |$)/;

function inListItem(state: EditorState, pos: number): boolean {
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent) if (n.name === 'ListItem') return true;
  return false;
}

/// Enter in a list or quote; false leaves the key to the Markdown keymap and the default Enter.
export function listEnter(view: EditorView): boolean {
  const { state } = view;
  if (state.selection.ranges.length !== 1 || !state.selection.main.empty) return false;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  if (inCodePlace(state, line.from)) return false;
  const atEnd = head === line.to;
  const prefix = ITEM_PREFIX.exec(line.text);
  if (!atEnd && !prefix) return false;
  if (atEnd && EMPTY_ITEM.test(line.text)) {
    // Text typed right under an item joins it on the built page (a lazy continuation line), so
    // leaving a list leaves a blank line before what comes next.
    const gap = line.number > 1 && inListItem(state, state.doc.line(line.number - 1).to) ? '\n' : '';
    view.dispatch({
      changes: { from: line.from, to: line.to, insert: gap },
      selection: { anchor: line.from + gap.length },
      userEvent: 'input',
      scrollIntoView: true,
    });
    return true;
  }
  if (atEnd && EMPTY_QUOTE.test(line.text)) {
    view.dispatch({
      changes: { from: line.from, to: line.to, insert: '\n' },
      selection: { anchor: line.from + 1 },
      userEvent: 'input',
      scrollIntoView: true,
    });
    return true;
  }
  if (prefix && head - line.from >= prefix[1].length && /^\s/.test(state.sliceDoc(head, line.to))) {
    let continued: Transaction | null = null;
    if (!insertNewlineContinueMarkup({ state, dispatch: (tr) => (continued = tr) }) || !continued) return false;
    const tr = continued as Transaction;
    const next = tr.state;
    const newLine = next.doc.lineAt(next.selection.main.head);
    const newPrefix = ITEM_PREFIX.exec(newLine.text);
    const from = newLine.from + (newPrefix ? newPrefix[1].length : next.selection.main.head - newLine.from);
    const spaces = /^\s*/.exec(next.sliceDoc(from, newLine.to))![0].length;
    const trim = next.changes({ from, to: from + spaces });
    view.dispatch({
      changes: tr.changes.compose(trim),
      selection: EditorSelection.cursor(trim.mapPos(from)),
      userEvent: 'input',
      scrollIntoView: true,
    });
    return true;
  }
  return false;
}

/// Tab (indent) and Shift-Tab (dedent) on a list item line.
export function listIndent(indent: boolean) {
  return (view: EditorView): boolean => {
    const { state } = view;
    if (state.selection.ranges.length > 1) return false;
    const { anchor, head } = state.selection.main;
    const line = state.doc.lineAt(head);
    if (state.doc.lineAt(anchor).number !== line.number || inCodePlace(state, line.from)) return false;
    const m = ITEM_MARKER.exec(line.text);
    if (!m) return false;
    const tabSize = state.tabSize;
    const width = (s: string) => countColumn(s, tabSize);
    if (!indent) {
      const ws = m[1];
      if (ws === '') return true;
      let remove = 1;
      if (!ws.endsWith('\t')) {
        const unit = getIndentUnit(state) || 2;
        const trailing = /[ ]*$/.exec(ws)![0].length;
        remove = Math.max(1, Math.min(trailing, unit));
      }
      const at = line.from + ws.length - remove;
      view.dispatch({
        changes: { from: at, to: at + remove },
        selection: { anchor: Math.max(line.from, head - remove) },
        userEvent: 'delete.dedent',
      });
      return true;
    }
    let above = line.number - 1;
    while (above >= 1 && state.doc.line(above).text.trim() === '') above--;
    const p = above >= 1 ? ITEM_MARKER.exec(state.doc.line(above).text) : null;
    if (!p || width(m[1]) > width(p[1])) return true;
    const newIndent = m[1] + state.facet(indentUnit);
    let marker = m[2];
    if (m[3] !== undefined) {
      const number = p[3] !== undefined && width(p[1]) === width(newIndent) ? Number(p[3]) + 1 : 1;
      marker = `${number}${m[4]}`;
    }
    const oldLength = m[1].length + m[2].length;
    const insert = newIndent + marker;
    const delta = insert.length - oldLength;
    view.dispatch({
      changes: { from: line.from, to: line.from + oldLength, insert },
      selection: { anchor: Math.max(line.from + insert.length, head + delta) },
      userEvent: 'input.indent',
    });
    return true;
  };
}
