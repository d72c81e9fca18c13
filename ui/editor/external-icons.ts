// A small icon after every link whose target leaves the site: inline and reference links,
// autolinks and bare addresses. Reference labels are looked up in the note's definitions.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, WidgetType, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';

/// Whether a link target leaves the site: "//host", or a scheme of two or more characters other
/// than file (a one-letter scheme is a drive letter).
export function isExternalUrl(target: string): boolean {
  const t = target.trim();
  if (t === '') return false;
  if (t.startsWith('//')) return true;
  if (t.startsWith('/') || t.startsWith('#')) return false;
  const m = /^([A-Za-z][A-Za-z0-9+.-]+):/.exec(t);
  return m !== null && m[1].toLowerCase() !== 'file';
}

/// A fresh icon span.
export function externalIconElement(): HTMLElement {
  const span = document.createElement('span');
  span.className = 'wx-external-icon';
  span.setAttribute('aria-hidden', 'true');
  return span;
}

class IconWidget extends WidgetType {
  eq() {
    return true;
  }
  toDOM() {
    return externalIconElement();
  }
}
const icon = Decoration.widget({ widget: new IconWidget(), side: 1 });

function referenceTargets(state: EditorState): Map<string, string> {
  const out = new Map<string, string>();
  const top = syntaxTree(state).topNode;
  for (let n = top.firstChild; n; n = n.nextSibling) {
    if (n.name !== 'LinkReference') continue;
    const label = n.getChild('LinkLabel');
    const url = n.getChild('URL');
    if (!label || !url) continue;
    const key = state.sliceDoc(label.from + 1, label.to - 1).trim().toLowerCase();
    if (!out.has(key)) out.set(key, state.sliceDoc(url.from, url.to));
  }
  return out;
}

function linkTarget(state: EditorState, node: SyntaxNode, refs: () => Map<string, string>): string | null {
  const url = node.getChild('URL');
  if (url) return state.sliceDoc(url.from, url.to).replace(/^<|>$/g, '').trim();
  const label = node.getChild('LinkLabel');
  let key: string | null = null;
  if (label) key = state.sliceDoc(label.from + 1, label.to - 1).trim().toLowerCase();
  if (key === null || key === '') {
    const marks = node.getChildren('LinkMark');
    if (marks.length >= 2) key = state.sliceDoc(marks[0].to, marks[1].from).trim().toLowerCase();
  }
  return key ? (refs().get(key) ?? null) : null;
}

function build(view: EditorView): DecorationSet {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  let refs: Map<string, string> | null = null;
  const lazyRefs = () => (refs ??= referenceTargets(state));
  const tree = syntaxTree(state);
  for (const { from, to } of view.visibleRanges)
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        if (ref.name === 'Image' || ref.name === 'LinkReference') return false;
        if (ref.name === 'Link' || ref.name === 'Autolink') {
          const target = linkTarget(state, ref.node, lazyRefs);
          if (target !== null && isExternalUrl(target)) out.push(icon.range(ref.to));
          return false;
        }
        if (ref.name === 'URL' && isExternalUrl(state.sliceDoc(ref.from, ref.to))) out.push(icon.range(ref.to));
        return undefined;
      },
    });
  return Decoration.set(out, true);
}

export const externalLinkIconPlugin: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = build(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || syntaxTree(u.startState) !== syntaxTree(u.state)) this.decorations = build(u.view);
    }
  },
  { decorations: (p) => p.decorations },
);
