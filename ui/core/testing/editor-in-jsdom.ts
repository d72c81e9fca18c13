import { mountEditor } from '../editor/host';

/// Mounts the app's one editor into `host` under jsdom, which lays nothing out: the editor only
/// asks ranges for their boxes, so they answer empty ones.
export function mountEditorInJsdom(host: HTMLElement) {
  Range.prototype.getClientRects = () =>
    ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  document.body.appendChild(host);
  mountEditor(host);
}
