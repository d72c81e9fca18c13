// Wikilinks drawn as link text: "[[Page]]" shows "Page", "[[Page|Label]]" shows "Label". The
// raw text shows, marked active, while the selection touches it. Following the link is link
// following's; an embed's "!" is not part of the match and stays for the embeds.

import type { Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';
import { inCodeNamedNode } from './code-places';
import { visibleMatches } from './visible-matches';

const WIKI = /\[\[([^[\]\n]+?)\]\]/g;
const link = Decoration.mark({ class: 'cm-wikilink' });
const active = Decoration.mark({ class: 'cm-wikilink cm-wikilink-active' });
const hidden = Decoration.replace({});


function build(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  for (const { from: a, to: b, match: m } of visibleMatches(view, WIKI)) {
    if (inCodeNamedNode(state, a + 1)) continue;
    if (selectionTouches(state.selection, a, b)) {
      out.push(active.range(a, b));
      continue;
    }
    const bar = m[1]!.indexOf('|');
    const labelFrom = bar >= 0 ? a + 2 + bar + 1 : a + 2;
    out.push(hidden.range(a, labelFrom), link.range(labelFrom, b - 2), hidden.range(b - 2, b));
  }
  out.sort((x, y) => x.from - y.from || x.to - y.to);
  return Decoration.set(
    out.filter((r) => r.from < r.to),
    true,
  );
}

// While the primary button is held the drawn form stays, as mark hiding's does: revealing the
// source under the pointer would move the text away from a click that follows the link.
export const wikilinkPlugin: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    held = false;
    released = false;
    constructor(readonly view: EditorView) {
      this.decorations = build(view);
      view.contentDOM.addEventListener('mousedown', this.onDown, true);
    }
    onDown = (e: MouseEvent) => {
      if (e.button !== 0) return;
      this.held = true;
      window.addEventListener('mouseup', this.onUp, true);
    };
    onUp = () => {
      window.removeEventListener('mouseup', this.onUp, true);
      this.held = false;
      this.released = true;
      setTimeout(() => {
        if (this.released && this.view.dom.isConnected) this.view.dispatch({});
      }, 0);
    };
    update(u: ViewUpdate) {
      if (this.held && u.selectionSet && !u.docChanged && !u.viewportChanged) {
        this.decorations = this.decorations.map(u.changes);
        return;
      }
      if (this.released || u.docChanged || u.viewportChanged || u.selectionSet) {
        this.released = false;
        this.decorations = build(u.view);
      }
    }
    destroy() {
      this.view.contentDOM.removeEventListener('mousedown', this.onDown, true);
      window.removeEventListener('mouseup', this.onUp, true);
    }
  },
  { decorations: (p) => p.decorations },
);
