// The spans of chosen syntax nodes over a whole tree, kept per block. The parser reuses the
// blocks an edit did not touch, and a subtree never changes, so after a keystroke only the few
// new blocks on the edit's path are walked.
//
// The parser regroups a container's blocks into new anonymous grouping nodes on every parse, so
// nothing is kept for those: a tree is read as the flat list of its blocks (its children with
// every grouping node opened), and each walk keeps its last answers with the list they came
// from. A new list shares most of its blocks with the last one, in the same order; which runs of
// blocks it shares is found once for every walk, their spans are copied over, moved to their new
// place, and only the new blocks are read, each from its own kept spans.

import { Language, syntaxTree } from '@codemirror/language';
import type { ChangeDesc, EditorState, StateField, Text, Transaction } from '@codemirror/state';
import { NodeProp, Tree, TreeBuffer, type NodeType, type SyntaxNode, type TreeFragment } from '@lezer/common';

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

/// A tree's blocks: its children, every anonymous grouping node opened, with their starts, and
/// the runs it shares with the lists the walks answered over. Those are held weakly: each list
/// would otherwise keep the one before it, and so every tree since the note was opened.
type Blocks = { nodes: Block[]; starts: number[]; length: number; shared: WeakMap<Blocks, number[]> };

/// A walk's answer over one tree, with where each block's spans end in it.
type Answer = { tree: Tree; blocks: Blocks; ends: number[]; spans: number[] };

type WalkState = {
  /// The spans of blocks and buffers, relative to their start.
  inner: WeakMap<Block, number[]>;
  /// The latest answers, the latest first.
  answers: Answer[];
  stride: number;
};

const KEPT_ANSWERS = 4;
// How far past the last shared block a reused one is looked for: the old blocks an edit replaced.
const LOOKAHEAD = 32;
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
    blocks = { nodes: [], starts: [], length: tree.length, shared: new WeakMap() };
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

// Appends `inner` from its index `from` up to `to`, moved by `at`, to `out`.
function appendMoved(out: number[], inner: readonly number[], at: number, stride: number, from = 0, to = inner.length) {
  if (stride === 2) for (let j = from; j < to; j += 2) out.push(inner[j] + at, inner[j + 1] + at);
  else for (let j = from; j < to; j += 3) out.push(inner[j] + at, inner[j + 1] + at, inner[j + 2]);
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

// The runs of blocks `blocks` shares with `old`, as (start index, end index, old start index)
// triples: the same nodes in the same order, each run moved by one distance. After the run at the
// start, a block is looked for among the next old blocks, past those an edit replaced.
function sharedRuns(blocks: Blocks, old: Blocks): number[] {
  let runs = blocks.shared.get(old);
  if (!runs) {
    const { nodes, starts } = blocks;
    const { nodes: oldNodes, starts: oldStarts } = old;
    const n = nodes.length;
    const m = oldNodes.length;
    runs = [];
    let next = 0;
    for (let i = 0; i < n; i++) {
      const node = nodes[i];
      let found = -1;
      for (let k = next, stop = Math.min(m, next + LOOKAHEAD); k < stop; k++)
        if (oldNodes[k] === node) {
          found = k;
          break;
        }
      if (found < 0) continue;
      const r = runs.length;
      if (r > 0 && runs[r - 2] === i && found === runs[r - 1] + (i - runs[r - 3]) && starts[i] - oldStarts[found] === starts[i - 1] - oldStarts[found - 1])
        runs[r - 2] = i + 1;
      else runs.push(i, i + 1, found);
      next = found + 1;
    }
    blocks.shared.set(old, runs);
  }
  return runs;
}

// The answer over `blocks`, from `last` for the runs of blocks the two share; only the blocks
// between are read.
function answer(tree: Tree, blocks: Blocks, last: Answer | null, walk: SpanWalk, state: WalkState): Answer {
  const { nodes, starts } = blocks;
  const n = nodes.length;
  // Sized at once: a long note has thousands of blocks, and growing the list by pushes
  // allocates it several times over on every keystroke.
  const ends: number[] = new Array(n);
  const spans: number[] = [];
  let i = 0;
  if (last) {
    const runs = sharedRuns(blocks, last.blocks);
    const oldStarts = last.blocks.starts;
    const { spans: oldSpans, ends: oldEnds } = last;
    for (let r = 0; r < runs.length; r += 3) {
      const from = runs[r];
      const to = runs[r + 1];
      const old = runs[r + 2];
      for (; i < from; i++) {
        blockInto(nodes[i], starts[i], walk, state, spans);
        ends[i] = spans.length;
      }
      const spansFrom = old > 0 ? oldEnds[old - 1] : 0;
      const spansTo = oldEnds[old + (to - from) - 1];
      const offset = spans.length - spansFrom;
      appendMoved(spans, oldSpans, starts[from] - oldStarts[old], state.stride, spansFrom, spansTo);
      for (let k = old, j = from; j < to; k++, j++) ends[j] = oldEnds[k] + offset;
      i = to;
    }
  }
  for (; i < n; i++) {
    blockInto(nodes[i], starts[i], walk, state, spans);
    ends[i] = spans.length;
  }
  return { tree, blocks, ends, spans };
}

/// The paragraph an edit inside one paragraph changed: where it starts, and where it ended before
/// and ends after the edit.
export type EditedParagraph = { from: number; toBefore: number; to: number };

/// The one top-level block an edit changed, with its kind (the same before and after).
export type EditedBlock = EditedParagraph & { type: NodeType };

// Per tree, per tree before it: held weakly both ways, or each tree would keep the one before it.
const blockChanges = new WeakMap<Tree, WeakMap<Tree, EditedBlock | null>>();

/// Where `changes` took the tree `old` to `tree` by editing inside one top-level block, which
/// stays a block of its kind starting where it did, while every other top-level block stays one
/// of the same kind and length, moved by the edit (the very block, or one the parser read again
/// over the same text), that block; else null. Then a feature whose findings never lie in a block
/// of that kind, and depend only on their block's kind, extent and text, can move what it found
/// instead of looking again. Known once per pair of trees.
export function editedBlock(old: Tree, tree: Tree, changes: ChangeDesc): EditedBlock | null {
  let known = blockChanges.get(tree);
  if (!known) blockChanges.set(tree, (known = new WeakMap()));
  let answer = known.get(old);
  if (answer === undefined) known.set(old, (answer = editsOneBlock(old, tree, changes)));
  return answer;
}

/// `editedBlock` where the block is a paragraph.
export function editedParagraph(old: Tree, tree: Tree, changes: ChangeDesc): EditedParagraph | null {
  const block = editedBlock(old, tree, changes);
  return block && block.type.name === 'Paragraph' ? block : null;
}

/// Whether `tr` is such an edit for findings kept with the tree `kept`: only findings of the start
/// state's own tree can be moved.
export function keptOverParagraphEdit(kept: Tree, tr: Transaction): boolean {
  return keptParagraphEdit(kept, tr) !== null;
}

/// The paragraph `tr` edited, where `keptOverParagraphEdit` holds; else null.
export function keptParagraphEdit(kept: Tree, tr: Transaction): EditedParagraph | null {
  return kept === syntaxTree(tr.startState) ? editedParagraph(kept, syntaxTree(tr.state), tr.changes) : null;
}

/// The top-level block `tr` edited (see `editedBlock`) for findings kept with the tree `kept`.
export function keptBlockEdit(kept: Tree, tr: Transaction): EditedBlock | null {
  return kept === syntaxTree(tr.startState) ? editedBlock(kept, syntaxTree(tr.state), tr.changes) : null;
}

/// `keptBlockEdit` for findings drawn only in blocks whose text holds one of `marks`: the edited
/// block where it holds none of them before or after the edit, between trees parsed alike past
/// it (`parsedAlike`), so the findings only move; else null.
export function keptBlockEditWithout(kept: Tree, tr: Transaction, marks: readonly string[]): EditedBlock | null {
  const edited = keptBlockEdit(kept, tr);
  if (!edited || !parsedAlike(tr, edited.toBefore, edited.to)) return null;
  const before = tr.startState.sliceDoc(edited.from, edited.toBefore);
  const after = tr.state.sliceDoc(edited.from, edited.to);
  return marks.some((m) => before.includes(m) || after.includes(m)) ? null : edited;
}

function editsOneBlock(old: Tree, tree: Tree, changes: ChangeDesc): EditedBlock | null {
  if (changes.empty) return null;
  const delta = changes.newLength - changes.length;
  if (tree.length !== old.length + delta) return null;
  const a = blocksOf(old);
  const b = blocksOf(tree);
  const n = b.nodes.length;
  if (n === 0 || n !== a.nodes.length) return null;
  let fromA = -1;
  let toA = -1;
  changes.iterChangedRanges((from, to) => {
    if (fromA < 0) fromA = from;
    toA = to;
  });
  // The last block starting at or before the change.
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (a.starts[mid] <= fromA) lo = mid;
    else hi = mid - 1;
  }
  const k = lo;
  const [was, is] = [a.nodes[k], b.nodes[k]];
  if (!(was instanceof Tree) || !(is instanceof Tree) || was.type !== is.type || was.type.isAnonymous) return null;
  if (a.starts[k] > fromA || b.starts[k] !== a.starts[k] || toA > a.starts[k] + was.length || is.length !== was.length + delta) return null;
  for (let i = 0; i < n; i++) {
    if (i === k) continue;
    if (b.starts[i] !== a.starts[i] + (i > k ? delta : 0)) return null;
    const [x, y] = [a.nodes[i], b.nodes[i]];
    if (x === y) continue;
    if (!(x instanceof Tree) || !(y instanceof Tree) || x.type !== y.type || x.length !== y.length) return null;
  }
  return { from: a.starts[k], toBefore: a.starts[k] + was.length, to: b.starts[k] + is.length, type: is.type };
}

// The editor's parse state of a state: its tree, and the parse that made it, which the
// background parser goes on with in place. The library keeps how far that parse got to itself.
type ParseState = { tree: Tree; context: { tree: Tree; treeLen: number; fragments: readonly TreeFragment[] } };
const parseStates = (Language as unknown as { state: StateField<ParseState> }).state;

// Each tree with how far into its text it was read, noted while its parse was the state's own.
const treeReaches = new WeakMap<Tree, number>();

/// How far into its text the state's own tree is a parse of it: the text's length for a whole
/// parse, less where the parser stopped, for time or at its look-ahead past what is in view
/// (a tree that stopped holds no nodes much past that point: its length says nothing); null
/// where that is not known. The parser may have gone on in place since the state's tree was
/// taken, so the answer is read while the two are one, and kept with the tree.
export function parsedTo(state: EditorState): number | null {
  // The parse state is the library's own: read in another shape, nothing is known, and every
  // feature then builds anew as over any tree it cannot vouch for.
  const parse = parseStates ? state.field(parseStates, false) : undefined;
  if (!parse?.context || typeof parse.context.treeLen !== 'number' || !Array.isArray(parse.context.fragments)) return null;
  const { tree, context } = parse;
  if (context.tree !== tree) return treeReaches.get(tree) ?? null;
  // A nested language still loading leaves its part unread, the fragments cut there.
  const first = context.fragments[0];
  const reach = Math.min(context.treeLen, first && first.from === 0 ? first.to : 0);
  if (!treeReaches.has(tree)) treeReaches.set(tree, reach);
  return treeReaches.get(tree)!;
}

/// Whether the state's own tree is the parse of its whole text.
export function isWholeTree(state: EditorState): boolean {
  return parsedTo(state) === state.doc.length;
}

/// Whether the trees before and after `tr` were parsed to the same point, moved by the change,
/// with the text a feature reads around the change (up to `before` in the old text and `after`
/// in the new) wholly before it. Then what a feature found over the tree before, outside that
/// text, moved through the change, is what it finds over the tree after: neither holds what the
/// other has not read. `from`: how far the tree before was read, where the caller kept it.
///
/// A tree that stopped short of the end also holds the blocks its parse took whole from the
/// tree before it, some way past the stop: how many depends on where the parser resumed
/// reusing, not on the text. So short of the end, the change must also lie in one top-level
/// block and leave every other block as it was (`editedBlock`), those past the stop included.
export function parsedAlike(tr: Transaction, before: number, after: number, from = parsedTo(tr.startState)): boolean {
  const to = parsedTo(tr.state);
  if (from === null || to === null || before > from || after > to || tr.changes.mapPos(from, 1) !== to) return false;
  const whole = from === tr.startState.doc.length && to === tr.state.doc.length;
  return whole || editedBlock(syntaxTree(tr.startState), syntaxTree(tr.state), tr.changes) !== null;
}

/// The [from, to] pairs (or [from, to, kind] triples, see `kind`), in document order, of the
/// nodes `walk` takes, found by entering the top node and every node `walk` enters. Mounted trees
/// of nested languages are not entered.
export function treeSpans(tree: Tree, walk: SpanWalk): readonly number[] {
  return answerOf(tree, walk).spans;
}

/// What `treeSpans` answers for a walk that enters no named node, found without the kept spans
/// by a walk over every top-level node: the reference a kept build is checked against.
export function topLevelSpans(tree: Tree, walk: SpanWalk): number[] {
  const out: number[] = [];
  for (let n = tree.topNode.firstChild; n; n = n.nextSibling) {
    if (!walk.take(n.type)) continue;
    out.push(n.from, n.to);
    if (walk.kind) out.push(walk.kind(n.type));
  }
  return out;
}

function answerOf(tree: Tree, walk: SpanWalk): Answer {
  const state = stateOf(walk);
  const { answers } = state;
  for (let i = 0; i < answers.length; i++)
    if (answers[i].tree === tree) {
      const found = answers[i];
      if (i > 0) answers.unshift(...answers.splice(i, 1));
      return found;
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
  return made;
}

/// A finder of the nodes named `names` wherever they sit, component content included, in
/// document order. Outside components their spans are kept per block (see `treeSpans`); nodes of
/// those names are not looked into. With `admit`, a node whose span it refuses is left out
/// without being resolved (a cheap look at the text spares resolving every fence of a note).
export function namedNodeFinder(
  names: readonly string[],
  admit?: (doc: Text, from: number, to: number) => boolean,
): (tree: Tree, doc: Text) => SyntaxNode[] {
  const walk = namedWalk(names);
  const named = walk.named;
  return (tree, doc) => {
    const out: SyntaxNode[] = [];
    const spans = treeSpans(tree, walk);
    for (let i = 0; i < spans.length; i += 2) {
      if (admit && !admit(doc, spans[i], spans[i + 1])) continue;
      const node = nodeAt(tree, named, spans[i], spans[i + 1]);
      if (node) out.push(node);
    }
    let inComponents = false;
    for (const { at, mounted } of mountedContents(tree)) {
      const spans = contentSpans(mounted, walk);
      for (let i = 0; i < spans.length; i += 2) {
        const [from, to] = [at + spans[i], at + spans[i + 1]];
        if (admit && !admit(doc, from, to)) continue;
        const node = nodeAt(tree, named, from, to);
        if (!node) continue;
        out.push(node);
        inComponents = true;
      }
    }
    return inComponents ? out.sort((a, b) => a.from - b.from) : out;
  };
}

/// One node, with what `read` answered for it.
export type NodeReading<T> = { from: number; to: number; value: T };

/// Reads the nodes named `name`, found as `namedNodeFinder` finds them, through `read`, which
/// answers from the node alone: its text and subtree, never the text around it (null for no
/// answer). The answers are kept per block of the tree: a block the parser reused holds the
/// same nodes over the same text, so after a keystroke only the nodes of the blocks it read anew
/// are resolved and read. Those in a component's content are kept with the tree mounted there.
export function keptNodeReader<T>(
  name: string,
  read: (node: SyntaxNode, doc: Text) => T | null,
): (tree: Tree, doc: Text) => readonly NodeReading<T>[] {
  const walk = namedWalk([name]);
  const named = walk.named;
  // Per block: its readings, placed relative to its start; per tree mounted in a component's
  // content, those of its nodes, relative to the content's start.
  const kept = new WeakMap<Block, NodeReading<T>[]>();
  const keptInContent = new WeakMap<Tree, NodeReading<T>[]>();
  // Several features read the same nodes of the same state one after another.
  let last: { tree: Tree; doc: Text; out: NodeReading<T>[] } | null = null;
  return (tree, doc) => {
    if (last && last.tree === tree && last.doc === doc) return last.out;
    const out: NodeReading<T>[] = [];
    const { blocks, ends, spans } = answerOf(tree, walk);
    const { nodes, starts } = blocks;
    for (let i = 0, j = 0; i < nodes.length; j = ends[i], i++) {
      if (ends[i] === j) continue;
      const at = starts[i];
      let block = kept.get(nodes[i]);
      if (!block) {
        block = [];
        for (let k = j; k < ends[i]; k += 2) {
          const [from, to] = [spans[k], spans[k + 1]];
          const node = nodeAt(tree, named, from, to);
          const value = node ? read(node, doc) : null;
          if (value !== null) block.push({ from: from - at, to: to - at, value });
        }
        kept.set(nodes[i], block);
      }
      for (const r of block) out.push({ from: r.from + at, to: r.to + at, value: r.value });
    }
    let inComponents = false;
    for (const { at, mounted } of mountedContents(tree)) {
      let readings = keptInContent.get(mounted);
      if (!readings) {
        readings = [];
        const spans = contentSpans(mounted, walk);
        for (let k = 0; k < spans.length; k += 2) {
          const node = nodeAt(tree, named, at + spans[k], at + spans[k + 1]);
          const value = node ? read(node, doc) : null;
          if (value !== null) readings.push({ from: spans[k], to: spans[k + 1], value });
        }
        keptInContent.set(mounted, readings);
      }
      for (const r of readings) out.push({ from: r.from + at, to: r.to + at, value: r.value });
      inComponents ||= readings.length > 0;
    }
    if (inComponents) out.sort((a, b) => a.from - b.from);
    last = { tree, doc, out };
    return out;
  };
}

// One walk per set of names, so that the finders and readers of the same nodes share their kept
// spans: each walk copies its spans for every new tree.
type NamedWalk = SpanWalk & { named: ReadonlySet<string> };
const namedWalks = new Map<string, NamedWalk>();

function namedWalk(names: readonly string[]): NamedWalk {
  const key = names.join(',');
  let walk = namedWalks.get(key);
  if (!walk) {
    const named = new Set(names);
    walk = { take: (t) => named.has(t.name), enter: (t) => t.name !== 'MDXJsxContent', named };
    namedWalks.set(key, walk);
  }
  return walk;
}

// The node of one of `named` with exactly that span.
function nodeAt(tree: Tree, named: ReadonlySet<string>, from: number, to: number): SyntaxNode | null {
  let node: SyntaxNode | null = tree.resolveInner(from, 1);
  while (node && !(named.has(node.name) && node.from === from && node.to === to)) node = node.parent;
  return node;
}

// A component's content (MDX) holds its Markdown as a mounted tree, which the parser may mount
// anew, in place, in a block it reuses: what is found in a content is kept with the tree mounted
// there when it was found, and found again in another.
type Content = { at: number; content: Tree };
const contentLists = new WeakMap<Tree, Content[]>();

// The contents of a tree's components with their starts (a component block is always a top-level
// block, its content one of its children).
function componentContents(tree: Tree): Content[] {
  let list = contentLists.get(tree);
  if (!list) {
    list = [];
    const { nodes, starts } = blocksOf(tree);
    for (let i = 0; i < nodes.length; i++) {
      const block = nodes[i];
      if (block instanceof Tree && block.type.name === 'MDXJsxBlock') contentsInto(block, starts[i], list);
    }
    contentLists.set(tree, list);
  }
  return list;
}

// The content among a component block's children, which the parser may group in anonymous nodes;
// a mounted content is never packed in a buffer.
function contentsInto(tree: Tree, at: number, out: Content[]) {
  for (let j = 0; j < tree.children.length; j++) {
    const child = tree.children[j];
    if (!(child instanceof Tree)) continue;
    if (child.type.name === 'MDXJsxContent') out.push({ at: at + tree.positions[j], content: child });
    else if (child.type.isAnonymous) contentsInto(child, at + tree.positions[j], out);
  }
}

/// The trees mounted now in the contents of `tree`'s components, with where each content starts,
/// in document order. The mounts are read at each call: a parse may mount another tree in a
/// content of a block it reuses.
export function mountedContents(tree: Tree): { at: number; to: number; mounted: Tree }[] {
  const out: { at: number; to: number; mounted: Tree }[] = [];
  for (const { at, content } of componentContents(tree)) {
    const mounted = content.prop(NodeProp.mounted)?.tree;
    if (mounted) out.push({ at, to: at + content.length, mounted });
  }
  return out;
}

// Per mounted tree and walk: the spans of the walk's nodes in it, nested contents included,
// relative to its start; a node of those names is not looked into.
const mountSpans = new WeakMap<Tree, Map<SpanWalk, number[]>>();

function contentSpans(mounted: Tree, walk: NamedWalk): number[] {
  const { named } = walk;
  let byWalk = mountSpans.get(mounted);
  if (!byWalk) mountSpans.set(mounted, (byWalk = new Map()));
  let spans = byWalk.get(walk);
  if (!spans) {
    const out: number[] = [];
    mounted.iterate({
      enter(ref) {
        if (!named.has(ref.name)) return;
        out.push(ref.from, ref.to);
        return false;
      },
    });
    byWalk.set(walk, (spans = out.length ? out : NONE));
  }
  return spans;
}
