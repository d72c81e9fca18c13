// Typewriter mode holds the cursor line at a fixed height of the editor while writing; the focus
// modes dim everything but the current line, sentence or paragraph.

import { StateEffect, StateField, EditorState, type Extension, type Range, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { app } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';

/// Dispatched by the app after a typewriter setting changed and when zen mode turns on or off.
export const refreshTypewriter = StateEffect.define<null>();

// Shared by every editor of the page.
let scrollerHeight = 0;
let lineHeight = 20;

export function typewriterActive(): boolean {
  return settings.typewriterMode && (!settings.typewriterZenOnly || app.zen);
}

function position(): number {
  return Math.min(80, Math.max(20, settings.typewriterPosition));
}

export function typewriterMargin(): number {
  return Math.max(0, scrollerHeight * (position() / 100) - lineHeight / 2);
}

function qualifies(tr: Transaction): boolean {
  for (const kind of ['input', 'delete', 'undo', 'redo', 'move']) if (tr.isUserEvent(kind)) return true;
  if (tr.isUserEvent('select.pointer')) return settings.typewriterOnClick;
  return tr.isUserEvent('select');
}

const scrollOnTyping = EditorState.transactionExtender.of((tr) => {
  if (!typewriterActive() || scrollerHeight === 0 || !(tr.docChanged || tr.selection) || !qualifies(tr)) return null;
  const head = (tr.selection ?? tr.startState.selection.map(tr.changes)).main.head;
  return { effects: EditorView.scrollIntoView(head, { y: 'start', yMargin: typewriterMargin() }) };
});

const setPadding = StateEffect.define<number | null>();
const padding = StateField.define<number | null>({
  create: () => null,
  update: (v, tr) => {
    for (const e of tr.effects) if (e.is(setPadding)) return e.value;
    return v;
  },
});
const paddingAttribute = EditorView.contentAttributes.compute([padding], (s): Record<string, string> => {
  const p = s.field(padding);
  return p === null ? {} : { style: `padding-bottom: ${p}px` };
});

const hasRefresh = (u: ViewUpdate) => u.transactions.some((tr) => tr.effects.some((e) => e.is(refreshTypewriter)));

/// The paragraph of a line: a blank line is its own; else the run of non-blank lines around it,
/// at most 400 lines each way.
export function paragraphAround(doc: Text, lineNo: number): { first: number; last: number } {
  const blank = (n: number) => doc.line(n).text.trim() === '';
  if (blank(lineNo)) return { first: lineNo, last: lineNo };
  let first = lineNo;
  let last = lineNo;
  while (first > 1 && lineNo - first < 400 && !blank(first - 1)) first--;
  while (last < doc.lines && last - lineNo < 400 && !blank(last + 1)) last++;
  return { first, last };
}

const FALLBACK_SENTENCE = /[^.!?]*(?:[.!?]+["'\u2019\u201d)\]]*\s*|$)/g;

/// The sentence around an offset of a text, as [from, to).
export function sentenceAround(text: string, offset: number, useSegmenter = true): { from: number; to: number } {
  const pieces: { from: number; to: number }[] = [];
  if (useSegmenter && typeof Intl !== 'undefined' && 'Segmenter' in Intl) {
    const seg = new Intl.Segmenter(undefined, { granularity: 'sentence' });
    for (const s of seg.segment(text)) pieces.push({ from: s.index, to: s.index + s.segment.length });
  } else {
    for (const m of text.matchAll(FALLBACK_SENTENCE)) {
      if (m[0] === '') continue;
      pieces.push({ from: m.index!, to: m.index! + m[0].length });
    }
  }
  if (pieces.length === 0) return { from: 0, to: text.length };
  return pieces.find((p) => p.to > offset) ?? pieces[pieces.length - 1];
}

const dimLine = Decoration.line({ class: 'cm-tw-dim' });
const dimText = Decoration.mark({ class: 'cm-tw-dim' });
const bandLine = Decoration.line({ class: 'cm-tw-line cm-tw-line-band' });
const underLine = Decoration.line({ class: 'cm-tw-line cm-tw-line-under' });

function focusDecorations(view: EditorView): DecorationSet {
  const focus = settings.typewriterFocus;
  const lineMode = settings.typewriterLine;
  if (!typewriterActive() || (focus === 'none' && lineMode === 'none')) return Decoration.none;
  const { doc } = view.state;
  const head = view.state.selection.main.head;
  const cursorLine = doc.lineAt(head);
  let first = cursorLine.number;
  let last = cursorLine.number;
  if (focus === 'paragraph' || focus === 'sentence') ({ first, last } = paragraphAround(doc, cursorLine.number));
  const out: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = doc.lineAt(pos);
      pos = line.to + 1;
      if (focus !== 'none' && (line.number < first || line.number > last)) out.push(dimLine.range(line.from));
      if (line.number === cursorLine.number && lineMode !== 'none')
        out.push((lineMode === 'band' ? bandLine : underLine).range(line.from));
    }
  }
  if (focus === 'sentence') {
    const start = doc.line(first).from;
    const end = doc.line(last).to;
    const s = sentenceAround(doc.sliceString(start, end), head - start);
    if (s.from > 0) out.push(dimText.range(start, start + s.from));
    if (start + s.to < end) out.push(dimText.range(start + s.to, end));
  }
  return Decoration.set(out, true);
}

const typewriterPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(readonly view: EditorView) {
      this.decorations = focusDecorations(view);
      this.measure();
    }

    measure() {
      this.view.requestMeasure({
        key: this,
        read: (view) => ({ height: view.scrollDOM.clientHeight, line: view.defaultLineHeight }),
        write: ({ height, line }, view) => {
          scrollerHeight = height;
          if (line > 0) lineHeight = line;
          const want = typewriterActive() ? Math.round(height * (1 - position() / 100)) : null;
          if (view.state.field(padding) !== want) queueMicrotask(() => view.dispatch({ effects: setPadding.of(want) }));
        },
      });
    }

    update(u: ViewUpdate) {
      const refresh = hasRefresh(u);
      // Off, the mode only keeps the scroller's height for when it is turned on (which refreshes):
      // measuring again on every height change would restart the editor's measure loop each time
      // lines taller or shorter than their estimate come into view.
      const resized = u.geometryChanged && !u.heightChanged && !u.docChanged;
      if (refresh || resized || (u.geometryChanged && (typewriterActive() || u.state.field(padding) !== null))) this.measure();
      if (refresh && typewriterActive()) {
        const view = u.view;
        queueMicrotask(() =>
          view.dispatch({
            effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'start', yMargin: typewriterMargin() }),
          }),
        );
      }
      if (u.docChanged || u.selectionSet || u.viewportChanged || refresh) this.decorations = focusDecorations(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);

export function typewriterExtension(): Extension {
  return [padding, paddingAttribute, typewriterPlugin, scrollOnTyping];
}
