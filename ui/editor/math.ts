// TeX between dollar signs typeset in place: `$$…$$` filling its lines as a centred block,
// `$$…$$` within a line in display style, `$…$` inline. A span shows its source again while the
// selection touches it. KaTeX (with its style sheet and fonts) loads on the first formula drawn:
// until it arrives a formula shows its TeX, then it is typeset and the editor re-measured.

import { syntaxTree } from '@codemirror/language';
import { RangeSetBuilder, StateField, type ChangeDesc, type EditorState, type Extension, type Range, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNode, Tree } from '@lezer/common';
import { blockWidgetSources } from './block-widgets';
import { parseCatchUpPlugin } from './parse-catch-up';
import { linesWith } from './doc-text';
import { keptBlockEditWithout } from './tree-spans';
import { DrawnFrom, replacedWithin, visibleWithin } from './paragraph-edit-view';
import { touchedKey } from './touch';

export type MathSpan = { from: number; to: number; tex: string };

type Katex = { renderToString(tex: string, options: { displayMode: boolean; throwOnError: boolean }): string };

let katex: Katex | null = null;
let katexLoad: Promise<Katex | null> | null = null;

function loadKatex(): Promise<Katex | null> {
  katexLoad ??= Promise.all([import('katex'), import('katex/dist/katex.min.css')])
    .then(([mod]) => {
      katex = ((mod as { default?: Katex }).default ?? mod) as Katex;
      return katex;
    })
    .catch((e) => {
      console.error('loading KaTeX failed', e);
      return null;
    });
  return katexLoad;
}

function typeset(el: HTMLElement, widget: MathWidget) {
  if (!katex) return;
  el.classList.remove('wx-math-pending');
  try {
    el.innerHTML = katex.renderToString(widget.tex, { displayMode: widget.display, throwOnError: false });
  } catch {
    const error = document.createElement('span');
    error.className = 'wx-math-error';
    error.textContent = widget.tex;
    el.replaceChildren(error);
  }
}

export class MathWidget extends WidgetType {
  constructor(
    readonly tex: string,
    readonly display: boolean,
    readonly block: boolean,
  ) {
    super();
  }
  eq(other: MathWidget) {
    return other.tex === this.tex && other.display === this.display && other.block === this.block;
  }
  get estimatedHeight() {
    return this.block ? 56 : -1;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const el = document.createElement(this.block ? 'div' : 'span');
    el.className = this.block ? 'wx-math wx-math-block' : 'wx-math wx-math-inline';
    if (katex) typeset(el, this);
    else {
      el.classList.add('wx-math-pending');
      el.textContent = this.tex;
      void loadKatex().then((k) => {
        if (!k) return;
        typeset(el, this);
        if (el.isConnected) view.requestMeasure();
      });
    }
    return el;
  }
}

const displayCache = new WeakMap<Text, { tree: Tree; spans: readonly MathSpan[] }>();

/// The node just after `pos`, or one around it, is code or a comment. Inside a fence whose
/// language has loaded the innermost node is that language's (a string, a variable), and only
/// the fence around it says code.
function inCodeOrComment(tree: Tree, pos: number): boolean {
  for (let node: SyntaxNode | null = tree.resolveInner(pos, 1); node; node = node.parent) if (/code|comment/i.test(node.name)) return true;
  return false;
}

/// Every `$$…$$` span of the document, in order: markers paired first with second, escaped ones
/// and those in code or comments dropped, empty pairs using their markers without a span. Only
/// the markers the parser has reached count (whether one is in code is known no further): a
/// freshly opened note reads its first screen, and each step of the parse the part it added.
export function findDisplayMath(state: EditorState): readonly MathSpan[] {
  const tree = syntaxTree(state);
  // The block field and the inline plugin both ask on every update; one scan serves both.
  const cached = displayCache.get(state.doc);
  if (cached && cached.tree === tree) return cached.spans;
  const spans = scanDisplayMath(state);
  displayCache.set(state.doc, { tree, spans });
  return spans;
}

function scanDisplayMath(state: EditorState): MathSpan[] {
  const tree = syntaxTree(state);
  const markers: number[] = [];
  // A marker never spans a line break, so the lines holding one are searched on their own.
  for (const line of linesWith(state.doc, '$$', tree.length))
    for (let i = line.text.indexOf('$$'); i >= 0; i = line.text.indexOf('$$', i + 2)) {
      const at = line.from + i;
      if (at >= tree.length) break;
      if (i > 0 && line.text[i - 1] === '\\') continue;
      if (inCodeOrComment(tree, at + 1)) continue;
      markers.push(at);
    }
  const spans: MathSpan[] = [];
  for (let i = 0; i + 1 < markers.length; i += 2) {
    const from = markers[i];
    const to = markers[i + 1] + 2;
    const tex = state.doc.sliceString(from + 2, to - 2).trim();
    if (tex !== '') spans.push({ from, to, tex });
  }
  return spans;
}

const INLINE = /\$((?:\\[^\n]|[^\\$\n])+?)\$(?!\$)/g;

/// The `$…$` spans of a piece of text (whole lines), relative to it.
export function findInlineMath(text: string): MathSpan[] {
  const spans: MathSpan[] = [];
  INLINE.lastIndex = 0;
  for (let m = INLINE.exec(text); m; m = INLINE.exec(text)) {
    const start = m.index;
    const tex = m[1];
    const before = start > 0 ? text[start - 1] : '';
    if (before === '\\' || before === '$' || /^\s/.test(tex) || /[\s\\]$/.test(tex)) {
      INLINE.lastIndex = start + 1;
      continue;
    }
    spans.push({ from: start, to: start + m[0].length, tex });
  }
  return spans;
}

const touches = (state: EditorState, from: number, to: number) =>
  state.selection.ranges.some((r) => r.from <= to && r.to >= from);

function fillsLines(state: EditorState, span: MathSpan): boolean {
  return state.doc.lineAt(span.from).from === span.from && state.doc.lineAt(span.to).to === span.to;
}

/// The drawn blocks, and the spans and which of them the selection touched they were drawn for.
type BlockState = { decorations: DecorationSet; tree: Tree; spans: readonly MathSpan[]; touched: string };

function buildBlocks(state: EditorState, spans = findDisplayMath(state)): BlockState {
  const builder = new RangeSetBuilder<Decoration>();
  for (const span of spans) {
    if (touches(state, span.from, span.to) || !fillsLines(state, span)) continue;
    builder.add(span.from, span.to, Decoration.replace({ widget: new MathWidget(span.tex, true, true), block: true }));
  }
  return { decorations: builder.finish(), tree: syntaxTree(state), spans, touched: touchedKey(state.selection, spans) };
}

/// The display blocks drawn from scratch for `state`, as the field draws them, from a scan of
/// their markers that no moved answer stands in for.
export const mathBlocksDrawnFrom = (state: EditorState): DecorationSet => buildBlocks(state, scanDisplayMath(state)).decorations;

// The blocks moved over an edit inside one top-level block that holds no `$$` before or after it
// and lies in no span, between trees parsed to the same point past the block, when the
// selection touches the same spans: the markers, how they pair and the text between them stay
// as they were, only moved.
// Null where they must be found again.
function movedBlocks(value: BlockState, tr: Transaction): BlockState | null {
  const edited = keptBlockEditWithout(value.tree, tr, ['$$']);
  if (!edited) return null;
  if (value.spans.some((s) => s.from <= edited.toBefore && s.to >= edited.from)) return null;
  const spans = value.spans.map((s) => ({ from: tr.changes.mapPos(s.from, 1), to: tr.changes.mapPos(s.to, -1), tex: s.tex }));
  const touched = touchedKey(tr.state.selection, spans);
  if (touched !== value.touched) return null;
  const tree = syntaxTree(tr.state);
  displayCache.set(tr.state.doc, { tree, spans });
  return { decorations: value.decorations.map(tr.changes), tree, spans, touched };
}

export const blockMath = StateField.define<BlockState>({
  create: (state) => buildBlocks(state),
  update(value, tr) {
    // A cursor move over the same text and tree redraws only when it reaches or leaves a span.
    if (!tr.docChanged && !tr.reconfigured && syntaxTree(tr.state) === value.tree)
      return !tr.selection || touchedKey(tr.state.selection, value.spans) === value.touched ? value : buildBlocks(tr.state);
    return (tr.docChanged && !tr.reconfigured && movedBlocks(value, tr)) || buildBlocks(tr.state);
  },
  provide: (f) => EditorView.decorations.from(f, (v) => v.decorations),
});

// The inline formulas of the lines the ranges reach, and the display formulas within one of
// those lines, in no order.
function inlineIn(view: EditorView, ranges: readonly { from: number; to: number }[], display: readonly MathSpan[]): Range<Decoration>[] {
  const { state } = view;
  const tree = syntaxTree(state);
  const found: Range<Decoration>[] = [];
  const inDisplay = (from: number, to: number) => display.some((d) => d.from < to && d.to > from);
  for (const visible of ranges) {
    const start = state.doc.lineAt(visible.from).from;
    const end = state.doc.lineAt(visible.to).to;
    const text = state.sliceDoc(start, end);
    for (const s of findInlineMath(text)) {
      const from = start + s.from;
      const to = start + s.to;
      if (inDisplay(from, to) || inCodeOrComment(tree, from + 1) || touches(state, from, to)) continue;
      found.push(Decoration.replace({ widget: new MathWidget(s.tex, false, false) }).range(from, to));
    }
    for (const d of display) {
      if (d.from < start || d.to > end || touches(state, d.from, d.to)) continue;
      const sameLine = state.doc.lineAt(d.from).number === state.doc.lineAt(d.to).number;
      if (sameLine && !fillsLines(state, d))
        found.push(Decoration.replace({ widget: new MathWidget(d.tex, true, false) }).range(d.from, d.to));
    }
  }
  return found;
}

// Sorted, each range starting inside the one before dropped.
function sortedInline(found: Range<Decoration>[]): Range<Decoration>[] {
  found.sort((a, b) => a.from - b.from || a.to - b.to);
  const kept: Range<Decoration>[] = [];
  let last = -1;
  for (const r of found) {
    if (r.from < last) continue;
    kept.push(r);
    last = r.to;
  }
  return kept;
}

/// The inline formulas of the visible lines, drawn from scratch.
export function inlineMathDrawnFrom(view: EditorView): DecorationSet {
  return Decoration.set(sortedInline(inlineIn(view, view.visibleRanges, findDisplayMath(view.state))));
}

// Whether two lists hold the same spans, `before`'s moved over `changes`.
function sameSpansMoved(before: readonly MathSpan[], after: readonly MathSpan[], changes: ChangeDesc): boolean {
  if (before.length !== after.length) return false;
  for (let i = 0; i < before.length; i++) {
    const [a, b] = [before[i], after[i]];
    if (changes.mapPos(a.from, 1) !== b.from || changes.mapPos(a.to, -1) !== b.to || a.tex !== b.tex) return false;
  }
  return true;
}

export const inlineMath = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    drawnFrom: DrawnFrom;
    display: readonly MathSpan[];
    constructor(view: EditorView) {
      this.display = findDisplayMath(view.state);
      this.decorations = Decoration.set(sortedInline(inlineIn(view, view.visibleRanges, this.display)));
      this.drawnFrom = new DrawnFrom(view);
    }
    update(u: ViewUpdate) {
      if (!(u.docChanged || u.viewportChanged || u.selectionSet || syntaxTree(u.state) !== syntaxTree(u.startState))) return;
      const display = findDisplayMath(u.state);
      const lines = this.editedLines(u, display);
      if (lines) {
        const fresh = sortedInline(inlineIn(u.view, visibleWithin(u.view, lines.from, lines.to), display));
        this.decorations = replacedWithin(this.decorations, u, lines.from, lines.to, fresh);
      } else {
        this.decorations = Decoration.set(sortedInline(inlineIn(u.view, u.view.visibleRanges, display)));
        this.drawnFrom.drawn(u.view);
      }
      this.display = display;
    }
    // A formula lies in one line, and is drawn from that line's text, whether the tree puts it in
    // code, the display spans and whether the selection touches it. After a key inside one
    // top-level block, other blocks keep their nodes; when the display spans only moved and the
    // selection stays on the block's lines, only those lines are drawn again.
    editedLines(u: ViewUpdate, display: readonly MathSpan[]): { from: number; to: number } | null {
      const edited = this.drawnFrom.movedOverBlock(u);
      if (!edited || !sameSpansMoved(this.display, display, u.changes)) return null;
      const from = u.state.doc.lineAt(edited.from).from;
      const to = u.state.doc.lineAt(edited.to).to;
      const toBefore = u.startState.doc.lineAt(edited.toBefore).to;
      const within = (state: EditorState, end: number) => state.selection.ranges.every((r) => r.from >= from && r.to <= end);
      return within(u.startState, toBefore) && within(u.state, to) ? { from, to } : null;
    }
  },
  { decorations: (p) => p.decorations },
);

const mathTheme = EditorView.baseTheme({
  '.wx-math-inline': { display: 'inline' },
  '.wx-math-block': { margin: '0', padding: '.5em 0', overflowX: 'auto', textAlign: 'center' },
  '.wx-math .katex': { color: 'var(--text)', fontSize: '1.1em' },
  '.wx-math .katex-display': { margin: '0' },
  // Display style within a line stays in the line.
  '.wx-math-inline .katex-display': { display: 'inline-block', verticalAlign: 'middle' },
  '.wx-math .katex-error, .wx-math-error': { color: 'var(--danger, #e5484d) !important' },
  '.wx-math-error': { fontFamily: 'var(--font-mono, monospace)', fontSize: '.9em', opacity: '.85' },
});

/// Math in the live preview.
export function mathExtension(): Extension {
  return [
    blockMath,
    blockWidgetSources.of((s) => s.field(blockMath, false)?.decorations),
    inlineMath,
    parseCatchUpPlugin((s) => s.field(blockMath, false)?.tree),
    mathTheme,
  ];
}
