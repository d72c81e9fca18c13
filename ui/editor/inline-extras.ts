// Horizontal rules, footnote references and definitions, and link directives, drawn while the
// selection does not touch them. The line scan finds them anywhere; those in code places are
// dropped at the end.

import { syntaxTree } from '@codemirror/language';
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, WidgetType, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { openExternalLink } from '../core/messages/links';
import { selectionInside, selectionTouches } from './touch';
import { DrawnFrom, replacedWithin, visibleWithin } from './paragraph-edit-view';
import { frontmatterSpan, overlapsCodePlace } from './code-places';

class RuleWidget extends WidgetType {
  eq() {
    return true;
  }
  toDOM() {
    const wrap = document.createElement('div');
    wrap.className = 'cm-hr-wrap';
    wrap.setAttribute('aria-hidden', 'true');
    const rule = document.createElement('div');
    rule.className = 'cm-hr-rule';
    wrap.appendChild(rule);
    return wrap;
  }
}

class FootnoteRefWidget extends WidgetType {
  constructor(readonly label: string) {
    super();
  }
  eq(other: FootnoteRefWidget) {
    return other.label === this.label;
  }
  toDOM() {
    const a = document.createElement('a');
    a.className = 'cm-footnote-ref';
    a.href = `#fn-${encodeURIComponent(this.label)}`;
    a.textContent = this.label;
    a.title = `Footnote ${this.label}`;
    return a;
  }
  ignoreEvent() {
    return false;
  }
}

class DirectiveLinkWidget extends WidgetType {
  constructor(
    readonly label: string,
    readonly url: string,
  ) {
    super();
  }
  eq(other: DirectiveLinkWidget) {
    return other.label === this.label && other.url === this.url;
  }
  toDOM() {
    const a = document.createElement('a');
    a.className = 'cm-directive-link';
    a.href = this.url;
    a.title = this.url;
    a.textContent = this.label;
    a.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      void openExternalLink(this.url);
    });
    return a;
  }
  ignoreEvent() {
    return false;
  }
}

const rule = Decoration.replace({ widget: new RuleWidget() });
const RULE_LINE = /^\s{0,3}([-*_])(?:\s*\1){2,}\s*$/;
const DEFINITION = /^(?:\[\^([^\]]+)\]|\^([^\s:]+)):\s?/;
const REFERENCE = /\[\^([^\]]+)\](?!:)/g;
const DIRECTIVE = /:link([^{\n]+?)\s*\{id=([^\s}]+)[^}]*\}/g;

function inSetextHeading(state: EditorState, pos: number): boolean {
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(pos, -1); n; n = n.parent)
    if (n.name.startsWith('SetextHeading')) return true;
  return false;
}

/// The footnote, rule and link-directive decorations of the visible ranges, built whole.
export function inlineExtras(view: EditorView): DecorationSet {
  return Decoration.set(extrasIn(view, view.visibleRanges, frontmatterSpan(view.state.doc)?.to ?? -1));
}

// The decorations of `ranges`, in order, for a note whose front matter ends at `fmEnd`.
function extrasIn(view: EditorView, ranges: readonly { from: number; to: number }[], fmEnd: number): Range<Decoration>[] {
  const { state } = view;
  const sel = state.selection;
  const out: Range<Decoration>[] = [];
  const ruleLines = new Set<number>();
  const addRule = (lineFrom: number) => {
    if (lineFrom <= fmEnd || ruleLines.has(lineFrom)) return;
    ruleLines.add(lineFrom);
    const line = state.doc.lineAt(lineFrom);
    if (!selectionTouches(sel, line.from, line.to)) out.push(rule.range(line.from, line.to));
  };
  const tree = syntaxTree(state);
  for (const { from, to } of ranges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        if (ref.name === 'HorizontalRule') addRule(state.doc.lineAt(ref.from).from);
      },
    });
    for (let pos = from; pos <= to; ) {
      const line = state.doc.lineAt(pos);
      pos = line.to + 1;
      if (line.from <= fmEnd) continue;
      const text = line.text;
      if (RULE_LINE.test(text)) {
        // A setext heading's "---" underline is part of the heading, not a rule.
        if (!inSetextHeading(state, line.to)) addRule(line.from);
        continue;
      }
      const def = DEFINITION.exec(text);
      if (def) {
        const label = def[1] ?? def[2];
        out.push(
          Decoration.mark({ class: 'cm-footnote-def-mark', attributes: { id: `fn-${label}` } }).range(
            line.from,
            line.from + def[0].length,
          ),
        );
        continue;
      }
      for (const m of text.matchAll(REFERENCE)) {
        const a = line.from + m.index!;
        const b = a + m[0].length;
        if (!selectionTouches(sel, a, b))
          out.push(Decoration.replace({ widget: new FootnoteRefWidget(m[1]) }).range(a, b));
      }
      for (const m of text.matchAll(DIRECTIVE)) {
        const label = m[1].trim();
        const url = m[2].trim();
        if (label === '' || !/^https?:\/\//i.test(url)) continue;
        const a = line.from + m.index!;
        const b = a + m[0].length;
        if (!selectionTouches(sel, a, b))
          out.push(Decoration.replace({ widget: new DirectiveLinkWidget(label, url) }).range(a, b));
      }
    }
  }
  out.sort((x, y) => x.from - y.from || x.to - y.to);
  const kept: Range<Decoration>[] = [];
  let end = -1;
  for (const r of out) {
    if (r.from === r.to || r.from < end || overlapsCodePlace(state, r.from, r.to)) continue;
    kept.push(r);
    end = r.to;
  }
  return kept;
}

export const inlineExtrasPlugin: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    drawnFrom: DrawnFrom;
    constructor(view: EditorView) {
      this.decorations = inlineExtras(view);
      this.drawnFrom = new DrawnFrom(view);
    }
    // What is drawn here belongs to single lines, the rules to lines the tree shows, so a key
    // inside a paragraph past the front matter, the cursor inside it before and after, changes
    // only that paragraph's lines.
    update(u: ViewUpdate) {
      if (!(u.docChanged || u.viewportChanged || u.selectionSet || syntaxTree(u.startState) !== syntaxTree(u.state))) return;
      const edited = this.drawnFrom.movedOver(u);
      const fmEnd = edited ? Math.max(frontmatterSpan(u.startState.doc)?.to ?? -1, frontmatterSpan(u.state.doc)?.to ?? -1) : -1;
      if (
        edited &&
        fmEnd < edited.from &&
        selectionInside(u.startState.selection, edited.from, edited.toBefore) &&
        selectionInside(u.state.selection, edited.from, edited.to)
      ) {
        const extras = extrasIn(u.view, visibleWithin(u.view, edited.from, edited.to), fmEnd);
        this.decorations = replacedWithin(this.decorations, u, edited.from, edited.to, extras);
      } else {
        this.decorations = inlineExtras(u.view);
        this.drawnFrom.drawn(u.view);
      }
    }
  },
  { decorations: (p) => p.decorations },
);
