// The highlight style of Markdown text: classes for headings, code, links, quotes, syntax marks
// and list marks (the stylesheet colours them), weights and styles for emphasis.

import { HighlightStyle, syntaxTree } from '@codemirror/language';
import { Facet, Prec, RangeSetBuilder, type EditorState, type Extension, type Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { getStyleTags, highlightTree, tags as t, type Highlighter } from '@lezer/highlight';
import type { Tree } from '@lezer/common';
import { DrawnFrom, replacedWithin, visibleWithin } from './paragraph-edit-view';
import { isWholeTree } from './tree-spans';

export const markdownHighlightStyle = HighlightStyle.define([
  { tag: [t.heading1, t.heading2, t.heading3, t.heading4, t.heading5, t.heading6], class: 'cm-hd' },
  { tag: t.strong, fontWeight: '700' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strikethrough, textDecoration: 'line-through', opacity: '0.75' },
  { tag: t.monospace, class: 'cm-inline-code' },
  { tag: t.link, class: 'cm-md-linktext' },
  { tag: t.url, class: 'cm-md-url' },
  { tag: t.quote, class: 'cm-quote-text' },
  { tag: [t.processingInstruction, t.meta, t.contentSeparator], class: 'cm-syntax' },
  { tag: t.list, class: 'cm-list-mark' },
]);

type Put = (from: number, to: number, cls: string) => void;
type Highlighters = readonly Highlighter[];

// The library's highlighter walks from the top of the tree for each visible range, passing every
// top-level block before it; folds split the viewport into many ranges, so in a long note that
// walk was most of a keystroke's work. A Markdown document's top node carries no style, so
// highlighting each top-level block on its own gives the same classes. A scoped highlighter
// is filtered at the top node and again at each nested language's top, so it takes the
// library's walk.
function highlightRange(tree: Tree, highlighters: Highlighters, from: number, to: number, put: Put) {
  if (tree.type.name !== 'Document' || getStyleTags(tree.topNode) !== null || highlighters.some((h) => h.scope)) {
    highlightTree(tree, highlighters, put, from, to);
    return;
  }
  for (let node = tree.topNode.childAfter(from); node && node.from < to; node = node.nextSibling) {
    const block = node.tree ?? node.toTree();
    const at = node.from;
    highlightTree(block, highlighters, (a, b, cls) => put(a + at, b + at, cls), Math.max(from, at) - at, Math.min(to, node.to) - at);
  }
}

class BlockwiseHighlighter {
  decorations: DecorationSet;
  decoratedTo: number;
  // Its tree is the one the classes were drawn from.
  drawnFrom: DrawnFrom;
  markCache: Record<string, Decoration> = Object.create(null);

  constructor(
    view: EditorView,
    readonly highlightersOf: (state: EditorState) => Highlighters,
  ) {
    this.drawnFrom = new DrawnFrom(view);
    this.decorations = this.build(view, highlightersOf(view.state));
    this.decoratedTo = view.viewport.to;
  }

  // As the library's: while the parse has not reached the viewport's end, the old classes move
  // with the text instead of going away. A block's classes come from its own nodes, so after an
  // edit inside one top-level block (a paragraph, a list, a quote, a fence) only that block is
  // highlighted again.
  update(u: ViewUpdate) {
    const tree = syntaxTree(u.state);
    const highlighters = this.highlightersOf(u.state);
    const styleChange = highlighters !== this.highlightersOf(u.startState);
    const { viewport } = u.view;
    const decoratedToMapped = u.changes.mapPos(this.decoratedTo, 1);
    const drawnTree = this.drawnFrom.tree;
    // Only between parses of the whole text: over a parse stopped for time, a block the parser
    // read again can hold nested trees (HTML, a fence's language) other than those drawn.
    const edited =
      !styleChange && tree.length >= viewport.to && tree !== drawnTree && isWholeTree(u.startState) && isWholeTree(u.state)
        ? this.drawnFrom.movedOverBlock(u)
        : null;
    if (tree.length < viewport.to && !styleChange && tree.type === drawnTree.type && decoratedToMapped >= viewport.to) {
      this.decorations = this.decorations.map(u.changes);
      this.decoratedTo = decoratedToMapped;
      if (u.docChanged) this.drawnFrom.carriedOver();
    } else if (edited) {
      const fresh: Range<Decoration>[] = [];
      const put: Put = (from, to, cls) => fresh.push(this.mark(cls).range(from, to));
      for (const { from, to } of visibleWithin(u.view, edited.from, edited.to)) highlightRange(tree, highlighters, from, to, put);
      this.decorations = replacedWithin(this.decorations, u, edited.from, edited.to, fresh);
      this.decoratedTo = viewport.to;
    } else if (tree !== drawnTree || u.viewportChanged || styleChange) {
      this.drawnFrom.drawn(u.view);
      this.decorations = this.build(u.view, highlighters);
      this.decoratedTo = viewport.to;
    }
  }

  mark(cls: string): Decoration {
    return this.markCache[cls] ?? (this.markCache[cls] = Decoration.mark({ class: cls }));
  }

  build(view: EditorView, highlighters: Highlighters): DecorationSet {
    const { tree } = this.drawnFrom;
    if (!tree.length) return Decoration.none;
    const builder = new RangeSetBuilder<Decoration>();
    const put: Put = (from, to, cls) => builder.add(from, to, this.mark(cls));
    for (const { from, to } of view.visibleRanges) highlightRange(tree, highlighters, from, to, put);
    return builder.finish();
  }
}

const markdownStyles: Highlighters = [markdownHighlightStyle];

export const markdownHighlighter = ViewPlugin.define((view) => new BlockwiseHighlighter(view, () => markdownStyles), {
  decorations: (v) => v.decorations,
});

// The style's own rules (weights, emphasis, strike) are mounted with it, as the library's
// highlighting extension does.
export const markdownHighlighting: Extension = [
  Prec.high(markdownHighlighter),
  markdownHighlightStyle.module ? EditorView.styleModule.of(markdownHighlightStyle.module) : [],
];

// The styles of code and of MDX tags: one highlighter draws them all, joined into one set of
// marks in the order they were installed, as the library's highlighting extension joins its own.
const joinedStyles = Facet.define<Highlighter>();

export const joinedHighlighter = ViewPlugin.define((view) => new BlockwiseHighlighter(view, (state) => state.facet(joinedStyles)), {
  decorations: (v) => v.decorations,
});
const joinedHighlighterAtHigh = Prec.high(joinedHighlighter);

/// The library's `syntaxHighlighting` for a style made for every theme, drawn by the block-wise
/// walk: the style joins the others installed this way.
export function syntaxHighlightingByBlocks(style: HighlightStyle): Extension {
  return [joinedHighlighterAtHigh, style.module ? EditorView.styleModule.of(style.module) : [], joinedStyles.of(style)];
}
