// A drawn picture acts like an object in a word processor: a click picks it (accent outline, no
// caret), Backspace or Delete removes it with its line, typing starts a new line after it, copy
// and cut take its Markdown source, the corner grip resizes it and writes the size into the
// source. Reading mode edits nothing, so none of it acts there.

import { EditorSelection, Facet, Prec, type EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, type DecorationSet } from '@codemirror/view';
import { formatImageSize, parseImageSize, type ImageSize } from '../core/text/image-size';
import { pickedImage, setPickedImage, type ImageBlock, type PickedImage } from './picked-image';

/// One picture of a row, with its positions in the current document.
export type ImageItem = {
  absPath: string;
  label: string;
  size: ImageSize | null;
  src: string;
  version: number;
  embed: boolean;
  from: number;
  to: number;
};

/// One picture as its row's widget keeps it: its positions counted back from the end of the row's
/// decoration, so that a row moved over an edit elsewhere still tells where its pictures are.
export type RowItem = Omit<ImageItem, 'from' | 'to'> & { fromEnd: number; toEnd: number };

/// The items of a row whose decoration ends at `end`, as its widget keeps them.
export const rowItems = (items: readonly ImageItem[], end: number): RowItem[] =>
  items.map(({ from, to, ...picture }) => ({ ...picture, fromEnd: end - from, toEnd: end - to }));

/// What the inline images publish for picking: their decorations, replaced blocks and blocks.
export type ImageRows = { deco: DecorationSet; replaced: DecorationSet; blocks: readonly ImageBlock[] };
export const imageRowsSource = Facet.define<(state: EditorState) => ImageRows | undefined>();

export const frameIndex = Symbol('wx-frame-index');
export const frameKey = Symbol('wx-frame-key');
export type FrameElement = HTMLElement & { [frameIndex]?: number; [frameKey]?: string };

export const imageRowsOf = (state: EditorState): ImageRows | undefined => {
  for (const source of state.facet(imageRowsSource)) {
    const rows = source(state);
    if (rows) return rows;
  }
  return undefined;
};

const editable = (view: EditorView) => view.state.facet(EditorView.editable) && !view.state.readOnly;

type RowLike = { items: readonly RowItem[] };
const isRow = (w: unknown): w is RowLike => !!w && Array.isArray((w as RowLike).items);

/// The rows whose decoration starts or ends at `pos`, with their items' positions.
export function rowsAt(state: EditorState, pos: number): { items: readonly ImageItem[] }[] {
  const rows = imageRowsOf(state);
  const out: { items: readonly ImageItem[] }[] = [];
  rows?.deco.between(pos, pos, (from, to, value) => {
    const widget = value.spec.widget;
    if (!(from === pos || to === pos) || !isRow(widget)) return;
    out.push({ items: widget.items.map(({ fromEnd, toEnd, ...picture }) => ({ ...picture, from: to - fromEnd, to: to - toEnd })) });
  });
  return out;
}

/// The item a frame element draws, with current positions, or null.
export function frameItem(view: EditorView, frame: FrameElement): ImageItem | null {
  const index = frame[frameIndex];
  const row = frame.closest('.wx-inline-image');
  if (index === undefined || !row) return null;
  let pos: number;
  try {
    pos = view.posAtDOM(row);
  } catch {
    return null;
  }
  for (const r of rowsAt(view.state, pos)) if (r.items[index]) return r.items[index];
  return null;
}

/// The picked item: at the pick's start, else at its line's end, else at the end of its block.
export function pickedItem(state: EditorState): ImageItem | null {
  const pick = state.field(pickedImage, false);
  if (!pick) return null;
  const find = (pos: number) => {
    for (const r of rowsAt(state, pos)) for (const item of r.items) if (item.from === pick.from) return item;
    return null;
  };
  const found = find(pick.from) ?? find(state.doc.lineAt(pick.from).to);
  if (found) return found;
  for (const b of imageRowsOf(state)?.blocks ?? []) {
    if (b.from <= pick.from && pick.from <= b.to) {
      const item = find(b.to);
      if (item) return item;
    }
  }
  return null;
}

function covered(set: DecorationSet, from: number, to: number): boolean {
  let hit = false;
  set.between(from, to, (a, b) => {
    if (a <= from && b >= to) hit = true;
  });
  return hit;
}

/// Picks the picture a frame draws; answers whether it did.
export function pickFrame(view: EditorView, frame: FrameElement): boolean {
  const rows = imageRowsOf(view.state);
  const item = frameItem(view, frame);
  if (!item || !rows || !editable(view)) return false;
  const keepSource = !covered(rows.replaced, item.from, item.to) && rows.blocks.some((b) => b.from <= item.from && item.to <= b.to);
  view.focus();
  view.dispatch({
    selection: EditorSelection.cursor(item.to),
    effects: setPickedImage.of({ from: item.from, to: item.to, keepSource }),
    userEvent: 'select.pointer',
  });
  return true;
}

/// Puts the cursor into the picture's source, which then shows.
export function editFrameSource(view: EditorView, frame: FrameElement) {
  const item = frameItem(view, frame);
  if (!item || !editable(view)) return;
  view.focus();
  view.dispatch({
    selection: EditorSelection.cursor(item.to),
    effects: setPickedImage.of(null),
    scrollIntoView: true,
    userEvent: 'select',
  });
}

/// The range that deleting a picture removes, so no stray blank lines or spaces stay behind.
export function deletionRange(state: EditorState, item: { from: number; to: number }): { from: number; to: number } {
  const { doc } = state;
  const line = doc.lineAt(item.from);
  const before = doc.sliceString(line.from, item.from);
  const after = doc.sliceString(item.to, line.to);
  const blank = (s: string) => s.trim() === '';
  if (blank(before) && blank(after)) {
    if (line.number < doc.lines) {
      let to = line.to + 1;
      const prev = line.number > 1 ? doc.line(line.number - 1) : null;
      const next = doc.line(line.number + 1);
      if (prev && blank(prev.text) && blank(next.text) && next.number < doc.lines) to = next.to + 1;
      return { from: line.from, to };
    }
    return { from: line.number > 1 ? line.from - 1 : line.from, to: line.to };
  }
  if (/^[ \t]/.test(after)) return { from: item.from, to: item.to + 1 };
  if (/[ \t]$/.test(before)) return { from: item.from - 1, to: item.to };
  return { from: item.from, to: item.to };
}

function deletePicked(view: EditorView, userEvent: string): boolean {
  const item = pickedItem(view.state);
  if (!item || !editable(view)) return false;
  const range = deletionRange(view.state, item);
  view.dispatch({
    changes: range,
    selection: EditorSelection.cursor(range.from),
    effects: setPickedImage.of(null),
    scrollIntoView: true,
    userEvent,
  });
  return true;
}

function typeAfterPicked(view: EditorView, text: string): boolean {
  const pick = view.state.field(pickedImage, false);
  if (!pick || !editable(view)) return false;
  const at = view.state.doc.lineAt(pick.to).to;
  const insert = '\n' + text;
  view.dispatch({
    changes: { from: at, insert },
    selection: EditorSelection.cursor(at + insert.length),
    effects: setPickedImage.of(null),
    scrollIntoView: true,
    userEvent: text ? 'input.type' : 'input',
  });
  return true;
}

/// The source of an item with a new size suffix; null for a Markdown image without "](".
export function sizedSource(source: string, item: Pick<ImageItem, 'embed' | 'src'>, size: ImageSize): string | null {
  if (item.embed) return `![[${item.src}${formatImageSize(size)}]]`;
  const close = source.indexOf('](');
  if (!source.startsWith('![') || close < 0) return null;
  const { text } = parseImageSize(source.slice(2, close));
  return `![${text}${formatImageSize(size)}${source.slice(close)}`;
}

function writeSize(view: EditorView, frame: FrameElement, size: ImageSize) {
  const item = frameItem(view, frame);
  if (!item || !editable(view)) return;
  const old = view.state.sliceDoc(item.from, item.to);
  const next = sizedSource(old, item, size);
  if (next === null || next === old) return;
  const keepSource = view.state.field(pickedImage, false)?.keepSource ?? false;
  view.dispatch({
    changes: { from: item.from, to: item.to, insert: next },
    selection: EditorSelection.cursor(item.from + next.length),
    effects: setPickedImage.of({ from: item.from, to: item.from + next.length, keepSource }),
    userEvent: 'input.resize',
  });
}

const MIN_WIDTH = 32;

function startResize(view: EditorView, frame: FrameElement, grip: HTMLElement, img: HTMLImageElement, e: PointerEvent) {
  e.preventDefault();
  e.stopPropagation();
  const item = frameItem(view, frame);
  if (!item || !editable(view)) return;
  pickFrame(view, frame);
  const startX = e.clientX;
  const startY = e.clientY;
  const rect = img.getBoundingClientRect();
  const w0 = rect.width;
  const h0 = rect.height;
  const dragsHeight = item.size?.height != null;
  const aspect = h0 === 0 ? 1 : w0 / h0;
  const widest = Math.max(64, view.contentDOM.clientWidth);
  let width = Math.round(w0);
  let height = Math.round(h0);
  grip.setPointerCapture?.(e.pointerId);
  document.body.classList.add('wx-image-resizing');
  img.style.maxHeight = 'none';
  const move = (m: PointerEvent) => {
    width = Math.round(Math.min(widest, Math.max(MIN_WIDTH, w0 + (m.clientX - startX))));
    img.style.width = `${width}px`;
    if (dragsHeight) {
      height = Math.round(Math.max(MIN_WIDTH, h0 + (m.clientY - startY)));
      img.style.height = `${height}px`;
    } else height = Math.round(width / aspect);
  };
  const end = () => {
    grip.removeEventListener('pointermove', move);
    grip.removeEventListener('pointerup', end);
    grip.removeEventListener('pointercancel', end);
    document.body.classList.remove('wx-image-resizing');
    writeSize(view, frame, { width, height: dragsHeight ? height : null });
  };
  grip.addEventListener('pointermove', move);
  grip.addEventListener('pointerup', end);
  grip.addEventListener('pointercancel', end);
}

const SVG_NS = 'http://www.w3.org/2000/svg';

/// The source button and the grip of a loaded picture.
export function frameControls(view: EditorView, frame: FrameElement, img: HTMLImageElement): HTMLElement[] {
  const source = document.createElement('button');
  source.type = 'button';
  source.className = 'wx-image-source';
  source.textContent = '</>';
  source.title = 'Edit source';
  source.setAttribute('aria-label', 'Edit image source');
  source.addEventListener('mousedown', (e) => e.preventDefault());
  source.addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    editFrameSource(view, frame);
  });

  const grip = document.createElement('div');
  grip.className = 'wx-image-handle';
  grip.title = 'Drag to resize';
  const svg = document.createElementNS(SVG_NS, 'svg');
  for (const [k, v] of Object.entries({ viewBox: '0 0 12 12', width: '12', height: '12', 'aria-hidden': 'true' })) svg.setAttribute(k, v);
  const path = document.createElementNS(SVG_NS, 'path');
  for (const [k, v] of Object.entries({
    d: 'M11 1L1 11M11 5.5L5.5 11M11 10L10 11',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '1.6',
    'stroke-linecap': 'round',
  }))
    path.setAttribute(k, v);
  svg.append(path);
  grip.append(svg);
  grip.addEventListener('mousedown', (e) => e.preventDefault());
  grip.addEventListener('pointerdown', (e) => {
    if (e.button === 0) startResize(view, frame, grip, img, e);
  });
  return [source, grip];
}

const onControl = (target: EventTarget | null) => target instanceof Element && !!target.closest('.wx-image-source, .wx-image-handle');

/// The press and double click of a frame: pick, or edit the source.
export function attachFramePicking(view: EditorView, frame: FrameElement) {
  frame.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || onControl(e.target)) return;
    e.preventDefault();
    pickFrame(view, frame);
  });
  frame.addEventListener('dblclick', (e) => {
    if (onControl(e.target)) return;
    e.preventDefault();
    editFrameSource(view, frame);
  });
}

function markPickedFrames(view: EditorView, pick: PickedImage | null) {
  for (const el of view.contentDOM.querySelectorAll<FrameElement>('.wx-image-frame')) {
    const on = pick !== null && frameItem(view, el)?.from === pick.from;
    el.classList.toggle('is-selected', on);
  }
}

/// The picking pieces of the inline-image extension list.
export function imagePicking(): Extension {
  return [
    Prec.high(
      keymap.of([
        { key: 'Backspace', run: (v) => deletePicked(v, 'delete.image') },
        { key: 'Delete', run: (v) => deletePicked(v, 'delete.image') },
        {
          key: 'Escape',
          run: (v) => {
            if (!v.state.field(pickedImage, false)) return false;
            v.dispatch({ effects: setPickedImage.of(null) });
            return true;
          },
        },
        { key: 'Enter', run: (v) => typeAfterPicked(v, '') },
      ]),
    ),
    EditorView.inputHandler.of((view, from, to, text) => from === to && !text.includes('\n') && typeAfterPicked(view, text)),
    EditorView.domEventHandlers({
      mousedown(e, view) {
        if (view.state.field(pickedImage, false) && !(e.target instanceof Element && e.target.closest('.wx-image-frame')))
          view.dispatch({ effects: setPickedImage.of(null) });
        return false;
      },
      copy(e, view) {
        const item = pickedItem(view.state);
        if (!item || !e.clipboardData) return false;
        e.clipboardData.setData('text/plain', view.state.sliceDoc(item.from, item.to));
        e.preventDefault();
        return true;
      },
      cut(e, view) {
        const item = pickedItem(view.state);
        if (!item || !e.clipboardData) return false;
        e.clipboardData.setData('text/plain', view.state.sliceDoc(item.from, item.to));
        e.preventDefault();
        deletePicked(view, 'delete.cut');
        return true;
      },
    }),
    EditorView.updateListener.of((u) => {
      const now = u.state.field(pickedImage, false) ?? null;
      const before = u.startState.field(pickedImage, false) ?? null;
      if (now || before || u.view.contentDOM.querySelector('.wx-image-frame.is-selected')) markPickedFrames(u.view, now);
    }),
    EditorView.editorAttributes.compute([pickedImage], (s): Record<string, string> => (s.field(pickedImage, false) ? { class: 'wx-image-picked' } : {})),
  ];
}
