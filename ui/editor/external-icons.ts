// A small icon after every link whose target leaves the site: inline and reference links,
// autolinks and bare addresses. Reference labels are looked up in the note's definitions.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range, Text } from '@codemirror/state';
import { Decoration, ViewPlugin, WidgetType, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import { DrawnFrom, replacedWithin, visibleWithin } from './paragraph-edit-view';
import type { SyntaxNode, Tree } from '@lezer/common';
import { anyLineWith } from './doc-text';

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

// The definitions walk every top-level block of the note; the answer for a tree and its text is
// kept, so a rebuild over the same ones (a scroll, the parse reaching further) walks none.
const targetsByTree = new WeakMap<Tree, { doc: Text; targets: Map<string, string> }>();

const noTargets: ReadonlyMap<string, string> = new Map();

function referenceTargets(state: EditorState): ReadonlyMap<string, string> {
  // A label and its colon sit on one line, so a note without "]:" on any line defines nothing.
  if (!anyLineWith(state.doc, ']:')) return noTargets;
  const tree = syntaxTree(state);
  const kept = targetsByTree.get(tree);
  if (kept && kept.doc === state.doc) return kept.targets;
  const targets = definedTargets(state, tree);
  targetsByTree.set(tree, { doc: state.doc, targets });
  return targets;
}

// A cursor steps over the top-level blocks without making a node object for each.
function definedTargets(state: EditorState, tree: Tree): Map<string, string> {
  const out = new Map<string, string>();
  const cursor = tree.cursor();
  if (!cursor.firstChild()) return out;
  do {
    if (cursor.name !== 'LinkReference') continue;
    const n = cursor.node;
    const label = n.getChild('LinkLabel');
    const url = n.getChild('URL');
    if (!label || !url) continue;
    const key = state.sliceDoc(label.from + 1, label.to - 1).trim().toLowerCase();
    if (!out.has(key)) out.set(key, state.sliceDoc(url.from, url.to));
  } while (cursor.nextSibling());
  return out;
}

function linkTarget(state: EditorState, node: SyntaxNode, refs: () => ReadonlyMap<string, string>): string | null {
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

/// The icons of the visible ranges, with the reference definitions read by `targetsOf` (the
/// plugin's own reader unless a test brings another).
export function externalIcons(view: EditorView, targetsOf: (state: EditorState) => ReadonlyMap<string, string> = referenceTargets): DecorationSet {
  return Decoration.set(iconsIn(view, view.visibleRanges, targetsOf), true);
}

// The icons of `ranges`, in order.
function iconsIn(
  view: EditorView,
  ranges: readonly { from: number; to: number }[],
  targetsOf: (state: EditorState) => ReadonlyMap<string, string> = referenceTargets,
): Range<Decoration>[] {
  const { state } = view;
  const out: Range<Decoration>[] = [];
  let refs: ReadonlyMap<string, string> | null = null;
  const lazyRefs = () => (refs ??= targetsOf(state));
  const tree = syntaxTree(state);
  for (const { from, to } of ranges)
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
  return out;
}

export const externalLinkIconPlugin: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    drawnFrom: DrawnFrom;
    constructor(view: EditorView) {
      this.decorations = externalIcons(view);
      this.drawnFrom = new DrawnFrom(view);
    }
    // A link's icon hangs on its own block and the reference definitions, which are blocks of
    // their own: an edit inside one paragraph changes only that paragraph's icons.
    update(u: ViewUpdate) {
      if (!(u.docChanged || u.viewportChanged || syntaxTree(u.startState) !== syntaxTree(u.state))) return;
      const edited = this.drawnFrom.movedOver(u);
      if (edited) {
        const icons = iconsIn(u.view, visibleWithin(u.view, edited.from, edited.to));
        this.decorations = replacedWithin(this.decorations, u, edited.from, edited.to, icons);
      } else {
        this.decorations = externalIcons(u.view);
        this.drawnFrom.drawn(u.view);
      }
    }
  },
  { decorations: (p) => p.decorations },
);
