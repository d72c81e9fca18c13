// The status pill floats over the bottom of the editor pane. The caret's line scrolls into view
// above it, so the end of the line being typed at the bottom of a note is never under it.

import { EditorView } from '@codemirror/view';

const GAP = 6;

/// The editor's bottom scroll margin: the height of the pill over its scroll area, when one is there.
export const statusPillMargin = EditorView.scrollMargins.of((view) => {
  const pill = view.dom.ownerDocument.querySelector('.status-pill');
  if (!pill) return null;
  const box = pill.getBoundingClientRect();
  const area = view.scrollDOM.getBoundingClientRect();
  if (box.height === 0 || box.left >= area.right || box.right <= area.left || box.top >= area.bottom || box.bottom <= area.top) return null;
  return { bottom: area.bottom - box.top + GAP };
});
