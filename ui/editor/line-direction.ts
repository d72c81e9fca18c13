// Each line of a note is laid out in the direction of its own text: a Hebrew or Arabic paragraph
// right to left, the English one under it left to right. The browser finds a line's direction
// from its first strong character once the line says `dir="auto"`; the editor then reads it per
// line for the caret's moves. Only the drawn lines holding a right-to-left letter need saying it.

import { RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';

// The right-to-left scripts' letters: Hebrew, Arabic, Syriac, Thaana, N'Ko and the other scripts
// up to Arabic Extended, and the presentation forms of Hebrew and Arabic.
const RTL_LETTER = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/;
const autoDirection = Decoration.line({ attributes: { dir: 'auto' } });

function lineDirections(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const { doc } = view.state;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = doc.lineAt(pos);
      if (RTL_LETTER.test(line.text)) builder.add(line.from, line.from, autoDirection);
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

const directionPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = lineDirections(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = lineDirections(update.view);
    }
  },
  { decorations: (p) => p.decorations },
);

/// Per-line text direction for a note's editor.
export function lineDirection(): Extension {
  return [EditorView.perLineTextDirection.of(true), directionPlugin];
}
