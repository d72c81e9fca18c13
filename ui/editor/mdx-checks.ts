// Component checks of an MDX note: a top-level component the project does not know, one used
// without an import, and an import nothing uses are underlined, each with a title saying why.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { Component } from './components';
import { readJsxTag } from './mdx-scan';
import { statementNames } from './mdx-imports';

const unknownMark = Decoration.mark({ class: 'cm-mdx-diag cm-mdx-diag-unknown', attributes: { title: 'Unknown component (not in project catalog)' } });
const missingMark = Decoration.mark({ class: 'cm-mdx-diag cm-mdx-diag-missing', attributes: { title: 'Component used but not imported' } });
const unusedMark = Decoration.mark({ class: 'cm-mdx-diag cm-mdx-diag-unused', attributes: { title: 'Imported but unused in this file' } });

const TAG_NODES = new Set(['MDXJsxBlock', 'MDXJsxSelfClosing', 'MDXJsxUnclosed', 'MDXJsxTextComponent']);

const capitalised = (name: string) => /^[A-Za-z_$]/.test(name) && name[0] === name[0].toUpperCase();
const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Which of `names` some tag of the note uses (at any depth; a member tag "Foo.Bar" uses Foo). The
// text is searched for "<Name" and each hit confirmed in the tree, which costs far less per
// keystroke than walking every node of a long note.
function tagNamesUsed(state: EditorState, names: readonly string[]): Set<string> {
  const used = new Set<string>();
  const text = state.sliceDoc();
  const tree = syntaxTree(state);
  const search = new RegExp(`<(${names.map(escapeRegExp).join('|')})(?=[\\s/>.]|$)`, 'g');
  for (let m = search.exec(text); m && used.size < names.length; m = search.exec(text)) {
    if (used.has(m[1])) continue;
    for (let n: SyntaxNode | null = tree.resolveInner(m.index + 1, 1); n; n = n.parent) {
      if (n.name === 'FencedCode' || n.name === 'MDXImport' || n.name === 'MDXExport') break;
      if (TAG_NODES.has(n.name) && n.from === m.index) {
        used.add(m[1]);
        break;
      }
    }
  }
  return used;
}

/// The check marks of a note against the catalogue's names.
export function checkMarks(state: EditorState, known: ReadonlySet<string>): DecorationSet {
  const tree = syntaxTree(state);
  const marks: Range<Decoration>[] = [];
  const imported = new Map<string, { from: number; to: number }>();
  const used: { name: string; from: number; to: number }[] = [];
  for (let n = tree.topNode.firstChild; n; n = n.nextSibling) {
    if (n.name === 'MDXImport') {
      const text = state.sliceDoc(n.from, n.to);
      for (const name of statementNames(text)) {
        if (imported.has(name)) continue;
        const at = new RegExp(`(^|[^\\w$])(${escapeRegExp(name)})(?![\\w$])`).exec(text.slice(6));
        const from = at ? n.from + 6 + at.index + at[1].length : n.from;
        imported.set(name, { from, to: at ? from + name.length : Math.min(n.to, n.from + 6) });
      }
    } else if (n.name === 'MDXJsxSelfClosing' || n.name === 'MDXJsxBlock') {
      const tag = readJsxTag(state.sliceDoc(n.from, Math.min(n.to, n.from + 8_192)), 0);
      if (tag && !tag.closing && capitalised(tag.name)) used.push({ name: tag.name, from: n.from + tag.nameFrom, to: n.from + tag.nameTo });
    }
  }
  for (const u of used) {
    if (!known.has(u.name)) marks.push(unknownMark.range(u.from, u.to));
    if (!imported.has(u.name.split('.')[0])) marks.push(missingMark.range(u.from, u.to));
  }
  const wanted = [...imported.keys()].filter(capitalised);
  if (wanted.length) {
    const usedAnywhere = tagNamesUsed(state, wanted);
    for (const name of wanted) {
      const at = imported.get(name)!;
      if (!usedAnywhere.has(name)) marks.push(unusedMark.range(at.from, at.to));
    }
  }
  return Decoration.set(marks, true);
}

const checksTheme = EditorView.baseTheme({
  '.cm-mdx-diag': { textDecorationLine: 'underline', textDecorationStyle: 'wavy', textDecorationThickness: '1px', textUnderlineOffset: '2px', textDecorationSkipInk: 'none' },
  '.cm-mdx-diag-unknown': { textDecorationColor: 'color-mix(in srgb, var(--warning, #d0a24a) 80%, transparent)' },
  '.cm-mdx-diag-missing': { textDecorationColor: 'color-mix(in srgb, var(--danger, #e5534b) 72%, transparent)' },
  '.cm-mdx-diag-unused': { textDecorationColor: 'color-mix(in srgb, var(--text-faint) 90%, transparent)' },
});

/// The component checks, against the catalogue that `catalogue` answers at each update.
export function mdxChecks(catalogue: () => readonly Component[]): Extension {
  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      key: string;
      constructor(view: EditorView) {
        this.key = this.names().key;
        this.decorations = checkMarks(view.state, this.names().set);
      }
      names() {
        const list = catalogue().map((c) => c.name);
        return { key: list.join('\u0000'), set: new Set(list) };
      }
      update(u: ViewUpdate) {
        const names = this.names();
        // The tree counts as the document: the background parser may finish a part later.
        const treeMoved = syntaxTree(u.state) !== syntaxTree(u.startState);
        if (!u.docChanged && !treeMoved && names.key === this.key) return;
        this.key = names.key;
        this.decorations = checkMarks(u.state, names.set);
      }
    },
    { decorations: (p) => p.decorations },
  );
  return [plugin, checksTheme];
}
