// Heading sections and list items fold from a chevron in the left margin, from the fold keys and
// from the fold commands. The fold state, placeholder and keys are CodeMirror's; this file says
// what a section and an item are.

import {
  codeFolding,
  foldEffect,
  foldKeymap,
  foldNodeProp,
  foldService,
  foldedRanges,
  unfoldEffect,
} from '@codemirror/language';
import type { MarkdownConfig } from '@lezer/markdown';
import { lineInCodeBlock } from './code-places';
import type { EditorState, Extension, Line, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, keymap, type DecorationSet, type ViewUpdate } from '@codemirror/view';

const HEADING = /^(#{1,6})[ \t]/;
const LIST_ITEM = /^([ \t]*)(?:[-*+]|\d{1,9}[.)])[ \t]+/;

/// Leading spaces and tabs, a tab counting four.
export function indentWidth(text: string): number {
  let w = 0;
  for (const ch of text) {
    if (ch === ' ') w += 1;
    else if (ch === '\t') w += 4;
    else break;
  }
  return w;
}

function headingLevel(state: EditorState, line: Line): number {
  const m = HEADING.exec(line.text);
  if (!m) return 0;
  // The front matter and code are no sections; only as far as the parser has got.
  return lineInCodeBlock(state, line.from) ? 0 : m[1].length;
}

/// The range a line folds: a heading's section up to the next heading of its level or higher,
/// or a list item's deeper lines; null for any other line.
export function markdownFoldRange(state: EditorState, lineStart: number, _lineEnd?: number): { from: number; to: number } | null {
  const { doc } = state;
  const line = doc.lineAt(lineStart);
  const level = headingLevel(state, line);
  if (level > 0) {
    let last: Line | null = null;
    for (let n = line.number + 1; n <= doc.lines; n++) {
      const next = doc.line(n);
      const l = next.text.startsWith('#') ? headingLevel(state, next) : 0;
      if (l > 0 && l <= level) break;
      last = next;
    }
    return last ? { from: line.to, to: last.to } : null;
  }
  const item = LIST_ITEM.exec(line.text);
  if (!item) return null;
  const indent = indentWidth(item[1]);
  let end = -1;
  for (let n = line.number + 1; n <= doc.lines; n++) {
    const next = doc.line(n);
    if (next.text.trim() === '') continue;
    if (indentWidth(next.text) <= indent) break;
    end = next.to;
  }
  return end > line.to ? { from: line.to, to: end } : null;
}

/// The Markdown tree's own block folds are left out, so a fold is always a section or an item.
export const noSyntaxFolds: MarkdownConfig = {
  props: [foldNodeProp.add((type) => (type.is('Block') && !type.is('Document') ? () => null : undefined))],
};

function foldedTouching(state: EditorState, from: number, to: number): { from: number; to: number }[] {
  const out: { from: number; to: number }[] = [];
  foldedRanges(state).between(from, to, (a, b) => {
    if (a <= to && b >= from) out.push({ from: a, to: b });
  });
  return out;
}

/// Folds the nearest foldable line at or above each cursor when its range holds the cursor.
export function foldMore(view: EditorView): boolean {
  const { state } = view;
  const effects = [];
  for (const r of state.selection.ranges) {
    for (let n = state.doc.lineAt(r.head).number; n >= 1; n--) {
      const range = markdownFoldRange(state, state.doc.line(n).from);
      if (!range) continue;
      const already = foldedTouching(state, range.from, range.to).some((f) => f.from === range.from && f.to === range.to);
      if (range.to >= r.head && !already) effects.push(foldEffect.of(range));
      break;
    }
  }
  if (effects.length) view.dispatch({ effects });
  return effects.length > 0;
}

/// Unfolds, for each cursor, the shortest fold touching its line.
export function foldLess(view: EditorView): boolean {
  const { state } = view;
  const effects = [];
  for (const r of state.selection.ranges) {
    const line = state.doc.lineAt(r.head);
    let shortest: { from: number; to: number } | null = null;
    for (const f of foldedTouching(state, line.from, line.to)) if (!shortest || f.to - f.from < shortest.to - shortest.from) shortest = f;
    if (shortest) effects.push(unfoldEffect.of(shortest));
  }
  if (effects.length) view.dispatch({ effects });
  return effects.length > 0;
}

const CHEVRON =
  '<svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true"><path d="M4 6l4 4 4-4" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>';

class FoldToggleWidget extends WidgetType {
  constructor(readonly folded: boolean) {
    super();
  }
  eq(o: FoldToggleWidget) {
    return o.folded === this.folded;
  }
  toDOM(view: EditorView) {
    const span = document.createElement('span');
    span.className = 'wx-fold' + (this.folded ? ' is-folded' : '');
    span.title = this.folded ? 'Expand' : 'Collapse';
    span.innerHTML = CHEVRON;
    span.addEventListener('mousedown', (e) => e.preventDefault());
    span.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      let line: Line;
      try {
        line = view.state.doc.lineAt(view.posAtDOM(span));
      } catch {
        return;
      }
      const folded = foldedTouching(view.state, line.from, line.to);
      if (folded.length) view.dispatch({ effects: unfoldEffect.of(folded[0]) });
      else {
        const range = markdownFoldRange(view.state, line.from);
        if (range) view.dispatch({ effects: foldEffect.of(range) });
      }
    });
    return span;
  }
  ignoreEvent() {
    return true;
  }
}

const toggles = [false, true].map((folded) => Decoration.widget({ widget: new FoldToggleWidget(folded), side: -1 }));

function buildToggles(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = state.doc.lineAt(pos);
      const folded = foldedTouching(state, line.from, line.to).length > 0;
      if (folded || markdownFoldRange(state, line.from)) out.push(toggles[folded ? 1 : 0].range(line.from));
      pos = line.to + 1;
    }
  }
  return Decoration.set(out);
}

const togglePlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = buildToggles(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || u.transactions.some((tr) => tr.effects.length > 0)) this.decorations = buildToggles(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);

const foldTheme = EditorView.theme({
  '.cm-line': { position: 'relative' },
  '.wx-fold': {
    position: 'absolute',
    left: '-1.15rem',
    top: 'var(--wx-lp, 0px)',
    display: 'inline-grid',
    placeItems: 'center',
    width: '1rem',
    height: 'calc(var(--wx-lh, 1.7) * 1em)',
    color: 'var(--text-faint)',
    cursor: 'pointer',
    opacity: '0',
    transition: 'opacity 90ms ease',
  },
  '.cm-line:hover .wx-fold, .wx-fold.is-folded': { opacity: '1' },
  '.wx-fold:hover': { color: 'var(--text)' },
  '.wx-fold.is-folded svg': { transform: 'rotate(-90deg)' },
  '.cm-foldPlaceholder': {
    margin: '0 4px',
    padding: '0 6px',
    color: 'var(--text-dim)',
    background: 'var(--bg-2)',
    border: '1px solid var(--border)',
    borderRadius: '4px',
  },
});

/// Heading and list folding for every editor, notes and text files alike.
export function headingFolds(): Extension {
  return [
    codeFolding(),
    foldService.of((state, from, to) => markdownFoldRange(state, from, to)),
    togglePlugin,
    foldTheme,
    keymap.of(foldKeymap),
  ];
}
