// Component chips: each top-level component of an MDX note drawn as a compact chip with its name
// and first props, and each inline self-closing component (in view) as a small inline chip. A click opens
// the component builder; Alt-click, the reveal button or a cursor on it shows the raw text.

import { syntaxTree } from '@codemirror/language';
import { StateField, type EditorState, type Extension, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { app } from '../core/state.svelte';
import { blockWidgetSources } from './block-widgets';
import { keptIfSame } from './kept-decorations';
import { parseCatchUpPlugin } from './parse-catch-up';
import { keptParagraphEdit, topLevelSpans, treeSpans, type SpanWalk } from './tree-spans';
import { touchedKey } from './touch';
import { parseComponentTag, type Component } from './components';
import { readJsxTag, type JsxTag } from './mdx-scan';

/// At most this many lines of one node get a line class.
export const MAX_MARKED_LINES = 401;

export type ChipInfo = {
  raw: string;
  name: string;
  tag: JsxTag | null;
  container: boolean;
  childLines: number;
  from: number;
  to: number;
  inline: boolean;
};

type Span = { from: number; to: number };
// `tags`: each chip's tag as read from its text, for the next build to look up.
type ChipState = { decorations: DecorationSet; atomic: DecorationSet; key: string; candidates: Span[]; tree: Tree; tags: TagReadings };
type TagReadings = Map<string, { tag: JsxTag | null; name: string }>;

const REVEAL_WORD = 'Alt-click';

const touches = (state: EditorState, r: Span) => state.selection.ranges.some((s) => s.from <= r.to && s.to >= r.from);

/// The chip of a node's text: its tag read, or a name cut from the text when it cannot be.
export function chipInfo(raw: string, from: number, to: number, inline: boolean, container: boolean, childLines: number, known?: TagReadings): ChipInfo {
  let read = known?.get(raw);
  if (!read) {
    const tag = readJsxTag(raw, 0);
    read = { tag, name: tag ? tag.name : raw.replace(inline ? /^</ : /^<\/?/, '').split(/[\s/>]/)[0] };
  }
  return { raw, name: read.name, tag: read.tag, container, childLines, from, to, inline };
}

/// Marks each of a node's lines (at most 401) with a line class.
export function lineMarks(state: EditorState, from: number, to: number, spec: Parameters<typeof Decoration.line>[0], out: Range<Decoration>[]) {
  const first = state.doc.lineAt(from).number;
  const last = Math.min(state.doc.lineAt(to).number, first + MAX_MARKED_LINES - 1);
  const deco = Decoration.line(spec);
  for (let n = first; n <= last; n++) out.push(deco.range(state.doc.line(n).from));
}

class ChipWidget extends WidgetType {
  /// `lead`: how far into the widget's range the node starts (a block chip covers whole lines).
  constructor(
    readonly info: ChipInfo,
    readonly catalogue: () => readonly Component[],
    readonly lead = 0,
  ) {
    super();
  }
  // A chip moved by an edit before it stays the same chip: it reads its place from where it is
  // drawn when clicked.
  eq(other: ChipWidget) {
    return other.info.raw === this.info.raw && other.info.inline === this.info.inline && other.lead === this.lead;
  }
  // Where the node is now.
  private placeIn(view: EditorView, el: HTMLElement): { from: number; to: number } {
    const { from, to } = this.info;
    try {
      const at = view.posAtDOM(el) + this.lead;
      return { from: at, to: at + (to - from) };
    } catch {
      return { from, to };
    }
  }
  get estimatedHeight() {
    return this.info.inline ? -1 : 28;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView): HTMLElement {
    const { info } = this;
    const el: HTMLElement = document.createElement(info.inline ? 'span' : 'div');
    el.className = info.inline ? 'wx-chip wx-chip-inline' : 'wx-chip';
    el.dataset.name = info.name;
    el.tabIndex = -1;
    el.setAttribute('role', 'button');
    const count = info.tag?.attrs.length ?? 0;
    el.setAttribute(
      'aria-label',
      `${info.name || 'Fragment'} component, ${count} ${count === 1 ? 'prop' : 'props'}. Click to edit, ${REVEAL_WORD} to reveal.`,
    );
    const span = (cls: string, text: string) => {
      const s = document.createElement('span');
      s.className = cls;
      s.textContent = text;
      return s;
    };
    if (!info.inline) el.appendChild(icon());
    el.appendChild(span('wx-chip-name', info.name || '<>'));
    const attrs = info.tag?.attrs ?? [];
    if (info.inline) {
      const first = attrs.find((a) => a.kind === 'string');
      if (first) el.appendChild(span('wx-chip-prop', info.raw.slice(first.valueFrom + 1, first.valueTo - 1)));
    } else if (attrs.length) {
      const props = span('wx-chip-props', '');
      for (const a of attrs.slice(0, 3)) {
        let text = a.name;
        if (a.kind === 'string') {
          text = `${a.name}=${info.raw.slice(a.valueFrom, a.valueTo)}`;
          if (text.length > 24) text = text.slice(0, 24) + '…';
        } else if (a.kind === 'expression') text = `${a.name}={…}`;
        const prop = span('wx-chip-prop', text);
        if (a.kind === 'expression') prop.classList.add('wx-chip-prop-expr');
        props.appendChild(prop);
      }
      if (attrs.length > 3) props.appendChild(span('wx-chip-prop wx-chip-more', `+${attrs.length - 3}`));
      el.appendChild(props);
    }
    if (info.container) el.appendChild(span('wx-chip-children', info.childLines === 1 ? '1 line' : `${info.childLines} lines`));
    if (!info.inline) {
      const reveal = document.createElement('button');
      reveal.type = 'button';
      reveal.className = 'wx-chip-reveal';
      reveal.title = `Reveal raw JSX (${REVEAL_WORD})`;
      reveal.setAttribute('aria-label', 'Reveal raw JSX');
      reveal.textContent = '</>';
      reveal.addEventListener('mousedown', (e) => {
        e.preventDefault();
        e.stopPropagation();
        revealChip(view, this.placeIn(view, el).from);
      });
      el.appendChild(reveal);
    }
    el.addEventListener('mousedown', (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      const place = this.placeIn(view, el);
      if (e.altKey || e.button !== 0) return revealChip(view, place.from);
      const edit = info.name ? parseComponentTag(info.raw, place.from, place.to, this.catalogue()) : null;
      if (!edit) return revealChip(view, place.from);
      app.componentEdit = edit;
      app.componentBuilderOpen = true;
    });
    return el;
  }
}

function icon(): HTMLElement {
  const wrap = document.createElement('span');
  wrap.className = 'wx-chip-icon';
  wrap.setAttribute('aria-hidden', 'true');
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('width', '12');
  svg.setAttribute('height', '12');
  const path = document.createElementNS(ns, 'path');
  path.setAttribute('d', 'M5.5 3 2 8l3.5 5M10.5 3 14 8l-3.5 5');
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', 'currentColor');
  path.setAttribute('stroke-width', '1.6');
  path.setAttribute('stroke-linecap', 'round');
  path.setAttribute('stroke-linejoin', 'round');
  svg.appendChild(path);
  wrap.appendChild(svg);
  return wrap;
}

/// Shows a chip's raw text: the cursor at its start, scrolled into view, the editor focused.
export function revealChip(view: EditorView, from: number) {
  view.dispatch({ selection: { anchor: from }, effects: EditorView.scrollIntoView(from, { y: 'nearest' }), userEvent: 'select' });
  view.focus();
}

// The top-level nodes the chips and line marks are drawn from, by kind, kept per block.
const Kind = { Block: 1, SelfClosing: 2, Unclosed: 3, Expression: 4 } as const;
const KINDS = new Map<string, number>([
  ['MDXJsxBlock', Kind.Block],
  ['MDXJsxSelfClosing', Kind.SelfClosing],
  ['MDXJsxUnclosed', Kind.Unclosed],
  ['MDXFlowExpression', Kind.Expression],
]);
const topLevelWalk: SpanWalk = { take: (t) => KINDS.has(t.name), enter: () => false, kind: (t) => KINDS.get(t.name)! };

// `known`: the tags the last build read, by their text: a tag is read from its text alone.
function build(state: EditorState, catalogue: () => readonly Component[], known?: TagReadings, spans = treeSpans(syntaxTree(state), topLevelWalk)): ChipState {
  const tree = syntaxTree(state);
  const decos: Range<Decoration>[] = [];
  const atomic: Range<Decoration>[] = [];
  const candidates: Span[] = [];
  const tags: TagReadings = new Map();
  const doc = state.doc;
  for (let i = 0; i < spans.length; i += 3) {
    const n = { from: spans[i], to: spans[i + 1] };
    const kind = spans[i + 2];
    if (kind === Kind.Block || kind === Kind.SelfClosing) {
      const last = doc.lineAt(n.to);
      // Prose after a component's closing tag on its line would hide inside the chip, where
      // Backspace could delete it unseen: such a component stays raw.
      if (state.sliceDoc(n.to, last.to).trim() !== '') continue;
      candidates.push(n);
      if (touches(state, n)) {
        lineMarks(state, n.from, n.to, { class: 'cm-mdx-active' }, decos);
        continue;
      }
      const first = doc.lineAt(n.from);
      const container = kind === Kind.Block;
      const info = chipInfo(state.sliceDoc(n.from, n.to), n.from, n.to, false, container, container ? Math.max(0, last.number - first.number - 1) : 0, known);
      tags.set(info.raw, { tag: info.tag, name: info.name });
      const chip = Decoration.replace({ widget: new ChipWidget(info, catalogue, n.from - first.from), block: true }).range(first.from, last.to);
      decos.push(chip);
      atomic.push(chip);
    } else if (kind === Kind.Unclosed) {
      lineMarks(state, n.from, n.to, { class: 'cm-mdx-degraded', attributes: { title: 'Unclosed component tag: chip disabled, shown as raw text' } }, decos);
    } else {
      lineMarks(state, n.from, n.to, { class: 'cm-mdx-expression' }, decos);
    }
  }
  candidates.sort((a, b) => a.from - b.from);
  return { decorations: Decoration.set(decos, true), atomic: Decoration.set(atomic, true), key: touchedKey(state.selection, candidates), candidates, tree, tags };
}

type InlineState = { decorations: DecorationSet; key: string; candidates: Span[] };

// Inline components, found in the visible ranges only: a walk over every inline node of a long
// note on each keystroke would cost more than the typing itself.
function buildInline(view: EditorView, catalogue: () => readonly Component[]): InlineState {
  const { state } = view;
  const tree = syntaxTree(state);
  const chips: Range<Decoration>[] = [];
  const candidates: Span[] = [];
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        const name = ref.name;
        if (name === 'FencedCode' || name === 'CodeBlock' || name === 'MDXJsxSelfClosing' || name === 'MDXJsxBlock') return false;
        if (name !== 'MDXJsxTextComponent') return;
        if (candidates.some((c) => c.from === ref.from)) return false;
        candidates.push({ from: ref.from, to: ref.to });
        if (touches(state, ref)) return false;
        const info = chipInfo(state.sliceDoc(ref.from, ref.to), ref.from, ref.to, true, false, 0);
        chips.push(Decoration.replace({ widget: new ChipWidget(info, catalogue) }).range(ref.from, ref.to));
        return false;
      },
    });
  }
  return { decorations: Decoration.set(chips, true), key: touchedKey(state.selection, candidates), candidates };
}

function inlineChips(catalogue: () => readonly Component[]) {
  return ViewPlugin.fromClass(
    class {
      value: InlineState;
      tree: Tree;
      constructor(view: EditorView) {
        this.value = buildInline(view, catalogue);
        this.tree = syntaxTree(view.state);
      }
      update(u: ViewUpdate) {
        const tree = syntaxTree(u.state);
        const moved = u.docChanged || u.viewportChanged || tree !== this.tree;
        if (!moved && !(u.selectionSet && touchedKey(u.state.selection, this.value.candidates) !== this.value.key)) return;
        this.value = buildInline(u.view, catalogue);
        this.tree = tree;
      }
    },
    {
      decorations: (p) => p.value.decorations,
      provide: (p) => EditorView.atomicRanges.of((view) => view.plugin(p)?.value.decorations ?? Decoration.none),
    },
  );
}

const chipTheme = EditorView.baseTheme({
  '.wx-chip': {
    display: 'flex',
    alignItems: 'center',
    gap: '8px',
    padding: '5px 12px',
    margin: '0',
    border: '1px solid var(--border)',
    borderRadius: '8px',
    background: 'var(--bg-2)',
    cursor: 'pointer',
    fontSize: '13px',
    lineHeight: '1.4',
    maxWidth: '100%',
    overflow: 'hidden',
    transition: 'background-color .12s, border-color .12s',
  },
  '.wx-chip.wx-chip-inline': {
    display: 'inline-flex',
    gap: '5px',
    padding: '0 6px',
    borderRadius: '6px',
    fontSize: '.85em',
    lineHeight: '1.5',
    verticalAlign: 'baseline',
    maxWidth: '24em',
  },
  '.wx-chip:hover': { background: 'var(--bg-active, var(--bg-2))', borderColor: 'var(--accent)' },
  '.wx-chip-icon': { color: 'var(--accent)', display: 'inline-flex' },
  '.wx-chip-name': { fontWeight: '600', color: 'var(--text)' },
  '.wx-chip-props': { display: 'flex', gap: '6px', overflow: 'hidden' },
  '.wx-chip-prop': {
    fontFamily: 'ui-monospace,Cascadia Code,Consolas,Noto Sans Mono,DejaVu Sans Mono,Ubuntu Mono,Liberation Mono,monospace',
    fontSize: '11.5px',
    color: 'var(--text-dim)',
    background: 'var(--bg-0)',
    borderRadius: '4px',
    padding: '1px 6px',
    whiteSpace: 'nowrap',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    maxWidth: '16em',
  },
  '.wx-chip-prop-expr': { opacity: '.75' },
  '.wx-chip-more': { color: 'var(--text-faint)' },
  '.wx-chip-children': { marginLeft: 'auto', fontSize: '11px', color: 'var(--text-faint)' },
  '.wx-chip-reveal': {
    marginLeft: 'auto',
    border: 'none',
    background: 'none',
    color: 'var(--text-faint)',
    fontFamily: 'ui-monospace,Cascadia Code,Consolas,Noto Sans Mono,DejaVu Sans Mono,Ubuntu Mono,Liberation Mono,monospace',
    fontSize: '11px',
    padding: '1px 4px',
    borderRadius: '4px',
    cursor: 'pointer',
  },
  '.wx-chip-children + .wx-chip-reveal': { marginLeft: '0' },
  '.wx-chip-reveal:hover': { color: 'var(--text)', background: 'var(--bg-0)' },
  '.cm-mdx-active': { background: '#7c88ff0f' },
  '.cm-mdx-degraded': { borderLeft: '2px solid var(--warning, #d0a24a)', paddingLeft: '6px', background: '#d0a24a0f' },
  '.cm-mdx-expression': {
    fontFamily: 'ui-monospace,Cascadia Code,Consolas,Noto Sans Mono,DejaVu Sans Mono,Ubuntu Mono,Liberation Mono,monospace',
    fontSize: '.92em',
    opacity: '.9',
  },
});

// The chips moved over an edit inside one top-level paragraph, which leaves every top-level
// component as it was (and no paragraph shares a line with one), when the selection touches the
// same of them as before; else null.
function movedOver(value: ChipState, tr: Transaction): ChipState | null {
  if (!keptParagraphEdit(value.tree, tr)) return null;
  const { changes } = tr;
  const candidates = value.candidates.map((c) => ({ from: changes.mapPos(c.from, 1), to: changes.mapPos(c.to, -1) }));
  const key = touchedKey(tr.state.selection, candidates);
  if (key !== value.key) return null;
  return { decorations: value.decorations.map(changes), atomic: value.atomic.map(changes), key, candidates, tree: syntaxTree(tr.state), tags: value.tags };
}

// The chips built again, the last ones kept where they are the same, only moved (as over a tree
// the parser took further): the view then compares nothing of them.
function rebuilt(value: ChipState, tr: Transaction, catalogue: () => readonly Component[]): ChipState {
  const built = build(tr.state, catalogue, value.tags);
  return { ...built, decorations: keptIfSame(value.decorations, tr.changes, built.decorations), atomic: keptIfSame(value.atomic, tr.changes, built.atomic) };
}

/// The component chips of an MDX note, with the catalogue the builder reads tags against.
export function mdxChips(catalogue: () => readonly Component[]): Extension {
  const field = chipsField(catalogue);
  return [field, parseCatchUpPlugin((s) => s.field(field, false)?.tree), inlineChips(catalogue), chipTheme];
}

/// The chips of the note's top-level components, built fresh from the state by a walk over every
/// top-level node.
export const chipsDrawnFrom = (state: EditorState, catalogue: () => readonly Component[]): DecorationSet =>
  build(state, catalogue, undefined, topLevelSpans(syntaxTree(state), topLevelWalk)).decorations;

/// The field of the top-level components' chips.
export function chipsField(catalogue: () => readonly Component[]) {
  return StateField.define<ChipState>({
    create: (state) => build(state, catalogue),
    update(value, tr) {
      if (tr.docChanged || syntaxTree(tr.state) !== value.tree) return (tr.docChanged && movedOver(value, tr)) || rebuilt(value, tr, catalogue);
      if (!tr.selection) return value;
      // A selection move that touches nothing new keeps the drawn chips.
      return touchedKey(tr.state.selection, value.candidates) === value.key ? value : build(tr.state, catalogue, value.tags);
    },
    provide: (f) => [
      EditorView.decorations.from(f, (v) => v.decorations),
      EditorView.atomicRanges.of((view) => view.state.field(f).atomic),
      blockWidgetSources.of((s) => s.field(f, false)?.atomic),
    ],
  });
}
