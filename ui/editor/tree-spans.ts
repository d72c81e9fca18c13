// The spans of chosen syntax nodes over a whole tree, kept per block. The parser reuses the
// blocks an edit did not touch, and a subtree never changes, so after a keystroke only the few
// new blocks on the edit's path are walked.
//
// The parser regroups a container's blocks into new anonymous grouping nodes on every parse, so
// nothing is kept for those: a tree is read as the flat list of its blocks (its children with
// every grouping node opened), and each walk keeps its last answers with the list they came
// from. A new list shares a run of blocks at its start (same node, same place) and one at its end
// (same node, same distance from the end) with the last one; their spans are copied over, moved
// by the change of length, and only the blocks between are read, each from its own kept spans.

import { Tree, TreeBuffer, type NodeType } from '@lezer/common';

export type SpanWalk = {
  /// A node whose span is taken; its inside is not walked.
  take: (type: NodeType) => boolean;
  /// A node whose children are walked (anonymous grouping nodes always are, and are never taken).
  enter: (type: NodeType) => boolean;
  /// When given, each span carries the number this gives its node: the answer is made of
  /// [from, to, kind] triples instead of [from, to] pairs.
  kind?: (type: NodeType) => number;
};

type Block = Tree | TreeBuffer;

/// A tree's blocks: its children, every anonymous grouping node opened, with their starts.
type Blocks = { nodes: Block[]; starts: number[]; length: number };

/// A walk's answer over one tree, with where each block's spans end in it.
type Answer = { tree: Tree; blocks: Blocks; ends: Int32Array; spans: number[] };

type WalkState = {
  /// The spans of blocks and buffers, relative to their start.
  inner: WeakMap<Block, number[]>;
  /// The latest answers, the latest first.
  answers: Answer[];
  stride: number;
};

const KEPT_ANSWERS = 4;
const NONE: number[] = [];

const states = new WeakMap<SpanWalk, WalkState>();
const blockLists = new WeakMap<Tree, Blocks>();

function stateOf(walk: SpanWalk): WalkState {
  let state = states.get(walk);
  if (!state) states.set(walk, (state = { inner: new WeakMap(), answers: [], stride: walk.kind ? 3 : 2 }));
  return state;
}

function openInto(tree: Tree, at: number, nodes: Block[], starts: number[]) {
  const { children, positions } = tree;
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    if (child instanceof Tree && child.type.isAnonymous) openInto(child, at + positions[i], nodes, starts);
    else {
      nodes.push(child);
      starts.push(at + positions[i]);
    }
  }
}

// One list per tree, shared by every walk over it.
function blocksOf(tree: Tree): Blocks {
  let blocks = blockLists.get(tree);
  if (!blocks) {
    blocks = { nodes: [], starts: [], length: tree.length };
    openInto(tree, 0, blocks.nodes, blocks.starts);
    blockLists.set(tree, blocks);
  }
  return blocks;
}

// The taken spans of a buffer's nodes, relative to the buffer's start.
function bufferSpans(buffer: TreeBuffer, walk: SpanWalk): number[] {
  let out: number[] | null = null;
  const { buffer: data, set } = buffer;
  for (let i = 0; i < data.length; ) {
    const type = set.types[data[i]];
    if (walk.take(type)) {
      (out ??= []).push(data[i + 1], data[i + 2]);
      if (walk.kind) out.push(walk.kind(type));
      i = data[i + 3];
    } else if (walk.enter(type) || type.isAnonymous) i += 4;
    else i = data[i + 3];
  }
  return out ?? NONE;
}

// Appends `inner` from its index `from`, moved by `at`, to `out`.
function appendMoved(out: number[], inner: readonly number[], at: number, stride: number, from = 0) {
  if (stride === 2) for (let j = from; j < inner.length; j += 2) out.push(inner[j] + at, inner[j + 1] + at);
  else for (let j = from; j < inner.length; j += 3) out.push(inner[j] + at, inner[j + 1] + at, inner[j + 2]);
}

// Appends the taken spans of one block at `at` (a child of an entered node) to `out`.
function blockInto(block: Block, at: number, walk: SpanWalk, state: WalkState, out: number[]) {
  if (block instanceof TreeBuffer) {
    let inner = state.inner.get(block);
    if (!inner) state.inner.set(block, (inner = bufferSpans(block, walk)));
    appendMoved(out, inner, at, state.stride);
  } else if (walk.take(block.type)) {
    out.push(at, at + block.length);
    if (walk.kind) out.push(walk.kind(block.type));
  } else if (block.type.isAnonymous) childrenInto(block, at, walk, state, out);
  else if (walk.enter(block.type)) appendMoved(out, entered(block, walk, state), at, state.stride);
}

function childrenInto(tree: Tree, at: number, walk: SpanWalk, state: WalkState, out: number[]) {
  const { children, positions } = tree;
  for (let i = 0; i < children.length; i++) blockInto(children[i], at + positions[i], walk, state, out);
}

// The taken spans inside an entered named node, relative to its start, kept with the node.
function entered(tree: Tree, walk: SpanWalk, state: WalkState): number[] {
  let inner = state.inner.get(tree);
  if (!inner) {
    const out: number[] = [];
    childrenInto(tree, 0, walk, state, out);
    state.inner.set(tree, (inner = out.length ? out : NONE));
  }
  return inner;
}

// The answer over `blocks`, from the blocks it shares with `last` at its start and at its end.
function answer(tree: Tree, blocks: Blocks, last: Answer | null, walk: SpanWalk, state: WalkState): Answer {
  const { nodes, starts } = blocks;
  const n = nodes.length;
  const ends = new Int32Array(n);
  const spans: number[] = [];
  let head = 0;
  let tail = 0;
  if (last) {
    const old = last.blocks;
    const m = old.nodes.length;
    const shorter = Math.min(n, m);
    while (head < shorter && nodes[head] === old.nodes[head] && starts[head] === old.starts[head]) head++;
    const shift = blocks.length - old.length;
    while (
      tail < shorter - head &&
      nodes[n - 1 - tail] === old.nodes[m - 1 - tail] &&
      starts[n - 1 - tail] === old.starts[m - 1 - tail] + shift
    )
      tail++;
    const headEnd = head > 0 ? last.ends[head - 1] : 0;
    for (let j = 0; j < headEnd; j++) spans.push(last.spans[j]);
    ends.set(last.ends.subarray(0, head));
    for (let i = head; i < n - tail; i++) {
      blockInto(nodes[i], starts[i], walk, state, spans);
      ends[i] = spans.length;
    }
    if (tail > 0) {
      const tailStart = m - tail > 0 ? last.ends[m - tail - 1] : 0;
      const moved = spans.length - tailStart;
      appendMoved(spans, last.spans, shift, state.stride, tailStart);
      for (let k = 0; k < tail; k++) ends[n - tail + k] = last.ends[m - tail + k] + moved;
    }
  } else
    for (let i = 0; i < n; i++) {
      blockInto(nodes[i], starts[i], walk, state, spans);
      ends[i] = spans.length;
    }
  return { tree, blocks, ends, spans };
}

/// The [from, to] pairs (or [from, to, kind] triples, see `kind`), in document order, of the
/// nodes `walk` takes, found by entering the top node and every node `walk` enters. Mounted trees
/// of nested languages are not entered.
export function treeSpans(tree: Tree, walk: SpanWalk): readonly number[] {
  const state = stateOf(walk);
  const { answers } = state;
  for (let i = 0; i < answers.length; i++)
    if (answers[i].tree === tree) {
      const found = answers[i];
      if (i > 0) answers.unshift(...answers.splice(i, 1));
      return found.spans;
    }
  const blocks = blocksOf(tree);
  // The kept answer this tree most likely grew from: one whose first or last block it shares.
  const first = blocks.nodes[0];
  const lastNode = blocks.nodes[blocks.nodes.length - 1];
  let base: Answer | null = null;
  for (const a of answers) {
    const nodes = a.blocks.nodes;
    if (nodes.length > 0 && (nodes[0] === first || nodes[nodes.length - 1] === lastNode)) {
      base = a;
      break;
    }
  }
  const made = answer(tree, blocks, base, walk, state);
  answers.unshift(made);
  if (answers.length > KEPT_ANSWERS) answers.pop();
  return made.spans;
}
