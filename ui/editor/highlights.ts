// "==text==" drawn highlighted, the delimiters hidden until the selection touches it.

import type { Extension, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';
import { inCodeNamedNode } from './code-places';
import { visibleMatches } from './visible-matches';

const HIGHLIGHT = /(?<!=)==(?!=)((?:(?!==)[^\n])+)==/g;
const text = Decoration.mark({ class: 'wx-hl' });
const delimiter = Decoration.mark({ class: 'wx-hl wx-hl-mark' });
const hidden = Decoration.replace({});


function build(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  for (const { from: a, to: b } of visibleMatches(view, HIGHLIGHT)) {
    if (inCodeNamedNode(state, a + 2)) continue;
    const edge = selectionTouches(state.selection, a, b) ? delimiter : hidden;
    out.push(edge.range(a, a + 2), text.range(a + 2, b - 2), edge.range(b - 2, b));
  }
  return Decoration.set(out, true);
}

const theme = EditorView.baseTheme({
  '.wx-hl': { background: 'var(--mark-bg)', borderRadius: '2px' },
  '.wx-hl.wx-hl-mark': { background: 'none', color: 'var(--text-faint)' },
});

const plugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = build(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || u.selectionSet) this.decorations = build(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);

export const highlightPlugin: Extension = [plugin, theme];
