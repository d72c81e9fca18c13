// Several selection ranges: Alt-click adds one (Ctrl-click does not), Alt-drag selects a
// rectangle, and the pointer shows a crosshair while Alt is held.

import { EditorState, type Extension } from '@codemirror/state';
import { EditorView, crosshairCursor, rectangularSelection } from '@codemirror/view';

export const multiSelectionSetup: Extension = [
  EditorState.allowMultipleSelections.of(true),
  rectangularSelection({ eventFilter: (e) => e.altKey && e.button === 0 }),
  crosshairCursor({ key: 'Alt' }),
  EditorView.clickAddsSelectionRange.of((e) => e.altKey),
];
