// Where the live preview draws nothing and typing aids keep out: code, raw HTML, MDX syntax and
// the front matter. Everything there is shown and edited as the text it is.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Text } from '@codemirror/state';
import type { Tree } from '@lezer/common';

const CODE_NODES = new Set(['FencedCode', 'CodeBlock', 'InlineCode', 'CodeText', 'HTMLBlock', 'CommentBlock']);
// MDX support names its JSX and ESM nodes with this prefix.
const MDX_NODE = /^Mdx/;

const FRONTMATTER = /^---\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)(?:\r?\n|$)/;
const frontmatterEnds = new WeakMap<Text, number>();

/// The offset where a leading front-matter block ends (0 when there is none); only the first
/// 20,000 characters are looked at.
export function frontmatterEnd(doc: Text): number {
  let end = frontmatterEnds.get(doc);
  if (end === undefined) {
    const m = FRONTMATTER.exec(doc.sliceString(0, Math.min(doc.length, 20_000)));
    end = m ? m[0].length : 0;
    frontmatterEnds.set(doc, end);
  }
  return end;
}

/// True when `pos` lies in fenced or indented code, inline code, an HTML block, MDX JSX or ESM,
/// or the front matter.
export function inCodePlace(state: EditorState, pos: number): boolean {
  if (pos < frontmatterEnd(state.doc)) return true;
  const tree = syntaxTree(state);
  for (const side of [1, -1] as const) {
    for (let node: { name: string; parent: unknown } | null = tree.resolveInner(pos, side); node; node = node.parent as typeof node) {
      if (CODE_NODES.has(node.name) || MDX_NODE.test(node.name)) {
        // An inline node only counts from its inside, so a link right after `code` is not code.
        const n = node as unknown as { from: number; to: number };
        if (side === -1 && n.to === pos && (node.name === 'InlineCode' || node.name === 'CodeText')) break;
        return true;
      }
    }
  }
  return false;
}

const CODE_BLOCKS = new Set(['FencedCode', 'CodeBlock', 'HTMLBlock', 'CommentBlock']);
const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);
const blockRanges = new WeakMap<Tree, number[]>();

// The code, HTML and MDX blocks of a tree as sorted [from, to] pairs, found by walking the block
// structure only; resolving each line from the top would cost a walk over every block per line.
function codeBlocks(tree: Tree): number[] {
  let ranges = blockRanges.get(tree);
  if (ranges) return ranges;
  ranges = [];
  const cursor = tree.cursor();
  const walk = () => {
    if (!cursor.firstChild()) return;
    do {
      const name = cursor.name;
      if (CODE_BLOCKS.has(name) || MDX_NODE.test(name)) ranges!.push(cursor.from, cursor.to);
      else if (CONTAINERS.has(name)) walk();
    } while (cursor.nextSibling());
    cursor.parent();
  };
  walk();
  blockRanges.set(tree, ranges);
  return ranges;
}

/// True when a line starting at `lineStart` lies in a code, HTML or MDX block or in the front
/// matter: the line-level test of block scans over the whole document.
export function lineInCodeBlock(state: EditorState, lineStart: number): boolean {
  if (lineStart < frontmatterEnd(state.doc)) return true;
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
