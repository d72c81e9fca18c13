// The note's cover image as a wide banner above everything else in the editor, when the setting
// asks for it. Web images show directly; vault images are read through the note's media paths.

import { StateEffect, StateField, type Extension } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import { imageMimeType } from '../core/kinds';
import { remeasureEditor } from './block-widgets';
import type { BannerContext } from './media/contexts';

/// Carried by a transaction after `showBanner` or `bannerHeight` changed.
export const refreshBanner = StateEffect.define<null>();

const urls = new WeakMap<HTMLElement, string>();

export class BannerWidget extends WidgetType {
  constructor(
    readonly src: string,
    readonly alt: string,
    readonly height: number,
    readonly context: () => BannerContext,
  ) {
    super();
  }
  eq(other: BannerWidget) {
    return other.src === this.src && other.alt === this.alt && other.height === this.height;
  }
  get estimatedHeight() {
    return this.height + 10;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const outer = document.createElement('div');
    outer.className = 'wx-banner';
    // The editor's context menu is not the banner's.
    outer.addEventListener('contextmenu', (e) => e.stopPropagation());
    const frame = document.createElement('div');
    frame.className = 'wx-banner-frame';
    frame.style.height = `${this.height}px`;
    outer.append(frame);
    const missing = () => {
      const notice = document.createElement('div');
      notice.className = 'wx-banner-missing';
      notice.textContent = `Cover image not found: ${this.src}`;
      frame.replaceChildren(notice);
      remeasureEditor(view);
    };
    const img = document.createElement('img');
    img.className = 'wx-banner-img';
    img.alt = this.alt;
    img.draggable = false;
    img.addEventListener('error', () => {
      if (frame.isConnected) missing();
    });
    if (/^https?:\/\//i.test(this.src)) {
      img.src = this.src;
      frame.append(img);
      return outer;
    }
    const context = this.context();
    const path = context.resolve(this.src);
    if (path === null) {
      missing();
      return outer;
    }
    context.load(path).then(
      (bytes) => {
        if (!frame.isConnected) return;
        const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: imageMimeType(path) }));
        urls.set(outer, url);
        img.addEventListener('load', () => remeasureEditor(view), { once: true });
        img.src = url;
        frame.replaceChildren(img);
      },
      () => {
        if (frame.isConnected) missing();
      },
    );
    return outer;
  }
  destroy(dom: HTMLElement) {
    const url = urls.get(dom);
    if (url) URL.revokeObjectURL(url);
  }
}

function build(context: () => BannerContext): DecorationSet {
  const ctx = context();
  if (!ctx.enabled) return Decoration.none;
  const src = ctx.src.trim();
  if (src === '') return Decoration.none;
  const widget = new BannerWidget(src, ctx.alt, ctx.height, context);
  return Decoration.set([Decoration.widget({ widget, block: true, side: -2 }).range(0)]);
}

const STYLE = `
.wx-banner { margin: 0; padding: 0 0 10px; width: 100%; }
.wx-banner-frame { width: 100%; overflow: hidden; border-radius: 8px; background: var(--bg-2); border: 1px solid var(--border-soft, var(--border)); }
.wx-banner-img { display: block; width: 100%; height: 100%; object-fit: cover; }
.wx-banner-missing { display: flex; align-items: center; justify-content: center; height: 100%; font-size: 12.5px; color: var(--text-faint); text-align: center; padding: 0 12px; }
`;

function injectStyle() {
  if (typeof document === 'undefined' || document.getElementById('wx-banner-style')) return;
  const el = document.createElement('style');
  el.id = 'wx-banner-style';
  el.textContent = STYLE;
  document.head.append(el);
}

/// The banner of a note whose cover `context` describes.
export function bannerField(context: () => BannerContext): Extension {
  injectStyle();
  return StateField.define<DecorationSet>({
    create: () => build(context),
    update(value, tr) {
      if (tr.docChanged || tr.effects.some((e) => e.is(refreshBanner))) return build(context);
      return value;
    },
    provide: (f) => EditorView.decorations.from(f),
  });
}
