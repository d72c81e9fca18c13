// Live preview's base: the syntax marks of headings, emphasis, strikethrough, inline code, links,
// images and quotes are hidden while no selection touches their construct. Only marks and
// addresses go; link text, alt text, titles and reference labels stay. The document keeps every
// mark, so copy, undo, search and saving see the source.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { isFeatureOn, type SiteDialect } from '../core/dialect/features';
import { is_embed_target } from './link-readers';
import { imageBlocks, inImageBlock, pickedImage } from './picked-image';
import { notePointerSelection, selectionInside, selectionTouchesByPointerRule } from './touch';
import { DrawnFrom, replacedWithin, visibleWithin } from './paragraph-edit-view';
import { codePlaceOverlaps, frontmatterSpan } from './code-places';

const hidden = Decoration.replace({});
const CALLOUT_HEAD = /^>\s*\[![a-zA-Z0-9-]+\]/;

function linkAncestor(node: SyntaxNode): SyntaxNode | null {
  for (let p = node.parent; p; p = p.parent) if (p.name === 'Link' || p.name === 'Image') return p;
  return null;
}

type Ctx = { state: EditorState; dialect: SiteDialect | null; out: Range<Decoration>[] };

const touched = (c: Ctx, from: number, to: number) => selectionTouchesByPointerRule(c.state.selection, from, to);

function hideWithSpace(c: Ctx, from: number, to: number) {
  const next = c.state.sliceDoc(to, to + 1);
  c.out.push(hidden.range(from, next === ' ' ? to + 1 : to));
}

// Whether a link or image keeps its marks although nothing touches it (or despite a touch).
function linkStaysVisible(c: Ctx, link: SyntaxNode): boolean {
  const { state } = c;
  const isImage = link.name === 'Image';
  if (isImage && inImageBlock(state.facet(imageBlocks), link.from)) return true;
  if (touched(c, link.from, link.to)) {
    const pick = state.field(pickedImage, false);
    if (!(isImage && pick && pick.from === link.from)) return true;
  }
  const text = state.sliceDoc(link.from, link.to);
  if (link.name === 'Link') {
    const line = state.doc.lineAt(link.from);
    const head = CALLOUT_HEAD.exec(line.text);
    if (head && line.from + head[0].length === link.to) return true;
    // Footnote references and the labels of link directives are drawn whole by the inline
    // extras; hiding their brackets here would split those pieces.
    if (text.startsWith('[^') || state.sliceDoc(link.from - 5, link.from) === ':link') return true;
  }
  const before = state.sliceDoc(Math.max(0, link.from - 2), link.from);
  const doubleBracket =
    text.startsWith('[[') || text.startsWith('![[') || (before.endsWith('[') && state.sliceDoc(link.to, link.to + 1) === ']');
  if (doubleBracket) {
    const embed = text.startsWith('![[') || before === '![';
    return !isFeatureOn(embed ? 'embeds' : 'wikilinks', c.dialect);
  }
  if (isImage && !isFeatureOn('embeds', c.dialect)) {
    const url = link.getChild('URL');
    if (url && is_embed_target(state.sliceDoc(url.from, url.to))) return true;
  }
  return false;
}

/// Keeps the ranges that share no text with a code place; `ends` says where each visible
/// range's ranges end in the list.
export type CodeFilter = (state: EditorState, ranges: Range<Decoration>[], ends: readonly number[]) => Range<Decoration>[];

/// The hidden marks of the visible ranges, filtered by `outside` (the plugin's own filter unless
/// a test brings another).
export function collectHiddenMarks(view: EditorView, dialect: SiteDialect | null, outside: CodeFilter = outsideCode): DecorationSet {
  return Decoration.set(hiddenMarks(view, dialect, outside, view.visibleRanges));
}

// The hidden marks of `ranges`, in order.
function hiddenMarks(view: EditorView, dialect: SiteDialect | null, outside: CodeFilter, ranges: readonly { from: number; to: number }[]): Range<Decoration>[] {
  const c: Ctx = { state: view.state, dialect, out: [] };
  const { doc } = c.state;
  const tree = syntaxTree(c.state);
  // One answer per link for all of its marks.
  const linkAnswers = new Map<number, boolean>();
  // Where each visible range's ranges end in the list.
  const ends: number[] = [];
  for (const { from, to } of ranges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        const name = ref.name;
        if (name === 'HeaderMark') {
          const parent = ref.node.parent;
          if (!parent || !parent.name.startsWith('ATXHeading')) return;
          const line = doc.lineAt(ref.from);
          if (!touched(c, line.from, line.to)) hideWithSpace(c, ref.from, ref.to);
        } else if (name === 'QuoteMark') {
          const line = doc.lineAt(ref.from);
          if (!touched(c, line.from, line.to)) hideWithSpace(c, ref.from, ref.to);
        } else if (name === 'EmphasisMark' || name === 'StrikethroughMark' || name === 'CodeMark') {
          const parent = ref.node.parent;
          if (!parent) return;
          if (name === 'CodeMark' && parent.name !== 'InlineCode') return;
          if (!touched(c, parent.from, parent.to)) c.out.push(hidden.range(ref.from, ref.to));
        } else if (name === 'LinkMark' || name === 'URL') {
          const link = linkAncestor(ref.node);
          if (!link) return;
          let visible = linkAnswers.get(link.from);
          if (visible === undefined) linkAnswers.set(link.from, (visible = linkStaysVisible(c, link)));
          if (!visible) c.out.push(hidden.range(ref.from, ref.to));
        }
      },
    });
    ends.push(c.out.length);
  }
  return sortedRanges(outside(c.state, c.out, ends));
}

// The ranges that share no text with a code place. The ranges of one visible range are checked
// by one walk over the stretch they span (a walk per range was most of a long viewport's cost);
// the folded text between visible ranges is never walked. A walk finds every code place that
// reaches a range inside its stretch, so the answer is the same for any stretch that holds it.
function outsideCode(state: EditorState, ranges: Range<Decoration>[], ends: readonly number[]): Range<Decoration>[] {
  const kept: Range<Decoration>[] = [];
  let i = 0;
  for (const j of ends) {
    if (i === j) continue;
    let low = ranges[i].from;
    let high = ranges[i].to;
    for (let k = i + 1; k < j; k++) {
      low = Math.min(low, ranges[k].from);
      high = Math.max(high, ranges[k].to);
    }
    const inCode = codePlaceOverlaps(state, low, high);
    for (; i < j; i++) if (!inCode(ranges[i].from, ranges[i].to)) kept.push(ranges[i]);
  }
  return kept;
}

/// Sorted by start then end; empty ranges and ranges starting inside the previous one dropped.
export function sortedSet(ranges: Range<Decoration>[]): DecorationSet {
  return Decoration.set(sortedRanges(ranges));
}

function sortedRanges(ranges: Range<Decoration>[]): Range<Decoration>[] {
  ranges.sort((a, b) => a.from - b.from || a.to - b.to);
  const kept: Range<Decoration>[] = [];
  let end = -1;
  for (const r of ranges) {
    if (r.from === r.to && !r.value.spec.widget) continue;
    if (r.from < end) continue;
    kept.push(r);
    end = r.to;
  }
  return kept;
}

// Whether every selection range lies in the block from `from` to `to`, where it touches no unit
// of mark hiding outside the block: strictly inside it, or on an edge of the block that is also
// an edge of its line's text (a key typed at a paragraph's end), since the units of the blocks
// around lie on other lines. A block can end where another starts on the same line (a component
// closed mid-line): there the edge touches both.
function selectionInBlock(state: EditorState, from: number, to: number): boolean {
  const { doc } = state;
  const line = doc.lineAt(from);
  const low = doc.sliceString(line.from, from).trim() === '' ? from - 1 : from;
  const high = to === doc.length || doc.sliceString(to, to + 1) === '\n' ? to + 1 : to;
  return selectionInside(state.selection, low, high);
}

// Whether the front matter, whose text is code, ends where it did, moved by the edit: a key in a
// block far below can close it ("---" typed at a line's start inside a paragraph), turning every
// line above into code.
function sameFrontMatter(u: ViewUpdate): boolean {
  const before = frontmatterSpan(u.startState.doc);
  const after = frontmatterSpan(u.state.doc);
  return before === null ? after === null : after !== null && u.changes.mapPos(before.to) === after.to;
}

export function markHidingPlugin(dialect: SiteDialect | null): Extension {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      drawnFrom: DrawnFrom;
      dragging = false;
      released = false;
      view: EditorView;
      timer: ReturnType<typeof setTimeout> | null = null;

      constructor(view: EditorView) {
        this.view = view;
        this.decorations = collectHiddenMarks(view, dialect);
        this.drawnFrom = new DrawnFrom(view);
        view.contentDOM.addEventListener('mousedown', this.onDown, true);
      }

      onDown = (e: MouseEvent) => {
        if (e.button !== 0) return;
        this.dragging = true;
        for (const type of ['mouseup', 'dragend', 'drop']) window.addEventListener(type, this.onUp, true);
      };

      onUp = () => {
        for (const type of ['mouseup', 'dragend', 'drop']) window.removeEventListener(type, this.onUp, true);
        if (!this.dragging) return;
        this.dragging = false;
        this.released = true;
        this.timer = setTimeout(() => {
          this.timer = null;
          if (this.view.dom.isConnected) this.view.dispatch({});
        }, 0);
      };

      update(u: ViewUpdate) {
        notePointerSelection(u.selectionSet, u.transactions);
        if (this.dragging && u.selectionSet && !u.docChanged && !u.viewportChanged) {
          this.decorations = this.decorations.map(u.changes);
          return;
        }
        const treeMoved = syntaxTree(u.startState) !== syntaxTree(u.state);
        const pickMoved = u.startState.field(pickedImage, false) !== u.state.field(pickedImage, false);
        const reconfigured = u.transactions.some((tr) => tr.reconfigured);
        if (!(this.released || u.docChanged || u.viewportChanged || u.selectionSet || treeMoved || pickMoved || reconfigured)) return;
        // A key inside one top-level block, with the cursor inside it before and after, reveals
        // and hides nothing outside it: only the block's marks are collected again. This holds
        // over a parse stopped for time too: the marks are the Markdown tree's own nodes, and the
        // nested trees a stop can leave unfinished (HTML, a fence's language) hold none to hide.
        const edited = this.released || pickMoved ? null : this.drawnFrom.movedOverBlock(u);
        this.released = false;
        if (
          edited &&
          selectionInBlock(u.startState, edited.from, edited.toBefore) &&
          selectionInBlock(u.state, edited.from, edited.to) &&
          sameFrontMatter(u)
        ) {
          const marks = hiddenMarks(u.view, dialect, outsideCode, visibleWithin(u.view, edited.from, edited.to));
          this.decorations = replacedWithin(this.decorations, u, edited.from, edited.to, marks);
        } else {
          this.decorations = collectHiddenMarks(u.view, dialect);
          this.drawnFrom.drawn(u.view);
        }
      }

      destroy() {
        this.view.contentDOM.removeEventListener('mousedown', this.onDown, true);
        for (const type of ['mouseup', 'dragend', 'drop']) window.removeEventListener(type, this.onUp, true);
        if (this.timer !== null) clearTimeout(this.timer);
      }
    },
    { decorations: (p) => p.decorations },
  );
}
