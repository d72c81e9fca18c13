// Component checks of an MDX note: a top-level component the project does not know, one used
// without an import, and an import nothing uses are underlined, each with a title saying why.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range, Transaction } from '@codemirror/state';
import type { SyntaxNode, TreeCursor } from '@lezer/common';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { Component } from './components';
import { statementNames } from './mdx-imports';
import { keptParagraphEdit, type EditedParagraph } from './tree-spans';

const unknownMark = Decoration.mark({ class: 'cm-mdx-diag cm-mdx-diag-unknown', attributes: { title: 'Unknown component (not in project catalog)' } });
const missingMark = Decoration.mark({ class: 'cm-mdx-diag cm-mdx-diag-missing', attributes: { title: 'Component used but not imported' } });
const unusedMark = Decoration.mark({ class: 'cm-mdx-diag cm-mdx-diag-unused', attributes: { title: 'Imported but unused in this file' } });

const TAG_NODES = new Set(['MDXJsxBlock', 'MDXJsxSelfClosing', 'MDXJsxUnclosed', 'MDXJsxTextComponent']);

const capitalised = (name: string) => /^[A-Za-z_$]/.test(name) && name[0] === name[0].toUpperCase();
const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Where some tag of the note within `from`-`to` first uses each of `names` it uses (at any depth;
// a member tag "Foo.Bar" uses Foo). The text is searched for "<Name" and each hit confirmed in the
// tree, which costs far less per keystroke than walking every node of a long note.
function tagUses(state: EditorState, names: readonly string[], from = 0, to = state.doc.length): Map<string, number> {
  const used = new Map<string, number>();
  if (names.length === 0) return used;
  const text = state.sliceDoc(from, to);
  const tree = syntaxTree(state);
  const search = new RegExp(`<(${names.map(escapeRegExp).join('|')})(?=[\\s/>.]|$)`, 'g');
  for (let m = search.exec(text); m && used.size < names.length; m = search.exec(text)) {
    if (used.has(m[1])) continue;
    const at = from + m.index;
    for (let n: SyntaxNode | null = tree.resolveInner(at + 1, 1); n; n = n.parent) {
      if (n.name === 'FencedCode' || n.name === 'MDXImport' || n.name === 'MDXExport') break;
      if (TAG_NODES.has(n.name) && n.from === at) {
        used.set(m[1], at);
        break;
      }
    }
  }
  return used;
}

// Where the name of the tag that opens the component block at `c` lies, as its parse read it;
// the cursor is left where it was.
function tagNameOf(c: TreeCursor): { from: number; to: number } | null {
  let depth = 0;
  let at: { from: number; to: number } | null = null;
  while (c.firstChild()) {
    depth++;
    if (c.name === 'MDXTagName') at = { from: c.from, to: c.to };
    if (c.name !== 'MDXTagOpen') break;
  }
  while (depth-- > 0) c.parent();
  return at;
}

/// A note's check marks, with the first use of each imported name that some tag uses.
type Checks = { marks: DecorationSet; uses: Map<string, number>; wanted: readonly string[] };

/// The check marks of a note against the catalogue's names.
export function checkMarks(state: EditorState, known: ReadonlySet<string>): DecorationSet {
  return checksOf(state, known).marks;
}

function checksOf(state: EditorState, known: ReadonlySet<string>): Checks {
  const tree = syntaxTree(state);
  const marks: Range<Decoration>[] = [];
  const imported = new Map<string, { from: number; to: number }>();
  const used: { name: string; from: number; to: number }[] = [];
  // A cursor, not a node per block: this walks every top-level block of the note.
  const n = tree.cursor();
  if (n.firstChild()) do {
    if (n.name === 'MDXImport') {
      const text = state.sliceDoc(n.from, n.to);
      for (const name of statementNames(text)) {
        if (imported.has(name)) continue;
        const at = new RegExp(`(^|[^\\w$])(${escapeRegExp(name)})(?![\\w$])`).exec(text.slice(6));
        const from = at ? n.from + 6 + at.index + at[1].length : n.from;
        imported.set(name, { from, to: at ? from + name.length : Math.min(n.to, n.from + 6) });
      }
    } else if (n.name === 'MDXJsxSelfClosing' || n.name === 'MDXJsxBlock') {
      const at = tagNameOf(n);
      const name = at && state.sliceDoc(at.from, at.to);
      if (at && name && capitalised(name)) used.push({ name, from: at.from, to: at.to });
    }
  } while (n.nextSibling());
  for (const u of used) {
    if (!known.has(u.name)) marks.push(unknownMark.range(u.from, u.to));
    if (!imported.has(u.name.split('.')[0])) marks.push(missingMark.range(u.from, u.to));
  }
  const wanted = [...imported.keys()].filter(capitalised);
  const uses = tagUses(state, wanted);
  for (const name of wanted) {
    const at = imported.get(name)!;
    if (!uses.has(name)) marks.push(unusedMark.range(at.from, at.to));
  }
  return { marks: Decoration.set(marks, true), uses, wanted };
}

// The checks moved over an edit inside one top-level paragraph (`keptParagraphEdit`), which leaves
// the imports and top-level components as they were: only which names some tag uses may change,
// by the uses in the paragraph. Null when a name's use is gained or lost, or the first use known
// of a name lies in the paragraph, and the checks are made again.
function movedOver(checks: Checks, tr: Transaction, paragraph: EditedParagraph): Checks | null {
  const { changes } = tr;
  const fresh = tagUses(tr.state, checks.wanted, paragraph.from, paragraph.to);
  const uses = new Map<string, number>();
  for (const name of checks.wanted) {
    const was = checks.uses.get(name);
    if (was !== undefined && was >= paragraph.from && was <= paragraph.toBefore) return null;
    const now = was === undefined ? fresh.get(name) : changes.mapPos(was);
    if ((was === undefined) !== (now === undefined)) return null;
    if (now !== undefined) uses.set(name, now);
  }
  return { marks: checks.marks.map(changes), uses, wanted: checks.wanted };
}

const checksTheme = EditorView.baseTheme({
  '.cm-mdx-diag': { textDecorationLine: 'underline', textDecorationStyle: 'wavy', textDecorationThickness: '1px', textUnderlineOffset: '2px', textDecorationSkipInk: 'none' },
  '.cm-mdx-diag-unknown': { textDecorationColor: 'color-mix(in srgb, var(--warning, #d0a24a) 80%, transparent)' },
  '.cm-mdx-diag-missing': { textDecorationColor: 'color-mix(in srgb, var(--danger, #e5534b) 72%, transparent)' },
  '.cm-mdx-diag-unused': { textDecorationColor: 'color-mix(in srgb, var(--text-faint) 90%, transparent)' },
});

/// The component checks, against the catalogue that `catalogue` answers at each update.
export function mdxChecks(catalogue: () => readonly Component[]): Extension {
  return [mdxChecksPlugin(catalogue), checksTheme];
}

/// The plugin drawing the component checks.
export function mdxChecksPlugin(catalogue: () => readonly Component[]) {
  return ViewPlugin.fromClass(
    class {
      checks: Checks;
      key: string;
      constructor(view: EditorView) {
        const names = this.names();
        this.key = names.key;
        this.checks = checksOf(view.state, names.set);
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
        const paragraph = names.key === this.key && u.transactions.length === 1 ? keptParagraphEdit(syntaxTree(u.startState), u.transactions[0]) : null;
        this.key = names.key;
        this.checks = (paragraph && movedOver(this.checks, u.transactions[0], paragraph)) ?? checksOf(u.state, names.set);
      }
      get decorations() {
        return this.checks.marks;
      }
    },
    { decorations: (p) => p.decorations },
  );
}
