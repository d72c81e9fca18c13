// Code places: the stretches of a note whose text is code or markup of another language, where
// Markdown constructs mean nothing. Live preview draws nothing there and typing aids type markers
// as they are. A fenced "---" is not a rule, a "[^1]" in inline code is not a footnote, and the
// brackets of a JSX attribute are not a link.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Text } from '@codemirror/state';
import type { SyntaxNode, Tree } from '@lezer/common';
import { treeSpans, type SpanWalk } from './tree-spans';

/// The syntax nodes whose whole text is a code place. A JSX block is not one (its content is
/// Markdown), only its tags are.
export const codePlaceNodes: ReadonlySet<string> = new Set([
  'FencedCode',
  'CodeBlock',
  'InlineCode',
  'CodeText',
  'HTMLBlock',
  'CommentBlock',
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

const LEADING_FRONTMATTER = /^---\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)(?:\r?\n|$)/;

/// Where the leading front matter ends by the looser test of typing features (the fence may also
/// close with "...", looked for within the first 20,000 characters), or -1 without one.
export function frontmatterEndWithin20k(doc: Text): number {
  const m = LEADING_FRONTMATTER.exec(doc.sliceString(0, 20_000));
  return m ? m[0].length : -1;
}

function codeAncestor(node: SyntaxNode | null): SyntaxNode | null {
  for (let n = node; n; n = n.parent) if (codePlaceNodes.has(n.name)) return n;
  return null;
}

/// Whether a position lies in a code place: the front matter, or the syntax node on either side
/// of the position (so the place just after a closing mark, and the first place of a block,
/// still count) or one of its ancestors is a code node.
export function inCodePlace(state: EditorState, pos: number): boolean {
  const fm = frontmatterSpan(state.doc);
  if (fm && pos >= fm.from && pos <= fm.to) return true;
  const tree = syntaxTree(state);
  return codeAncestor(tree.resolveInner(pos, -1)) !== null || codeAncestor(tree.resolveInner(pos, 1)) !== null;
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

/// `overlapsCodePlace` for many ranges within [from, to]: the code places there are found by one
/// walk (the same walk a single range makes, over the wider range), then each range is a lookup.
export function codePlaceOverlaps(state: EditorState, from: number, to: number): (from: number, to: number) => boolean {
  const fm = frontmatterSpan(state.doc);
  const tree = syntaxTree(state);
  const places: Span[] = [];
  tree.iterate({
    from,
    to,
    enter: (ref) => {
      if (!codePlaceNodes.has(ref.name)) return;
      places.push(codeSpan(ref.node));
      return false;
    },
  });
  return (a, b) => {
    const overlaps = (n: Span) => (a === b ? n.from < a && a < n.to : n.from < b && a < n.to);
    if (fm && overlaps(fm)) return true;
    if (b > tree.length) return true;
    return places.some(overlaps);
  };
}

// The code places that are blocks of whole lines, and the blocks that hold other blocks.
const blockNodes = new Set([...codePlaceNodes].filter((n) => !['InlineCode', 'CodeText', 'MDXTextExpression', 'MDXJsxTextComponent', 'MDXTagOpen', 'MDXTagClose'].includes(n)));
const containerNodes = new Set(['Document', 'MDXJsxBlock', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);
const codeBlockWalk: SpanWalk = { take: (t) => blockNodes.has(t.name), enter: (t) => containerNodes.has(t.name) };

// The code blocks of a tree as sorted [from, to] pairs, found by walking the block structure
// only: resolving each line from the top would walk every block once per line.
const codeBlocks = (tree: Tree) => treeSpans(tree, codeBlockWalk);

/// Whether a line starting at `lineStart` lies in a code block or the front matter: the line test
/// of scans over the whole document (boxes, fold headings), cheaper than resolving each line.
/// Only as far as the parser has got: later lines answer false until it reaches them.
export function lineInCodeBlock(state: EditorState, lineStart: number): boolean {
  const fm = frontmatterSpan(state.doc);
  if (fm && lineStart >= fm.from && lineStart <= fm.to) return true;
  const tree = syntaxTree(state);
  if (tree.length < lineStart) return false;
  const ranges = codeBlocks(tree);
  let lo = 0;
  let hi = ranges.length / 2 - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (ranges[2 * mid + 1] < lineStart) lo = mid + 1;
    else if (ranges[2 * mid] > lineStart) hi = mid - 1;
    else return true;
  }
  return false;
}

/// Whether the syntax node just right of a position, or an ancestor, has "code" in its name (any
/// case): the test of the inline constructs that never start inside code.
export function inCodeNamedNode(state: EditorState, pos: number): boolean {
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1); n; n = n.parent) if (/code/i.test(n.name)) return true;
  return false;
}
