// The editor the host module mounts lives as long as the module; a test file mounts it once
// and ends it itself.

import { EditorView } from '@codemirror/view';
import { mountEditor } from '../host/host';

/// Mounts the app's one editor into `host` under jsdom, which lays nothing out: the editor only
/// asks ranges for their boxes, so they answer empty ones.
export function mountEditorInJsdom(host: HTMLElement) {
  Range.prototype.getClientRects = () =>
    ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  document.body.appendChild(host);
  mountEditor(host);
}

/// Destroys the editor mounted in `host` and removes the element. Its plugins' timers (the spell
/// checker's first check, say) would otherwise fire after the file's window is gone and fail the
/// run with an unhandled error.
export function unmountHostEditor(host: HTMLElement) {
  const dom = host.querySelector<HTMLElement>('.cm-editor');
  if (dom) EditorView.findFromDOM(dom)?.destroy();
  host.remove();
}
