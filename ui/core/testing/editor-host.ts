// The editor the host module mounts lives as long as the module; a test file ends it itself.

import { EditorView } from '@codemirror/view';

/// Destroys the editor mounted in `host` and removes the element. Its plugins' timers (the spell
/// checker's first check, say) would otherwise fire after the file's window is gone and fail the
/// run with an unhandled error.
export function unmountHostEditor(host: HTMLElement) {
  const dom = host.querySelector<HTMLElement>('.cm-editor');
  if (dom) EditorView.findFromDOM(dom)?.destroy();
  host.remove();
}
