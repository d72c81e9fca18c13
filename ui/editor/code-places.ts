// Code places: the stretches of a note whose text is code or markup of another language, where
// Markdown constructs mean nothing. Live preview draws nothing there and typing aids type markers
// as they are. A fenced "---" is not a rule, a "[^1]" in inline code is not a footnote, and the
// brackets of a JSX attribute are not a link.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Text } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';

/// The syntax nodes whose whole text is a code place. A JSX block is not one (its content is
/// Markdown), only its tags are.
export const codePlaceNodes: ReadonlySet<string> = new Set([
  'FencedCode',
  'CodeBlock',
  'InlineCode',
  'CodeText',
  'HTMLBlock',
  'MDXImport',
  'MDXExport',
  'MDXFlowExpression',
  'MDXTextExpression',
  'MDXJsxTextComponent',
  'MDXJsxSelfClosing',
  'MDXJsxUnclosed',
  'MDXTagOpen',
  'MDXTagClose',
]);

export type Span = { from: number; to: number };

const frontmatterByDoc = new WeakMap<Text, Span | null>();

/// The leading front matter, fences included: the note starts with a line "---" and a later line
/// starts with "---" (the rule the note's properties are read by).
export function frontmatterSpan(doc: Text): Span | null {
  let span = frontmatterByDoc.get(doc);
  if (span !== undefined) return span;
  span = null;
  if (doc.lines >= 2 && doc.line(1).text === '---') {
    for (let n = 2; n <= doc.lines; n++) {
      const line = doc.line(n);
      if (line.text.startsWith('---')) {
        span = { from: 0, to: line.to };
        break;
      }
    }
  }
  frontmatterByDoc.set(doc, span);
  return span;
}

function codeAncestor(node: SyntaxNode | null): SyntaxNode | null {
  for (let n = node; n; n = n.parent) if (codePlaceNodes.has(n.name)) return n;
  return null;
}

/// Whether a position lies in a code place: the front matter, or the syntax node at the position
/// (resolved leftwards, so the place just after a closing mark still counts) or one of its
/// ancestors is a code node.
export function inCodePlace(state: EditorState, pos: number): boolean {
  const fm = frontmatterSpan(state.doc);
  if (fm && pos >= fm.from && pos <= fm.to) return true;
  return codeAncestor(syntaxTree(state).resolveInner(pos, -1)) !== null;
}

/// What of a code node is code: inline code and fenced code without their opening and closing
/// marks, which belong to the construct (live preview hides an inline code's backticks); any
/// other code node whole.
function codeSpan(node: SyntaxNode): Span {
  if (node.name !== 'InlineCode' && node.name !== 'FencedCode') return { from: node.from, to: node.to };
  const first = node.firstChild;
  const last = node.lastChild;
  const from = first?.name === 'CodeMark' ? first.to : node.from;
  const to = last && last !== first && last.name === 'CodeMark' ? last.from : node.to;
  return { from, to: Math.max(from, to) };
}

/// Whether the range [from, to) shares any text with a code place (an empty range: whether it
/// lies strictly inside one). A live-preview decoration over such a range would change how code
/// is drawn, so it is not made. Text the parser has not reached yet counts as code until it has:
/// a fence further up may still turn it into code.
export function overlapsCodePlace(state: EditorState, from: number, to: number): boolean {
  const overlaps = (n: Span) => (from === to ? n.from < from && from < n.to : n.from < to && from < n.to);
  const fm = frontmatterSpan(state.doc);
  if (fm && overlaps(fm)) return true;
  const tree = syntaxTree(state);
  // The tree ends where the parser has got to.
  if (to > tree.length) return true;
  let found = false;
  // The walk enters every node that reaches the range, its ancestors included.
  tree.iterate({
    from,
    to,
    enter: (ref) => {
      if (found) return false;
      if (!codePlaceNodes.has(ref.name)) return;
      if (overlaps(codeSpan(ref.node))) found = true;
      return false;
    },
  });
  return found;
}
