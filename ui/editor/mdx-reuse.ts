// How the MDX parse of an edited note reuses the previous tree.
//
// Holes: a block that ends before its line does (its line's rest skipped) is never reused.
//
// Reach: an MDX block is read with a look ahead past its own end (an opening tag whose closing
// tag is not found within the window, a brace left open), while the Markdown parser reuses a
// block of the previous tree whenever the edit lies some lines past its end. Each block
// that read past its end keeps how far it read, and before a parse the fragments of the
// previous tree are cut around every block whose reading reached an edit, so that block alone
// is read again.
//
// Stops go to the block reading alone, as in every note (see `stoppingAtBlocks`).

import { NodeProp, Tree, TreeFragment, type TreeBuffer } from '@lezer/common';
import type { BlockContext, Element, MarkdownParser } from '@lezer/markdown';
import { stoppingAtBlocks } from './block-stops';

// Node → how far past its start the parse that made it read; Infinity for a block that is never
// reused (see `noteTail`).
const reaches = new WeakMap<object, number>();

// The block being filled, as the Markdown parser keeps it.
type Filling = { children: (Tree | TreeBuffer)[]; hashProp: [NodeProp<unknown>, unknown][] };
const filling = (cx: BlockContext) => (cx as unknown as { block: Filling }).block;

/// Adds a block element, and notes that its parse read the text up to `seen`. The block's tree
/// carries the hash of the context it was read in, as the parser's own blocks do: the parser
/// resumes reusing the previous tree only at a block with that hash, so without it every
/// component after an edit would be read again, its content's nested parse too.
export function addBlock(cx: BlockContext, elt: Element, seen = elt.to) {
  cx.addElement(elt);
  const block = filling(cx);
  const last = block.children.length - 1;
  const tree = block.children[last] as Tree;
  const hashed = new Tree(tree.type, tree.children, tree.positions, tree.length, block.hashProp);
  block.children[last] = hashed;
  if (seen > elt.to) reaches.set(hashed, seen - elt.from);
}

/// Notes that the block just added ends before the end of its last line, whose rest it skipped.
/// The Markdown parser takes a reused block to end with its line and would read that rest as a
/// line of its own, so such a block is read again by every parse.
export function noteTail(cx: BlockContext) {
  const block = filling(cx);
  reaches.set(block.children[block.children.length - 1], Infinity);
}

// Whether a group of blocks holds a block with a reach, kept per group: the groups of one tree
// are mostly those of the tree before it, so a parse looks only into the groups that are new.
// Each tree's groups are looked into as the parse hands it over (`noteGroups`), not at the next
// edit: after a note is opened every group is new, and walking them all would fall on the
// first key, which then runs out of its time budget.
const groupsWithReach = new WeakMap<Tree, boolean>();

// Every group under a group is looked into, not only those up to its first reach: the cut goes
// into a group that holds one and asks the same of each group in it.
function holdsReach(group: Tree): boolean {
  let holds = groupsWithReach.get(group);
  if (holds === undefined) {
    holds = false;
    for (const c of group.children) if (reaches.has(c) || (c instanceof Tree && c.type.isAnonymous && holdsReach(c))) holds = true;
    groupsWithReach.set(group, holds);
  }
  return holds;
}

function noteGroups(tree: Tree) {
  for (const child of tree.children) if (child instanceof Tree && child.type.isAnonymous) holdsReach(child);
}

// The blocks of `tree` starting in [lo, hi) that must be read again: those read past `hi` when
// `open` (an edit follows), and those never reused (tree positions).
function unreusable(tree: Tree, base: number, lo: number, hi: number, open: boolean, out: { from: number; to: number }[]) {
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i];
    const from = base + tree.positions[i];
    if (from >= hi) return;
    const to = from + child.length;
    if (to <= lo) continue;
    const reach = reaches.get(child);
    if (reach !== undefined) {
      if (from >= lo && (reach === Infinity || (open && from + reach > hi))) out.push({ from, to });
    } else if (child instanceof Tree && child.type.isAnonymous && holdsReach(child)) unreusable(child, from, lo, hi, open, out);
  }
}

/// The fragments with a hole over each block that must be read again.
function cutAtReaches(fragments: readonly TreeFragment[]): readonly TreeFragment[] {
  let out: TreeFragment[] | null = null;
  for (let i = 0; i < fragments.length; i++) {
    const f = fragments[i];
    const holes: { from: number; to: number }[] = [];
    unreusable(f.tree, 0, f.from + f.offset, f.to + f.offset, f.openEnd, holes);
    if (!holes.length) {
      out?.push(f);
      continue;
    }
    out ??= fragments.slice(0, i);
    let from = f.from;
    let openStart = f.openStart;
    for (const hole of holes) {
      const holeFrom = hole.from - f.offset;
      if (holeFrom > from) out.push(new TreeFragment(from, holeFrom, f.tree, f.offset, openStart, true));
      from = Math.max(from, hole.to - f.offset);
      openStart = true;
    }
    if (from < f.to) out.push(new TreeFragment(from, f.to, f.tree, f.offset, openStart, f.openEnd));
  }
  return out ?? fragments;
}

/// Makes `parser`'s parses cut the previous tree's fragments at blocks that read into an edit,
/// and stop as `stoppingAtBlocks` says.
export function reusingSafely(parser: MarkdownParser): MarkdownParser {
  return stoppingAtBlocks(parser, cutAtReaches, noteGroups);
}
