// "==text==" drawn highlighted, the delimiters hidden until the selection touches it.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';
import { inCodeNamedNode } from './code-places';
import { visibleMatches } from './visible-matches';

const HIGHLIGHT = /(?<!=)==(?!=)((?:(?!==)[^\n])+)==/g;
const text = Decoration.mark({ class: 'wx-hl' });
const delimiter = Decoration.mark({ class: 'wx-hl wx-hl-mark' });
const hidden = Decoration.replace({});

type Span = { from: number; to: number };

// The highlights of the visible ranges outside code: what the selection does not change.
function findHighlights(view: EditorView): Span[] {
  const out: Span[] = [];
  for (const { from, to } of visibleMatches(view, HIGHLIGHT, '==')) if (!inCodeNamedNode(view.state, from + 2)) out.push({ from, to });
  return out;
}

function decorate(state: EditorState, found: readonly Span[]): DecorationSet {
  const out: Range<Decoration>[] = [];
  for (const { from: a, to: b } of found) {
    const edge = selectionTouches(state.selection, a, b) ? delimiter : hidden;
    out.push(edge.range(a, a + 2), text.range(a + 2, b - 2), edge.range(b - 2, b));
  }
  return Decoration.set(out, true);
}

/// The highlight decorations of the view as a fresh build draws them.
export const highlightDecorations = (view: EditorView): DecorationSet => decorate(view.state, findHighlights(view));

const theme = EditorView.baseTheme({
  '.wx-hl': { background: 'var(--mark-bg)', borderRadius: '2px' },
  '.wx-hl.wx-hl-mark': { background: 'none', color: 'var(--text-faint)' },
});

export const highlightMarks = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    found: Span[];
    constructor(view: EditorView) {
      this.found = findHighlights(view);
      this.decorations = decorate(view.state, this.found);
    }
    // A selection change only swaps the delimiters' look: the highlights found stay. The tree
    // says what is code, so its moving on finds them again.
    update(u: ViewUpdate) {
      const treeMoved = syntaxTree(u.startState) !== syntaxTree(u.state);
      if (u.docChanged || u.viewportChanged || treeMoved) this.found = findHighlights(u.view);
      else if (!u.selectionSet) return;
      this.decorations = decorate(u.state, this.found);
    }
  },
  { decorations: (p) => p.decorations },
);

export const highlightPlugin: Extension = [highlightMarks, theme];
