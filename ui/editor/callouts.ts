// Callouts: a blockquote whose first line is `> [!type]`, drawn as a box with a title. A `+` or
// `-` after the type makes it foldable; the fold state lives in the file's editor state, so it
// follows the file between tabs and is gone with it.

import { syntaxTree } from '@codemirror/language';
import { MapMode, StateEffect, StateField, type EditorState, type Extension, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import caretDown from '@phosphor-icons/core/assets/regular/caret-down.svg?raw';
import { installCalloutIcons } from './callout-icons';
import { blockWidgetSources } from './block-widgets';
import { parseCatchUpPlugin } from './parse-catch-up';
import { keptBlockEdit, treeSpans, type SpanWalk } from './tree-spans';
import { selectionTouches } from './touch';

/// A callout head from the line's very start: `>`, the `[!type]` marker, an optional fold sign
/// and one optional white-space character.
export const CALLOUT_HEAD = /^>[ \t]*\[!([A-Za-z0-9-]+)\]([+-])?[ \t]?/;

// ---------------------------------------------------------------------------------------------
// Fold state

export const setCalloutFold = StateEffect.define<{ pos: number; collapsed: boolean }>({
  map: (v, changes) => ({ pos: changes.mapPos(v.pos, 1), collapsed: v.collapsed }),
});

/// Head-line start → collapsed, for the foldable callouts the user opened or closed.
export const calloutFoldState = StateField.define<ReadonlyMap<number, boolean>>({
  create: () => new Map(),
  update(folds, tr) {
    if (tr.docChanged && folds.size > 0) {
      const next = new Map<number, boolean>();
      for (const [pos, collapsed] of folds) {
        const mapped = tr.changes.mapPos(pos, 1, MapMode.TrackDel);
        if (mapped !== null) next.set(mapped, collapsed);
      }
      folds = next;
    }
    for (const e of tr.effects)
      if (e.is(setCalloutFold)) {
        const next = new Map(folds);
        next.set(e.value.pos, e.value.collapsed);
        folds = next;
      }
    return folds;
  },
});

const foldKeyOf = (folds: ReadonlyMap<number, boolean>) =>
  [...folds]
    .sort((a, b) => a[0] - b[0])
    .map(([p, c]) => `${p}:${c ? 1 : 0}`)
    .join(',');

// ---------------------------------------------------------------------------------------------
// Widgets

const capitalised = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

class CalloutTitleWidget extends WidgetType {
  constructor(
    readonly type: string,
    readonly showLabel: boolean,
    readonly collapsible: boolean,
    readonly collapsed: boolean,
  ) {
    super();
  }
  eq(o: CalloutTitleWidget) {
    return o.type === this.type && o.showLabel === this.showLabel && o.collapsible === this.collapsible && o.collapsed === this.collapsed;
  }
  toDOM(view: EditorView) {
    const span = document.createElement('span');
    span.className = 'cm-callout-title' + (this.collapsible ? ' cm-callout-title-toggle' : '');
    span.setAttribute('aria-label', `${this.type} callout`);
    if (this.showLabel) {
      const label = span.appendChild(document.createElement('span'));
      label.className = 'cm-callout-label';
      label.textContent = capitalised(this.type);
    } else span.classList.add('cm-callout-title-gap');
    span.addEventListener('mousedown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      if (this.collapsible) {
        toggleCalloutFold(view, span, !this.collapsed);
        return;
      }
      let pos: number;
      try {
        pos = view.posAtDOM(span);
      } catch {
        return;
      }
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true, userEvent: 'select.pointer' });
      view.focus();
    });
    return span;
  }
  ignoreEvent() {
    return true;
  }
}

class CalloutChevronWidget extends WidgetType {
  constructor(readonly collapsed: boolean) {
    super();
  }
  eq(o: CalloutChevronWidget) {
    return o.collapsed === this.collapsed;
  }
  toDOM(view: EditorView) {
    const span = document.createElement('span');
    span.className = 'cm-callout-chevron' + (this.collapsed ? ' cm-collapsed' : '');
    span.setAttribute('role', 'button');
    span.setAttribute('aria-label', this.collapsed ? 'Expand callout' : 'Collapse callout');
    span.innerHTML = caretDown.replace('<svg ', '<svg aria-hidden="true" width="1em" height="1em" ');
    span.addEventListener('mousedown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      toggleCalloutFold(view, span, !this.collapsed);
    });
    return span;
  }
  ignoreEvent() {
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Decorations

type Region = { head: number; headEnd: number; end: number; foldable: boolean };
type Built = {
  decorations: DecorationSet;
  atomic: DecorationSet;
  regions: Region[];
  touchKey: string;
  foldKey: string;
  folds: ReadonlyMap<number, boolean>;
  tree: Tree;
};

/// The callouts of a document: top-level blockquotes only, so a callout is never nested.
// The quotes at the top of the document, found per syntax subtree (see tree-spans).
const topQuotes: SpanWalk = { take: (t) => t.name === 'Blockquote', enter: () => false };

export function calloutRegions(state: EditorState): (Region & { type: string; sign: string; marker: RegExpExecArray })[] {
  const out = [];
  const { doc } = state;
  const quotes = treeSpans(syntaxTree(state), topQuotes);
  for (let i = 0; i < quotes.length; i += 2) {
    const head = doc.lineAt(quotes[i]);
    const marker = CALLOUT_HEAD.exec(head.text);
    if (!marker) continue;
    const end = doc.lineAt(quotes[i + 1]).to;
    out.push({ head: head.from, headEnd: head.to, end, foldable: !!marker[2], type: marker[1].toLowerCase(), sign: marker[2] ?? '', marker });
  }
  return out;
}

// What of a callout the selection touches decides what is drawn: its head line, and each of its
// body lines (their quote marks show where touched).
const touchKeyOf = (state: EditorState, regions: Region[]) => {
  const { selection, doc } = state;
  return regions
    .map((r) => {
      const head = selectionTouches(selection, r.head, r.headEnd) ? '1' : '0';
      if (r.end <= r.headEnd || !selectionTouches(selection, r.headEnd + 1, r.end)) return head;
      const lines = [];
      for (const range of selection.ranges)
        if (range.from <= r.end && range.to >= r.headEnd + 1)
          lines.push(`${doc.lineAt(Math.max(range.from, r.headEnd + 1)).number}-${doc.lineAt(Math.min(range.to, r.end)).number}`);
      return `${head}:${lines.join('.')}`;
    })
    .join(',');
};

const collapsedLine = Decoration.line({ class: 'cm-callout-collapsed' });
const hidden = Decoration.replace({});
const hiddenBlock = Decoration.replace({ block: true });

function build(state: EditorState): Built {
  const { doc, selection } = state;
  const folds = state.field(calloutFoldState, false) ?? new Map<number, boolean>();
  const out: Range<Decoration>[] = [];
  const atomic: Range<Decoration>[] = [];
  const regions = calloutRegions(state);
  for (const r of regions) {
    const hasBody = r.end > r.headEnd;
    const bodyTouched = hasBody && selectionTouches(selection, r.headEnd + 1, r.end);
    const wantsCollapsed = r.foldable && (folds.get(r.head) ?? r.sign === '-');
    const collapsed = wantsCollapsed && hasBody && !bodyTouched;
    const headText = doc.sliceString(r.head, r.headEnd);
    if (!selectionTouches(selection, r.head, r.headEnd)) {
      // From just after ">" and one white-space character to the end of the marker.
      const start = r.head + (/^>[ \t]?/.exec(headText)?.[0].length ?? 1);
      const end = r.head + r.marker[0].length;
      const showLabel = headText.slice(r.marker[0].length).trim() === '';
      if (end > start)
        out.push(Decoration.replace({ widget: new CalloutTitleWidget(r.type, showLabel, r.foldable, wantsCollapsed) }).range(start, end));
    }
    if (r.foldable) out.push(Decoration.widget({ widget: new CalloutChevronWidget(wantsCollapsed), side: 1 }).range(r.headEnd));
    if (collapsed) {
      out.push(collapsedLine.range(r.head));
      out.push(hiddenBlock.range(r.headEnd + 1, r.end));
      atomic.push(hidden.range(r.headEnd, r.end));
    } else if (hasBody) {
      for (let pos = r.headEnd + 1; pos <= r.end; ) {
        const line = doc.lineAt(pos);
        const mark = /^>[ \t]?/.exec(line.text);
        if (mark && !selectionTouches(selection, line.from, line.to)) out.push(hidden.range(line.from, line.from + mark[0].length));
        pos = line.to + 1;
      }
    }
  }
  return {
    decorations: Decoration.set(out, true),
    atomic: Decoration.set(atomic, true),
    regions,
    touchKey: touchKeyOf(state, regions),
    foldKey: foldKeyOf(folds),
    folds,
    tree: syntaxTree(state),
  };
}

// A change that touches no callout, before or after it, and leaves the same callouts (moved with
// the text) and the same fold choices changes nothing drawn: the old decorations move instead.
function movedOnly(built: Built, tr: Transaction, regions: Region[], folds: ReadonlyMap<number, boolean>): boolean {
  if (regions.length !== built.regions.length) return false;
  const { changes } = tr;
  for (let i = 0; i < regions.length; i++) {
    const [old, now] = [built.regions[i], regions[i]];
    if (changes.mapPos(old.head, 1) !== now.head || changes.mapPos(old.headEnd, -1) !== now.headEnd || changes.mapPos(old.end, -1) !== now.end)
      return false;
  }
  const movedFolds = new Map<number, boolean>();
  for (const [pos, collapsed] of built.folds) {
    const mapped = changes.mapPos(pos, 1, MapMode.TrackDel);
    if (mapped !== null) movedFolds.set(mapped, collapsed);
  }
  if (foldKeyOf(movedFolds) !== foldKeyOf(folds)) return false;
  // Not even touching: a change at a callout's edge may join its lines.
  const outside = (list: Region[], from: number, to: number) => list.every((r) => r.end < from - 1 || r.head > to + 1);
  let apart = true;
  changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (apart) apart = outside(built.regions, fromA, toA) && outside(regions, fromB, toB);
  });
  return apart;
}

export const calloutDecorations = StateField.define<Built>({
  create: build,
  update(built, tr) {
    const { state } = tr;
    const folds = state.field(calloutFoldState, false) ?? new Map<number, boolean>();
    const tree = syntaxTree(state);
    if (!tr.docChanged && built.tree === tree) {
      if (foldKeyOf(folds) !== built.foldKey || (tr.selection && touchKeyOf(state, built.regions) !== built.touchKey)) return build(state);
      return built;
    }
    // An edit inside one top-level block other than a quote (a paragraph, a list item's line)
    // moves the quotes it leaves as they were.
    const edited = keptBlockEdit(built.tree, tr);
    const regions =
      edited && edited.type.name !== 'Blockquote'
        ? built.regions.map((r) => ({ ...r, head: tr.changes.mapPos(r.head, 1), headEnd: tr.changes.mapPos(r.headEnd, -1), end: tr.changes.mapPos(r.end, -1) }))
        : calloutRegions(state);
    if (!movedOnly(built, tr, regions, folds)) return build(state);
    const touchKey = touchKeyOf(state, regions);
    if (touchKey !== built.touchKey) return build(state);
    return {
      ...built,
      decorations: built.decorations.map(tr.changes),
      atomic: built.atomic.map(tr.changes),
      regions,
      touchKey,
      foldKey: foldKeyOf(folds),
      folds,
      tree,
    };
  },
  provide: (f) => [
    EditorView.decorations.from(f, (b) => b.decorations),
    EditorView.atomicRanges.of((view) => view.state.field(f, false)?.atomic ?? Decoration.none),
    blockWidgetSources.of((s) => s.field(f, false)?.decorations),
  ],
});

/// The callouts' decorations of a state built from scratch.
export const calloutsDrawnFrom = (state: EditorState): DecorationSet => build(state).decorations;

/// Opens or closes the foldable callout whose head holds `element`. Closing it with the cursor in
/// its body brings the cursor to the end of the head line.
export function toggleCalloutFold(view: EditorView, element: Node, collapsed: boolean) {
  let pos: number;
  try {
    pos = view.posAtDOM(element);
  } catch {
    return;
  }
  const { state } = view;
  const line = state.doc.lineAt(pos);
  const spec: { effects: StateEffect<unknown>; selection?: { anchor: number } } = {
    effects: setCalloutFold.of({ pos: line.from, collapsed }),
  };
  if (collapsed) {
    const region = calloutRegions(state).find((r) => r.head <= line.from && r.end >= line.from);
    const main = state.selection.main;
    if (region && main.from > line.to && main.to <= region.end) spec.selection = { anchor: line.to };
  }
  view.dispatch(spec);
}

/// Callout boxes of the live preview, with their titles, fold chevrons and fold state.
export function calloutsExtension(): Extension {
  installCalloutIcons();
  return [calloutFoldState, calloutDecorations, parseCatchUpPlugin((s) => s.field(calloutDecorations, false)?.tree)];
}
