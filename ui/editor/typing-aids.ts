// Small rules that make typing Markdown quicker: brackets, quotes and emphasis marks pair; in
// code those marks are typed as they are; "=", "~", "$" and "%" over a selection wrap it; and
// Mod-b / Mod-i toggle strong or plain emphasis; Enter before a paired fence's closing marks
// leaves them on a line of their own, and lines entered in a fence before its language arrived take
// its indentation when it does. The toggle keys sit at high precedence so that
// the editor library's own Mod-i ("select parent syntax") never gets the key: it would select the
// paragraph and the next typed letter would replace it.

import { closeBrackets, closeBracketsKeymap } from '@codemirror/autocomplete';
import { syntaxTree } from '@codemirror/language';
import { markdownLanguage } from '@codemirror/lang-markdown';
import { EditorSelection, Prec, type EditorState, type Extension, type SelectionRange } from '@codemirror/state';
import { EditorView, keymap, type Command } from '@codemirror/view';
import { fenceEnter } from './fence-enter';
import { fenceIndentOnArrival } from './fence-indent';

/// The pairs the bracket-closing extension inserts in notes, "```" included.
export const pairedCharacters = ['(', '[', '{', "'", '"', '*', '_', '`', '```'];
export const wrappingCharacters = new Set(['=', '~', '$', '%']);

const CODE_NODES = new Set(['InlineCode', 'FencedCode', 'CodeBlock', 'CodeText', 'HTMLBlock']);

function inCode(state: EditorState, pos: number, inlineCounts: boolean): boolean {
  for (let n: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent)
    if (CODE_NODES.has(n.name) && (inlineCounts || n.name !== 'InlineCode')) return true;
  return false;
}

const literalMarkers = EditorView.inputHandler.of((view, _from, _to, text) => {
  if (text !== '*' && text !== '_' && text !== '`') return false;
  const { state } = view;
  if (view.composing || state.readOnly) return false;
  const ranges = state.selection.ranges;
  if (!ranges.every((r) => r.empty && inCode(state, r.head, text !== '`'))) return false;
  view.dispatch(state.update(state.replaceSelection(text), { scrollIntoView: true, userEvent: 'input.type' }));
  return true;
});

const wrapOnType = EditorView.inputHandler.of((view, from, to, text) => {
  if (!wrappingCharacters.has(text)) return false;
  const { state } = view;
  if (view.composing || state.readOnly) return false;
  const main = state.selection.main;
  if (from !== main.from || to !== main.to) return false;
  if (state.selection.ranges.some((r) => r.empty)) return false;
  const L = text.length;
  const spec = state.changeByRange((r) => ({
    changes: [
      { from: r.from, insert: text },
      { from: r.to, insert: text },
    ],
    range: EditorSelection.range(r.anchor + L, r.head + L),
  }));
  view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'input.type' }));
  return true;
});

function enclosing(state: EditorState, from: number, to: number, name: string) {
  const tree = syntaxTree(state);
  for (const side of [1, -1] as const) {
    for (let n: ReturnType<typeof tree.resolveInner> | null = tree.resolveInner(from, side); n; n = n.parent)
      if (n.name === name && n.from <= from && n.to >= to) return n;
  }
  return null;
}

/// Toggles a wrapping mark (strong `**`, emphasis `*`) on every selection range: inside a marked
/// node the marks go; on an empty cursor the word around it is wrapped; a selection is wrapped
/// without its surrounding white space.
export function toggleMark(name: string, marker: string): Command {
  const L = marker.length;
  return (view) => {
    const { state } = view;
    // Consumed even so: the key must not reach the library's parent-syntax selection.
    if (state.readOnly) return true;
    const spec = state.changeByRange((r: SelectionRange) => {
      let from = r.from;
      let to = r.to;
      const text = state.sliceDoc(from, to);
      from += text.length - text.trimStart().length;
      to -= text.length - text.trimEnd().length;
      if (to < from) to = from;
      const node = enclosing(state, from, to, name);
      if (node) {
        const clamp = (p: number) => Math.min(Math.max(p - L, node.from), node.to - 2 * L);
        return {
          changes: [
            { from: node.from, to: node.from + L },
            { from: node.to - L, to: node.to },
          ],
          range: EditorSelection.range(clamp(r.anchor), clamp(r.head)),
        };
      }
      if (from === to) {
        const word = state.wordAt(from);
        if (word)
          return {
            changes: [
              { from: word.from, insert: marker },
              { from: word.to, insert: marker },
            ],
            range: EditorSelection.cursor(from + L),
          };
        return { changes: { from, insert: marker + marker }, range: EditorSelection.cursor(from + L) };
      }
      const forward = r.head >= r.anchor;
      const a = from + L;
      const b = to + L;
      return {
        changes: [
          { from, insert: marker },
          { from: to, insert: marker },
        ],
        range: forward ? EditorSelection.range(a, b) : EditorSelection.range(b, a),
      };
    });
    view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'input.type' }));
    return true;
  };
}

export const toggleStrong = toggleMark('StrongEmphasis', '**');
export const toggleEmphasis = toggleMark('Emphasis', '*');

/// The typing aids of a note's editor.
export function typingAids(): Extension {
  return [
    markdownLanguage.data.of({ closeBrackets: { brackets: pairedCharacters } }),
    Prec.high(literalMarkers),
    wrapOnType,
    closeBrackets(),
    keymap.of(closeBracketsKeymap),
    Prec.high(
      keymap.of([
        { key: 'Mod-b', run: toggleStrong },
        { key: 'Mod-i', run: toggleEmphasis },
        { key: 'Enter', run: fenceEnter },
      ]),
    ),
    fenceIndentOnArrival,
  ];
}
