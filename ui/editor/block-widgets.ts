// What every block widget of the live preview leans on: the facet through which it publishes its
// block decorations, arrow keys that step into a block widget instead of over it, the press that
// puts the cursor on a widget, and the cache of measured widget heights.

import { EditorSelection, Facet, type EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, type Decoration, type DecorationSet } from '@codemirror/view';

export const blockWidgetSources = Facet.define<(state: EditorState) => DecorationSet | null | undefined>();

type Span = { from: number; to: number };

function isBlock(value: Decoration): boolean {
  return (value.spec as { block?: boolean }).block === true;
}

/// The nearest block decoration after the cursor's line (forward) or before it (backward).
function nearestBlock(state: EditorState, forward: boolean): Span | null {
  const line = state.doc.lineAt(state.selection.main.head);
  let best: Span | null = null;
  for (const source of state.facet(blockWidgetSources)) {
    const set = source(state);
    if (!set) continue;
    if (forward) {
      const cursor = set.iter(line.to + 1);
      for (; cursor.value; cursor.next()) {
        if (cursor.from <= line.to || !isBlock(cursor.value)) continue;
        if (!best || cursor.from < best.from) best = { from: cursor.from, to: cursor.to };
        break;
      }
    } else {
      let last: Span | null = null;
      set.between(0, line.from, (from, to, value) => {
        if (to < line.from && isBlock(value) && (!last || to > last.to)) last = { from, to };
      });
      if (last && (!best || (last as Span).to > best.to)) best = last;
    }
  }
  return best;
}

function arrow(view: EditorView, forward: boolean): boolean {
  const { state } = view;
  if (state.readOnly || state.selection.ranges.length > 1 || !state.selection.main.empty) return false;
  const block = nearestBlock(state, forward);
  if (!block) return false;
  const start = state.selection.main;
  const moved = view.moveVertically(start, forward);
  if (forward ? moved.head < block.from : moved.head > block.to) return false;
  const edge = forward ? state.doc.lineAt(block.from).from : state.doc.lineAt(block.to).to;
  view.dispatch({ selection: EditorSelection.cursor(edge), userEvent: 'select' });
  let target = edge;
  const goal = start.goalColumn;
  if (goal !== undefined) {
    const coords = view.coordsAtPos(edge);
    const line = view.state.doc.lineAt(edge);
    if (coords) {
      const left = view.contentDOM.getBoundingClientRect().left + goal;
      const at = view.posAtCoords({ x: left, y: (coords.top + coords.bottom) / 2 });
      if (at !== null && at >= line.from && at <= line.to) target = at;
    }
  }
  view.dispatch({
    selection: EditorSelection.cursor(target, undefined, undefined, goal),
    scrollIntoView: true,
    userEvent: 'select',
  });
  return true;
}

/// ArrowDown and ArrowUp that open the next block widget for editing.
export function blockWidgetArrows(): Extension {
  return keymap.of([
    { key: 'ArrowDown', run: (v) => arrow(v, true) },
    { key: 'ArrowUp', run: (v) => arrow(v, false) },
  ]);
}

const OWN_PRESS = 'a, button, input, select, textarea, summary, label, audio, video';

/// A primary press on the widget puts the cursor at the widget's source, which then shows.
export function placeCursorOnWidget(element: HTMLElement, view: EditorView) {
  element.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !view.state.facet(EditorView.editable)) return;
    if (e.target instanceof Element && e.target.closest(OWN_PRESS)) return;
    e.preventDefault();
    let pos: number;
    try {
      pos = view.posAtDOM(element);
    } catch {
      return;
    }
    view.dispatch({ selection: { anchor: pos }, scrollIntoView: true, userEvent: 'select.pointer' });
    view.focus();
  });
}

// Heights by widget key and the width of the editor's content, so the height map is right before
// a widget is drawn. The content's width, not the widget's own: a widget narrower than the
// content (an X post) would otherwise make every other widget's estimate miss.
const measuredHeights = new Map<string, number>();
let lastWidth = 0;
const keyOf = Symbol('measuredHeightKey');
type Tracked = HTMLElement & { [keyOf]?: string };
const held = new WeakSet<HTMLElement>();

const observer: ResizeObserver | null =
  typeof ResizeObserver === 'function'
    ? new ResizeObserver((entries) => {
        for (const entry of entries) {
          const el = entry.target as Tracked;
          const key = el[keyOf];
          const content = el.closest('.cm-content');
          const width = content ? Math.round(content.clientWidth) : 0;
          if (!el.isConnected || key === undefined || width === 0 || held.has(el)) continue;
          lastWidth = width;
          measuredHeights.set(`${key}@${width}`, el.offsetHeight);
        }
      })
    : null;

export function trackWidgetHeight(element: HTMLElement, key: string) {
  (element as Tracked)[keyOf] = key;
  observer?.observe(element);
}

export function untrackWidgetHeight(element: HTMLElement) {
  observer?.unobserve(element);
}

export function estimatedWidgetHeight(key: string, fallback: number): number {
  return measuredHeights.get(`${key}@${lastWidth}`) ?? fallback;
}

/// Keeps a widget drawn again at the height it had last time while its content loads (a picture
/// from the cache still decodes after the widget is drawn): its height then changes only when the
/// content did, not once per redraw after the editor measured it. A widget never measured at this
/// width is not held.
export function holdWidgetHeight(element: HTMLElement, key: string) {
  const known = measuredHeights.get(`${key}@${lastWidth}`);
  if (known === undefined) return;
  held.add(element);
  element.style.height = `${known}px`;
  element.style.overflow = 'hidden';
}

/// Lets a held widget take its content's height, once the content is in.
export function releaseWidgetHeight(element: HTMLElement) {
  if (!held.delete(element)) return;
  element.style.height = '';
  element.style.overflow = '';
}

export function remeasureEditor(view: EditorView) {
  view.requestMeasure();
}
