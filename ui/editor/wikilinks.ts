// Wikilinks drawn as link text: "[[Page]]" shows "Page", "[[Page|Label]]" shows "Label". The
// raw text shows, marked active, while the selection touches it. Following the link is link
// following's; an embed's "!" is not part of the match and stays for the embeds.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';
import { inCodeNamedNode } from './code-places';
import { visibleMatches } from './visible-matches';

const WIKI = /\[\[([^[\]\n]+?)\]\]/g;
const link = Decoration.mark({ class: 'cm-wikilink' });
const active = Decoration.mark({ class: 'cm-wikilink cm-wikilink-active' });
const hidden = Decoration.replace({});

type Found = { from: number; to: number; label: string };

// The wikilinks of the visible ranges outside code: what the selection does not change.
function findWikilinks(view: EditorView): Found[] {
  const out: Found[] = [];
  for (const { from, to, match } of visibleMatches(view, WIKI, '[[')) if (!inCodeNamedNode(view.state, from + 1)) out.push({ from, to, label: match[1]! });
  return out;
}

function decorate(state: EditorState, found: readonly Found[]): DecorationSet {
  const out: Range<Decoration>[] = [];
  for (const { from: a, to: b, label } of found) {
    if (selectionTouches(state.selection, a, b)) {
      out.push(active.range(a, b));
      continue;
    }
    const bar = label.indexOf('|');
    const labelFrom = bar >= 0 ? a + 2 + bar + 1 : a + 2;
    out.push(hidden.range(a, labelFrom), link.range(labelFrom, b - 2), hidden.range(b - 2, b));
  }
  out.sort((x, y) => x.from - y.from || x.to - y.to);
  return Decoration.set(
    out.filter((r) => r.from < r.to),
    true,
  );
}

/// The wikilink decorations of the view as a fresh build draws them.
export const wikilinkDecorations = (view: EditorView): DecorationSet => decorate(view.state, findWikilinks(view));

// While the primary button is held the drawn form stays, as mark hiding's does: revealing the
// source under the pointer would move the text away from a click that follows the link.
export const wikilinkPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    found: Found[];
    held = false;
    released = false;
    constructor(readonly view: EditorView) {
      this.found = findWikilinks(view);
      this.decorations = decorate(view.state, this.found);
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
      // A selection change only swaps drawn and raw forms: the links found stay. The tree says
      // what is code, so its moving on finds them again.
      const treeMoved = syntaxTree(u.startState) !== syntaxTree(u.state);
      if (u.docChanged || u.viewportChanged || treeMoved) this.found = findWikilinks(u.view);
      else if (!this.released && !u.selectionSet) return;
      this.released = false;
      this.decorations = decorate(u.state, this.found);
    }
    destroy() {
      this.view.contentDOM.removeEventListener('mousedown', this.onDown, true);
      window.removeEventListener('mouseup', this.onUp, true);
    }
  },
  { decorations: (p) => p.decorations },
);
