// Bullet glyphs in place of the "-", "*" and "+" marks of bullet lists, by depth.

import { syntaxTree } from '@codemirror/language';
import type { Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, WidgetType, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { selectionTouches } from './touch';
import { overlapsCodePlace } from './code-places';

const GLYPHS = ['•', '◦', '▪'];

class BulletWidget extends WidgetType {
  constructor(readonly glyph: string) {
    super();
  }
  eq(other: BulletWidget) {
    return other.glyph === this.glyph;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-list-bullet';
    span.textContent = this.glyph;
    span.setAttribute('aria-hidden', 'true');
    return span;
  }
  // A click on a bullet places the cursor like a click on text.
  ignoreEvent() {
    return false;
  }
}

const widgets = GLYPHS.map((g) => Decoration.replace({ widget: new BulletWidget(g) }));

function build(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  const tree = syntaxTree(state);
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        if (ref.name !== 'ListMark') return;
        const text = state.sliceDoc(ref.from, ref.to);
        if (text !== '-' && text !== '*' && text !== '+') return;
        const node = ref.node;
        if (node.nextSibling?.name === 'Task') return;
        const line = state.doc.lineAt(ref.from);
        if (selectionTouches(state.selection, line.from, line.to) || overlapsCodePlace(state, ref.from, ref.to)) return;
        let depth = -1;
        for (let p = node.parent; p; p = p.parent) if (p.name === 'BulletList') depth++;
        out.push(widgets[Math.min(Math.max(depth, 0), 2)].range(ref.from, ref.to));
      },
    });
  }
  return Decoration.set(out, true);
}

export const listBulletPlugin: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = build(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || u.selectionSet || syntaxTree(u.startState) !== syntaxTree(u.state))
        this.decorations = build(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);
