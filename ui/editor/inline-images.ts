// The note's own pictures drawn in the editor. A line of nothing but pictures (or a run of such
// lines) is replaced by a row of them and shows its source, pictures below, while the selection
// touches it; pictures on a line with text are drawn in a row below the line, whose source
// stays. A paragraph the site lays out as a grid is drawn with the site's own column rules.

import { syntaxTree } from '@codemirror/language';
import { RangeSetBuilder, StateEffect, StateField, type EditorState, type Extension, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { pictureNodes, picturesKeptOver } from './picture-nodes';
import type { ImageGridRules } from '../core/dialect/image-grid-rules';
import { pathKey } from '../core/paths';
import { parseImageSize, formatImageSize, type ImageSize } from '../core/text/image-size';
import { imageUrlCache } from '../core/image-cache';
import { installImageChangeListener } from '../core/image-cache';
import {
  blockWidgetSources,
  estimatedWidgetHeight,
  holdWidgetHeight,
  releaseWidgetHeight,
  remeasureEditor,
  trackWidgetHeight,
  untrackWidgetHeight,
} from './block-widgets';
import {
  attachFramePicking,
  frameControls,
  frameIndex,
  frameKey,
  imagePicking,
  imageRowsOf,
  imageRowsSource,
  type FrameElement,
  rowItems,
  type ImageItem,
  type RowItem,
} from './image-picking';
import type { ImageContext } from './media/contexts';
import { imageBlocks, pickedImage, type ImageBlock } from './picked-image';
import { parseCatchUpPlugin } from './parse-catch-up';
import { linesWith } from './doc-text';

/// Carried by a transaction that must redraw the pictures (a file changed on disk).
export const refreshImages = StateEffect.define<null>();

export type Occurrence = { from: number; to: number; src: string; label: string; size: ImageSize | null; embed: boolean };

type ImageFieldValue = {
  deco: DecorationSet;
  replaced: DecorationSet;
  blocks: ImageBlock[];
  selKey: string;
  tree: Tree;
  // The context's answers the decorations were built with.
  grids: ImageGridRules | null;
  wikiEmbeds: boolean;
};

const sameItem = (a: RowItem, b: RowItem) =>
  a.absPath === b.absPath &&
  a.label === b.label &&
  a.src === b.src &&
  a.version === b.version &&
  a.embed === b.embed &&
  (a.size?.width ?? null) === (b.size?.width ?? null) &&
  (a.size?.height ?? null) === (b.size?.height ?? null);

const keyOfItem = (item: RowItem) => [pathKey(item.absPath), item.version, formatImageSize(item.size), item.label].join('|');

function errorName(item: RowItem): string {
  if (item.label) return item.label;
  const last = item.src.split(/[/\\]/).pop() ?? item.src;
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

export class ImageRowWidget extends WidgetType {
  constructor(
    readonly items: readonly RowItem[],
    readonly grid: number | null,
    readonly context: () => ImageContext,
  ) {
    super();
  }
  get rowKey() {
    return `${this.grid ?? ''}|${this.items.map(keyOfItem).join('|')}`;
  }
  eq(other: ImageRowWidget) {
    return other.grid === this.grid && other.items.length === this.items.length && other.items.every((it, i) => sameItem(it, this.items[i]));
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(this.rowKey, 128);
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const outer = document.createElement('div');
    outer.className = 'wx-inline-image';
    trackWidgetHeight(outer, this.rowKey);
    holdWidgetHeight(outer, this.rowKey);
    const row = document.createElement('div');
    outer.append(row);
    outer.addEventListener('mousedown', (e) => {
      if (e.button !== 0 || !view.state.facet(EditorView.editable)) return;
      if (e.target instanceof Element && e.target.closest('.wx-image-frame')) return;
      e.preventDefault();
      const end = widgetEnd(view, outer);
      if (end === null) return;
      view.focus();
      view.dispatch({ selection: { anchor: end }, userEvent: 'select.pointer' });
    });
    this.fill(row, view, []);
    return outer;
  }
  updateDOM(dom: HTMLElement, view: EditorView) {
    const row = dom.firstElementChild as HTMLElement | null;
    if (!row || !row.classList.contains('wx-image-row')) return false;
    releaseWidgetHeight(dom);
    trackWidgetHeight(dom, this.rowKey);
    this.fill(row, view, [...row.children] as FrameElement[]);
    return true;
  }
  private fill(row: HTMLElement, view: EditorView, offered: FrameElement[]) {
    row.className = this.grid === null ? 'wx-image-row' : `wx-image-row is-grid wx-grid-${this.grid}`;
    const frames = this.items.map((item, i) => {
      const key = keyOfItem(item);
      const at = offered.findIndex((f) => f[frameKey] === key);
      const frame = at >= 0 ? offered.splice(at, 1)[0] : this.frame(item, key, view);
      frame[frameIndex] = i;
      return frame;
    });
    row.replaceChildren(...frames);
    settled(row);
  }
  private frame(item: RowItem, key: string, view: EditorView): FrameElement {
    const frame = document.createElement('div') as FrameElement;
    frame.className = 'wx-image-frame';
    frame[frameKey] = key;
    const placeholder = document.createElement('div');
    placeholder.className = 'wx-inline-image-placeholder';
    frame.append(placeholder);
    attachFramePicking(view, frame);
    const fail = () => {
      if (!frame.isConnected) return;
      const chip = document.createElement('span');
      chip.className = 'wx-inline-image-error';
      chip.textContent = `Missing image: ${errorName(item)}`;
      frame.replaceChildren(chip);
      settled(frame);
      remeasureEditor(view);
    };
    const context = this.context();
    imageUrlCache.load((p) => context.load(p), item.absPath).then((url) => {
      if (!frame.isConnected) return;
      const img = document.createElement('img');
      img.className = 'wx-inline-image-img';
      img.alt = item.label;
      img.draggable = false;
      if (item.size) {
        img.style.width = `${item.size.width}px`;
        img.style.maxHeight = 'none';
        if (item.size.height != null) {
          img.style.height = `${item.size.height}px`;
          img.style.objectFit = 'cover';
        }
      }
      const show = () => {
        if (!frame.isConnected) return;
        frame.replaceChildren(img, ...frameControls(view, frame, img));
        settled(frame);
        remeasureEditor(view);
      };
      img.addEventListener('error', fail);
      img.src = url;
      if (img.complete && img.naturalWidth > 0) show();
      else img.addEventListener('load', show, { once: true });
    }, fail);
    return frame;
  }
  destroy(dom: HTMLElement) {
    untrackWidgetHeight(dom);
  }
}

// A row drawn again is held at its last height until none of its frames waits for its picture.
function settled(inside: HTMLElement) {
  const outer = inside.closest<HTMLElement>('.wx-inline-image');
  if (outer && !outer.querySelector('.wx-inline-image-placeholder')) releaseWidgetHeight(outer);
}

// The position a press in a row's empty space puts the cursor at: the end of its block or line.
function widgetEnd(view: EditorView, outer: HTMLElement): number | null {
  let pos: number;
  try {
    pos = view.posAtDOM(outer);
  } catch {
    return null;
  }
  const block = imageRowsOf(view.state)?.blocks.find((b) => b.from === pos || b.to === pos);
  return block ? block.to : view.state.doc.lineAt(pos).to;
}

const touches = (state: EditorState, from: number, to: number) => state.selection.ranges.some((r) => r.from <= to && r.to >= from);

const WIKI_EMBED = /!\[\[([^[\]\n]+?)\]\]/g;

/// The pictures of the note, in document order.
export function findOccurrences(state: EditorState, context: ImageContext): Occurrence[] {
  const out: Occurrence[] = [];
  const tree = syntaxTree(state);
  const { doc } = state;
  for (const { from, to, value } of pictureNodes(tree, doc)) {
    const { text, size } = parseImageSize(value.label);
    out.push({ from, to, src: value.url, label: text, size, embed: false });
  }
  // An embed never spans a line break, so the lines holding one are searched on their own; only
  // those the parser has reached, as for the image nodes.
  if (context.wikiEmbeds)
    for (const line of linesWith(doc, '![[', tree.length))
      for (const m of line.text.matchAll(WIKI_EMBED)) {
        const at = line.from + m.index;
        if (/code/i.test(tree.resolveInner(at + 1, 1).name)) continue;
        const { text: name, size } = parseImageSize(m[1].trim());
        if (name.trim() === '') continue;
        out.push({ from: at, to: at + m[0].length, src: name.trim(), label: '', size, embed: true });
      }
  return out.sort((a, b) => a.from - b.from);
}

// How many grid columns' rule a run of pictures takes, or null when it is no grid.
function gridCount(state: EditorState, from: number, to: number, items: ImageItem[], rules: ImageGridRules | null): number | null {
  if (!rules || items.length < 2) return null;
  if (rules.skipsSized && items.some((i) => i.size)) return null;
  let paragraph: { from: number; to: number } | null = null;
  let hardBreak = false;
  syntaxTree(state).iterate({
    from,
    to,
    enter(ref) {
      if (paragraph) return false;
      if (ref.name === 'Paragraph') {
        paragraph = { from: ref.from, to: ref.to };
        ref.node.cursor().iterate((c) => {
          if (c.name === 'HardBreak') hardBreak = true;
        });
        return false;
      }
    },
  });
  const p = paragraph as { from: number; to: number } | null;
  if (!p || hardBreak) return null;
  const { doc } = state;
  if (doc.lineAt(p.from).number !== doc.lineAt(from).number || doc.lineAt(p.to).number !== doc.lineAt(to).number) return null;
  return Math.min(items.length, 6);
}

function selectionKey(state: EditorState, blocks: readonly ImageBlock[]): string {
  const touched = blocks.map((b, i) => (touches(state, b.from, b.to) ? i : -1)).filter((i) => i >= 0);
  const pick = state.field(pickedImage, false);
  return `${touched.join(',')}|${pick ? `${pick.from}${pick.keepSource ? 's' : ''}` : ''}`;
}

function buildImages(state: EditorState, contextOf: () => ImageContext): ImageFieldValue {
  const context = contextOf();
  applyGridStyles(context.imageGrids);
  const { doc } = state;
  const byLine = new Map<number, Occurrence[]>();
  for (const o of findOccurrences(state, context)) {
    const line = doc.lineAt(o.from);
    if (o.to > line.to) continue;
    const list = byLine.get(line.number);
    if (list) list.push(o);
    else byLine.set(line.number, [o]);
  }
  const decos: { from: number; to: number; deco: Decoration }[] = [];
  const replaced = new RangeSetBuilder<Decoration>();
  const blocks: ImageBlock[] = [];
  const pick = state.field(pickedImage, false);
  let run: { first: number; last: number; items: ImageItem[] } | null = null;
  const closeRun = () => {
    if (!run) return;
    const from = doc.line(run.first).from;
    const to = doc.line(run.last).to;
    blocks.push({ from, to });
    const widget = new ImageRowWidget(rowItems(run.items, to), gridCount(state, from, to, run.items, context.imageGrids), contextOf);
    const pickHolds = pick && !pick.keepSource && pick.from >= from && pick.from <= to;
    if (!state.readOnly && touches(state, from, to) && !pickHolds) {
      decos.push({ from: to, to, deco: Decoration.widget({ widget, block: true, side: 1 }) });
    } else {
      const deco = Decoration.replace({ widget, block: true });
      decos.push({ from, to, deco });
      replaced.add(from, to, deco);
    }
    run = null;
  };
  for (const [lineNo, list] of [...byLine.entries()].sort((a, b) => a[0] - b[0])) {
    const line = doc.line(lineNo);
    const items: ImageItem[] = [];
    let rest = '';
    let at = line.from;
    for (const o of list) {
      rest += doc.sliceString(at, Math.max(at, o.from));
      at = Math.max(at, o.to);
      const absPath = context.resolve(o.src);
      if (absPath !== null)
        items.push({ absPath, label: o.label, size: o.size, src: o.src, version: imageUrlCache.generation(absPath), embed: o.embed, from: o.from, to: o.to });
    }
    rest += doc.sliceString(at, line.to);
    if (rest.trim() === '' && items.length === list.length) {
      if (run && run.last === lineNo - 1) {
        run.last = lineNo;
        run.items.push(...items);
      } else {
        closeRun();
        run = { first: lineNo, last: lineNo, items };
      }
    } else {
      closeRun();
      if (items.length > 0) decos.push({ from: line.to, to: line.to, deco: Decoration.widget({ widget: new ImageRowWidget(rowItems(items, line.to), null, contextOf), block: true, side: 1 }) });
    }
  }
  closeRun();
  return {
    deco: Decoration.set(decos.map((d) => d.deco.range(d.from, d.to)), true),
    replaced: replaced.finish(),
    blocks,
    selKey: selectionKey(state, blocks),
    tree: syntaxTree(state),
    grids: context.imageGrids,
    wikiEmbeds: context.wikiEmbeds,
  };
}

/// The pictures drawn from scratch for `state`, as the field draws them.
export const imagesDrawnFrom = (state: EditorState, contextOf: () => ImageContext): DecorationSet => buildImages(state, contextOf).deco;

// The pictures moved over an edit inside one top-level block that leaves its pictures as they
// were (see `picturesKeptOver`). Null where they must be found again.
function movedImages(value: ImageFieldValue, tr: Transaction, context: ImageContext): ImageFieldValue | null {
  if (context.imageGrids !== value.grids || context.wikiEmbeds !== value.wikiEmbeds) return null;
  if (!picturesKeptOver(value.tree, tr, context.wikiEmbeds ? ['![['] : [])) return null;
  const blocks = value.blocks.map((b) => ({ from: tr.changes.mapPos(b.from, 1), to: tr.changes.mapPos(b.to, -1) }));
  const selKey = selectionKey(tr.state, blocks);
  if (selKey !== value.selKey) return null;
  return { ...value, deco: value.deco.map(tr.changes), replaced: value.replaced.map(tr.changes), blocks, selKey, tree: syntaxTree(tr.state) };
}

function imageField(contextOf: () => ImageContext) {
  const field = StateField.define<ImageFieldValue>({
    create: (s) => buildImages(s, contextOf),
    update(value, tr) {
      const refreshed = tr.effects.some((e) => e.is(refreshImages));
      if (tr.docChanged && !refreshed && !tr.reconfigured) {
        const moved = movedImages(value, tr, contextOf());
        if (moved) return moved;
      }
      if (
        tr.docChanged ||
        refreshed ||
        tr.reconfigured ||
        syntaxTree(tr.state) !== value.tree ||
        selectionKey(tr.state, value.blocks) !== value.selKey
      )
        return buildImages(tr.state, contextOf);
      return value;
    },
    provide: (f) => [
      EditorView.decorations.from(f, (v) => v.deco),
      blockWidgetSources.of((s) => s.field(f, false)?.replaced),
      imageBlocks.from(f, (v) => v.blocks),
      imageRowsSource.of((s) => s.field(f, false)),
    ],
  });
  return field;
}

let lastGrid: ImageGridRules | null | undefined;

/// Writes the site's grid column rules into the page (once per configuration object).
export function applyGridStyles(config: ImageGridRules | null) {
  if (typeof document === 'undefined' || config === lastGrid) return;
  lastGrid = config;
  const existing = document.getElementById('wx-image-grid-style');
  if (config === null) {
    existing?.remove();
    return;
  }
  const rules: string[] = [];
  for (const r of config.rules) {
    const rule = `.wx-inline-image .wx-image-row.is-grid.wx-grid-${r.count} { grid-template-columns: repeat(${r.columns}, minmax(0, 1fr)); }`;
    rules.push(r.media ? `@media ${r.media} { ${rule} }` : rule);
  }
  const img = '.wx-inline-image .wx-image-row.is-grid .wx-inline-image-img';
  if (config.fit) rules.push(`${img} { object-fit: ${config.fit}; }`);
  if (config.aspectRatio) rules.push(`${img} { aspect-ratio: ${config.aspectRatio}; height: auto !important; }`);
  const el = existing ?? document.head.appendChild(Object.assign(document.createElement('style'), { id: 'wx-image-grid-style' }));
  el.textContent = rules.join('\n');
}

const STYLE = `
.wx-inline-image { margin: 0; padding: 4px 0; max-width: 100%; }
.wx-image-row { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 8px; max-width: 100%; }
.wx-image-row.is-grid { display: grid; grid-template-columns: minmax(0, 1fr); align-items: stretch; }
.wx-image-row.is-grid .wx-image-frame { display: block; min-width: 0; }
.wx-image-row.is-grid .wx-inline-image-img { width: 100% !important; height: 100% !important; max-height: none !important; object-fit: cover; }
.wx-image-row.is-grid .wx-inline-image-placeholder { width: 100%; }
.wx-image-row.is-grid .wx-image-handle { display: none; }
.wx-image-frame { position: relative; display: inline-block; max-width: 100%; line-height: 0; border-radius: 6px; outline: 2px solid transparent; outline-offset: 1px; }
.wx-image-frame.is-selected { outline-color: var(--accent); }
.wx-inline-image-img { display: block; margin: 0; max-width: 100%; max-height: 480px; object-fit: contain; border-radius: 6px; border: 1px solid var(--border); }
.wx-inline-image-placeholder { display: block; margin: 0; height: 120px; width: min(100%, 360px); background: var(--bg-2); border: 1px solid var(--border-soft); border-radius: 6px; }
.wx-inline-image-error { display: inline-flex; align-items: center; margin: 0; padding: 2px 8px; font-size: 12.5px; line-height: 1.5; color: var(--text-dim); background: var(--bg-2); border: 1px solid var(--border); border-radius: 6px; }
.wx-image-source, .wx-image-handle { position: absolute; opacity: 0; transition: opacity 90ms ease; }
.wx-image-frame:hover .wx-image-source, .wx-image-frame:hover .wx-image-handle,
.wx-image-frame.is-selected .wx-image-source, .wx-image-frame.is-selected .wx-image-handle { opacity: 1; }
.wx-image-source { top: 6px; right: 6px; width: 24px; height: 24px; display: flex; align-items: center; justify-content: center; padding: 0; font: 600 11px/1 var(--font-mono, ui-monospace, monospace); color: var(--text); background: var(--bg-1); border: 1px solid var(--border); border-radius: 5px; cursor: pointer; }
.wx-image-source:hover { background: var(--bg-hover); border-color: var(--accent); }
.wx-image-handle { right: 3px; bottom: 3px; width: 14px; height: 14px; display: flex; align-items: center; justify-content: center; color: var(--text); filter: drop-shadow(0 0 1.5px var(--bg-0, rgba(0, 0, 0, 0.75))); cursor: nwse-resize; }
.wx-image-handle svg { display: block; margin: 0 1px 1px 0; }
.wx-image-resizing, .wx-image-resizing * { user-select: none; cursor: nwse-resize !important; }
.wx-image-picked .cm-cursorLayer { visibility: hidden; }
.cm-reading .wx-image-source, .cm-reading .wx-image-handle { display: none; }
`;

function injectStyle() {
  if (typeof document === 'undefined' || document.getElementById('wx-inline-images-style')) return;
  const el = document.createElement('style');
  el.id = 'wx-inline-images-style';
  el.textContent = STYLE;
  document.head.append(el);
}

/// Registers the view for redraws when a picture changes on disk.
export const imageViewRegistry = ViewPlugin.fromClass(
  class {
    unregister: () => void;
    constructor(view: EditorView) {
      this.unregister = imageUrlCache.registerView({
        onScreen: () => view.dom.isConnected,
        redrawImages: () => view.dispatch({ effects: refreshImages.of(null) }),
      });
    }
    destroy() {
      this.unregister();
    }
  },
);

/// Inline pictures and their picking, for a note whose files `context` finds.
export function inlineImages(context: () => ImageContext): Extension {
  injectStyle();
  installImageChangeListener();
  const field = imageField(context);
  return [pickedImage, field, parseCatchUpPlugin((s) => s.field(field, false)?.tree), imageViewRegistry, imagePicking()];
}
