// Wikilinks drawn as link text: "[[Page]]" shows "Page", "[[Page|Label]]" shows "Label". The
// raw text shows, marked active, while the selection touches it. Following the link is link
// following's; an embed's "!" is not part of the match and stays for the embeds.

import type { Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';
import { inCodeNamedNode } from './code-places';

const WIKI = /\[\[([^[\]\n]+?)\]\]/g;
const link = Decoration.mark({ class: 'cm-wikilink' });
const active = Decoration.mark({ class: 'cm-wikilink cm-wikilink-active' });
const hidden = Decoration.replace({});


function build(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    const start = state.doc.lineAt(from).from;
    const text = state.sliceDoc(start, state.doc.lineAt(to).to);
    for (const m of text.matchAll(WIKI)) {
      const a = start + m.index;
      const b = a + m[0].length;
      if (inCodeNamedNode(state, a + 1)) continue;
      if (selectionTouches(state.selection, a, b)) {
        out.push(active.range(a, b));
        continue;
      }
      const bar = m[1].indexOf('|');
      const labelFrom = bar >= 0 ? a + 2 + bar + 1 : a + 2;
      out.push(hidden.range(a, labelFrom), link.range(labelFrom, b - 2), hidden.range(b - 2, b));
    }
  }
  out.sort((x, y) => x.from - y.from || x.to - y.to);
  return Decoration.set(
    out.filter((r) => r.from < r.to),
    true,
  );
}

export const wikilinkPlugin: Extension = ViewPlugin.fromClass(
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
