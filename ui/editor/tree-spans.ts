// The spans of chosen syntax nodes over a whole tree, kept per subtree. The parser reuses the
// subtrees an edit did not touch, and a subtree never changes, so after a keystroke only the
// few new subtrees on the edit's path are walked: a whole-document scan costs about what the
// edit changed instead of the note's length.

import { Tree, TreeBuffer, type NodeType } from '@lezer/common';

export type SpanWalk = {
  /// A node whose span is taken; its inside is not walked.
  take: (type: NodeType) => boolean;
  /// A node whose children are walked (anonymous grouping nodes always are).
  enter: (type: NodeType) => boolean;
};

const caches = new WeakMap<SpanWalk, WeakMap<Tree | TreeBuffer, number[]>>();

function cacheOf(walk: SpanWalk) {
  let cache = caches.get(walk);
  if (!cache) caches.set(walk, (cache = new WeakMap()));
  return cache;
}

// The taken spans of a buffer's nodes, as [from, to] pairs relative to the buffer's start.
function bufferSpans(buffer: TreeBuffer, walk: SpanWalk): number[] {
  const out: number[] = [];
  const { buffer: data, set } = buffer;
  for (let i = 0; i < data.length; ) {
    const type = set.types[data[i]];
    if (walk.take(type)) {
      out.push(data[i + 1], data[i + 2]);
      i = data[i + 3];
    } else if (walk.enter(type) || type.isAnonymous) i += 4;
    else i = data[i + 3];
  }
  return out;
}

// The taken spans among a tree's children (the tree itself is entered), relative to its start.
function childSpans(tree: Tree, walk: SpanWalk, cache: WeakMap<Tree | TreeBuffer, number[]>): number[] {
  const known = cache.get(tree);
  if (known) return known;
  const out: number[] = [];
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i];
    const at = tree.positions[i];
    let inner: number[] | null = null;
    if (child instanceof TreeBuffer) {
      inner = cache.get(child) ?? null;
      if (!inner) cache.set(child, (inner = bufferSpans(child, walk)));
    } else if (walk.take(child.type)) out.push(at, at + child.length);
    else if (child.type.isAnonymous || walk.enter(child.type)) inner = childSpans(child, walk, cache);
    if (inner) for (let j = 0; j < inner.length; j++) out.push(inner[j] + at);
  }
  cache.set(tree, out);
  return out;
}

/// The [from, to] pairs, in document order, of the nodes `walk` takes, found by entering the
/// top node and every node `walk` enters. Mounted trees of nested languages are not entered.
export function treeSpans(tree: Tree, walk: SpanWalk): readonly number[] {
  return childSpans(tree, walk, cacheOf(walk));
}
