// HTML in a note, drawn as the page shows it: HTML blocks as a sanitised copy, inline formatting
// tags (kbd, mark, sub ...) as styled text with the tags hidden, entities as their character,
// and empty named anchors hidden. A block spans the lines its open tags reach, so a div with
// blank lines or Markdown inside is one block.

import { syntaxTree } from '@codemirror/language';
import { StateField, type ChangeDesc, type EditorState, type Extension, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { mountedContents, parsedAlike, parsedTo, treeSpans, type SpanWalk } from './tree-spans';
import { keptIfSame } from './kept-decorations';
import { blockWidgetSources, estimatedWidgetHeight, remeasureEditor, trackWidgetHeight, untrackWidgetHeight } from './block-widgets';
import { parseCatchUpPlugin } from './parse-catch-up';
import { filterStyle, sanitizeHtmlTextInto } from './sanitize';
import { safe_frame_src } from './embeds/frames';
import { tweet_embed_target } from './embeds/placement';
import { selectionTouches } from './touch';

const MAX_BLOCK_LINES = 400;
const MAX_LINES_WITHOUT_TAG = 20;
const MAX_CARRY = 2000;

const voidElements = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
const inlineTags = new Set(['kbd', 'sub', 'sup', 'mark', 'u', 'ins', 'del', 'small', 'abbr', 'span', 'b', 'i', 'strong', 'em', 's', 'cite']);
export const isInlineFormattingTag = (name: string) => inlineTags.has(name) || name.includes('-');

const TAG_IN_TEXT = /<(\/?)([A-Za-z][\w-]*)((?:[^<>"']|"[^"]*"|'[^']*')*)>/g;

/// The open-tag depth a text adds, and the unfinished tag or comment it leaves for the next line.
export function htmlTagDepth(text: string, carry = ''): { depth: number; carry: string } {
  let s = (carry + '\n' + text).replace(/<!--[\s\S]*?-->/g, '');
  let rest = '';
  const open = s.indexOf('<!--');
  if (open >= 0) {
    rest = s.slice(open);
    s = s.slice(0, open);
  }
  let depth = 0;
  let lastEnd = 0;
  for (const m of s.matchAll(TAG_IN_TEXT)) {
    lastEnd = m.index + m[0].length;
    if (m[1]) depth--;
    else if (!voidElements.has(m[2].toLowerCase()) && !/\/\s*$/.test(m[3])) depth++;
  }
  if (!rest) {
    const unfinished = s.indexOf('<', lastEnd);
    if (unfinished >= 0) rest = s.slice(unfinished);
  }
  return { depth, carry: rest.length > MAX_CARRY ? '' : rest };
}

const WHOLE_TAG = /^<(\/)?([A-Za-z][A-Za-z0-9-]*)((?:\s+[^\s"'>/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*)\s*(\/)?>$/;

export type Tag = { from: number; to: number; name: string; closing: boolean; attrs: string };
type Block = { from: number; to: number; text: string };
type Analysis = {
  tree: Tree;
  blocks: { block: Block; drawn: boolean }[];
  /// Tags and entities outside blocks, by line start.
  tagLines: Map<number, Tag[]>;
  entities: { from: number; to: number }[];
  blockLines: Set<number>;
  /// The kept walk's spans the analysis was made from (none when given its nodes).
  spans: readonly number[] | null;
  /// How far into the text `tree` was parsed (see `parsedTo`): what was read from it can be
  /// moved over an edit before that point to a tree parsed as far, as a part not yet parsed may
  /// hold what a later parse finds.
  parsedTo: number | null;
};

function attr(attrs: string, name: string): string | null {
  const m = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s"'=<>\`]+))`, 'i').exec(attrs);
  return m ? (m[1] ?? m[2] ?? m[3] ?? '') : new RegExp(`(?:^|\\s)${name}(?:\\s|$)`, 'i').test(attrs) ? '' : null;
}

function drawable(block: Block, candidates: number, depth: number): boolean {
  const t = block.text.trim();
  if (/^<!--[\s\S]*-->$/.test(t) && t.indexOf('-->') === t.length - 3) return false;
  // A one-line iframe and a pasted X post are embeds, drawn by the embeds feature over the same
  // lines: drawing them here too would leave the outcome to the order of the decorations.
  if (/^<iframe\b[^\n>]*>\s*(?:<\/iframe>)?$/i.test(t)) return false;
  if (tweet_embed_target(t) !== null) return false;
  // A block that is only a frame whose source is refused stays as its source.
  const frame = /^<iframe\b([^>]*)>[\s\S]*<\/iframe>$/i.exec(t);
  if (frame && t.indexOf('<iframe', 1) < 0) {
    const src = /\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+))/i.exec(frame[1]);
    if (safe_frame_src(src ? (src[1] ?? src[2] ?? src[3] ?? '') : '') === null) return false;
  }
  if (depth < 0 && candidates === 1 && t.replace(/<!--[\s\S]*?-->/g, '').replace(TAG_IN_TEXT, '').trim() === '') return false;
  return true;
}

// The nodes the analysis reads, kept per block by one walk that tells them apart by kind. None
// of them is entered, nor is any other code node. A component's content (MDX) holds its Markdown
// as a tree the parser mounts, and may mount anew in a subtree it reuses, so what a content holds
// is kept with the tree mounted in it.
const Kind = { Code: 1, HtmlBlock: 2, Tag: 3, Entity: 4, Content: 5 } as const;
const KINDS = new Map<string, number>([
  ['FencedCode', Kind.Code],
  ['CodeBlock', Kind.Code],
  ['HTMLBlock', Kind.HtmlBlock],
  ['HTMLTag', Kind.Tag],
  ['Entity', Kind.Entity],
  ['MDXJsxContent', Kind.Content],
]);
const htmlWalk: SpanWalk = {
  take: (t) => KINDS.has(t.name),
  enter: (t) => !t.name.includes('Code'),
  kind: (t) => KINDS.get(t.name)!,
};
const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

export type Span = { from: number; to: number };
/// The nodes the analysis starts from: code blocks, the lines of HTML blocks, whole tags and
/// entities, in document order.
export type HtmlNodes = { code: Span[]; blockLines: Span[]; tags: Tag[]; entities: Span[] };

function addTag(state: EditorState, from: number, to: number, tags: Tag[]) {
  const m = WHOLE_TAG.exec(state.sliceDoc(from, to));
  if (m && !m[4]) tags.push({ from, to, name: m[2].toLowerCase(), closing: !!m[1], attrs: m[3] });
}

// The HTML nodes inside [from, to], found by a walk over every node on the way there and inside,
// entering mounted trees.
function walkInside(state: EditorState, from: number, to: number, into: HtmlNodes) {
  const doc = state.doc;
  syntaxTree(state).iterate({
    from,
    to,
    enter: (n) => {
      const inside = n.from >= from && n.to <= to;
      switch (n.name) {
        case 'FencedCode':
        case 'CodeBlock':
          if (inside) into.code.push({ from: n.from, to: n.to });
          return false;
        case 'HTMLBlock':
          if (inside) into.blockLines.push({ from: doc.lineAt(n.from).from, to: doc.lineAt(n.to).to });
          return false;
        case 'HTMLTag':
          if (inside) addTag(state, n.from, n.to, into.tags);
          return false;
        case 'Entity':
          if (inside) into.entities.push({ from: n.from, to: n.to });
          return false;
      }
      if (n.name.includes('Code')) return false;
      // Inline tags and entities need a "<" or "&": a block without either is not entered.
      if (!CONTAINERS.has(n.name) && n.to - n.from > 0 && !/[<&]/.test(state.sliceDoc(n.from, n.to))) return false;
      return undefined;
    },
  });
}

const byFrom = (a: Span, b: Span) => a.from - b.from;

// The nodes inside each tree mounted in a component's content, relative to the content's start:
// they lie within the content, lines of HTML blocks included, and depend on its text alone.
const inContents = new WeakMap<Tree, HtmlNodes>();

const noNodes = (): HtmlNodes => ({ code: [], blockLines: [], tags: [], entities: [] });

// Appends `nodes`, moved by `by`, to `into`.
function appendMoved(into: HtmlNodes, nodes: HtmlNodes, by: number): HtmlNodes {
  for (const s of nodes.code) into.code.push({ from: s.from + by, to: s.to + by });
  for (const s of nodes.blockLines) into.blockLines.push({ from: s.from + by, to: s.to + by });
  for (const t of nodes.tags) into.tags.push({ ...t, from: t.from + by, to: t.to + by });
  for (const s of nodes.entities) into.entities.push({ from: s.from + by, to: s.to + by });
  return into;
}

const htmlSpans = (state: EditorState) => treeSpans(syntaxTree(state), htmlWalk);

/// The note's HTML nodes, from the kept spans of one walk, so a keystroke walks only the blocks
/// the parser made anew (and the components' content).
export function htmlNodes(state: EditorState, spans = htmlSpans(state)): HtmlNodes {
  const doc = state.doc;
  const found = noNodes();
  let content = false;
  for (let i = 0; i < spans.length; i += 3) {
    const from = spans[i];
    const to = spans[i + 1];
    switch (spans[i + 2]) {
      case Kind.Code:
        found.code.push({ from, to });
        break;
      case Kind.HtmlBlock:
        found.blockLines.push({ from: doc.lineAt(from).from, to: doc.lineAt(to).to });
        break;
      case Kind.Tag:
        addTag(state, from, to, found.tags);
        break;
      case Kind.Entity:
        found.entities.push({ from, to });
        break;
      default:
        content = true;
    }
  }
  if (content) {
    for (const { at, to, mounted } of mountedContents(syntaxTree(state))) {
      let inside = inContents.get(mounted);
      if (!inside) {
        const walked = noNodes();
        walkInside(state, at, to, walked);
        inContents.set(mounted, (inside = appendMoved(noNodes(), walked, -at)));
      }
      appendMoved(found, inside, at);
    }
    // Nodes never overlap within one list, so document order is the order of their starts.
    found.code.sort(byFrom);
    found.blockLines.sort(byFrom);
    found.tags.sort(byFrom);
    found.entities.sort(byFrom);
  }
  return found;
}

function analyse(state: EditorState, given?: HtmlNodes): Analysis {
  const spans = given ? null : htmlSpans(state);
  const nodes = given ?? htmlNodes(state, spans!);
  const tree = syntaxTree(state);
  const doc = state.doc;
  const { code, blockLines: htmlBlockLines, tags, entities: allEntities } = nodes;
  const candidateStarts = [...htmlBlockLines];
  // Lines made of tags from their first to their last non-blank character.
  const byLine = new Map<number, Tag[]>();
  for (const t of tags) {
    const start = doc.lineAt(t.from).from;
    const list = byLine.get(start);
    if (list) list.push(t);
    else byLine.set(start, [t]);
  }
  for (const [start, list] of byLine) {
    const line = doc.lineAt(start);
    const lead = line.text.length - line.text.trimStart().length;
    const trail = line.text.trimEnd().length;
    if (list[0].from === line.from + lead && list[list.length - 1].to === line.from + trail)
      candidateStarts.push({ from: line.from, to: line.to });
  }
  candidateStarts.sort((a, b) => a.from - b.from);

  const blocks: { block: Block; drawn: boolean }[] = [];
  const blockLines = new Set<number>();
  const overlapsCode = (from: number, to: number) => code.some((c) => c.from <= to && c.to >= from);
  for (let i = 0; i < candidateStarts.length; i++) {
    const first = candidateStarts[i];
    if (blocks.length > 0 && first.from <= blocks[blocks.length - 1].block.to) continue;
    let to = first.to;
    let count = 1;
    let { depth, carry } = htmlTagDepth(state.sliceDoc(first.from, first.to));
    let added = 0;
    let withoutTag = 0;
    let lineNo = doc.lineAt(to).number;
    // Candidates inside the first one's lines count towards the block.
    const absorb = () => {
      while (i + 1 < candidateStarts.length && candidateStarts[i + 1].from <= to) {
        i++;
        count++;
        if (candidateStarts[i].to > to) {
          const extra = state.sliceDoc(to + 1, candidateStarts[i].to);
          const r = htmlTagDepth(extra, carry);
          depth += r.depth;
          carry = r.carry;
          to = candidateStarts[i].to;
          lineNo = doc.lineAt(to).number;
        }
      }
    };
    absorb();
    while (depth > 0 && lineNo < doc.lines && added < MAX_BLOCK_LINES && withoutTag <= MAX_LINES_WITHOUT_TAG) {
      const next = doc.line(lineNo + 1);
      if (overlapsCode(next.from, next.to)) break;
      const r = htmlTagDepth(next.text, carry);
      depth += r.depth;
      carry = r.carry;
      withoutTag = next.text.includes('<') ? 0 : withoutTag + 1;
      added++;
      lineNo++;
      to = next.to;
      absorb();
    }
    const block = { from: first.from, to, text: state.sliceDoc(first.from, to) };
    for (let n = doc.lineAt(block.from).number; n <= lineNo; n++) blockLines.add(doc.line(n).from);
    blocks.push({ block, drawn: drawable(block, count, depth) });
  }
  const tagLines = new Map<number, Tag[]>();
  for (const [start, list] of byLine) if (!blockLines.has(start)) tagLines.set(start, list);
  return { tree, blocks, tagLines, entities: allEntities.filter((e) => !blockLines.has(doc.lineAt(e.from).from)), blockLines, spans, parsedTo: parsedTo(state) };
}

class HtmlBlockWidget extends WidgetType {
  constructor(readonly text: string) {
    super();
  }
  eq(other: HtmlBlockWidget) {
    return other.text === this.text;
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(`html:${this.text}`, this.text.split('\n').length * 26 + 8);
  }
  toDOM(view: EditorView) {
    const div = document.createElement('div');
    div.className = 'wx-html-block';
    try {
      sanitizeHtmlTextInto(this.text, div);
    } catch (e) {
      console.error('an HTML block could not be drawn', e);
    }
    // A details element opening or closing changes the height.
    div.addEventListener('toggle', () => remeasureEditor(view), true);
    div.addEventListener('mousedown', (e) => {
      if (e.target instanceof Element && e.target.closest('a, button, summary, video, audio')) {
        e.stopPropagation();
        return;
      }
      e.preventDefault();
      e.stopPropagation();
      if (!view.state.facet(EditorView.editable)) return;
      let pos: number;
      try {
        pos = view.posAtDOM(div);
      } catch {
        return;
      }
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true, userEvent: 'select.pointer' });
      view.focus();
      remeasureEditor(view);
    });
    trackWidgetHeight(div, `html:${this.text}`);
    return div;
  }
  destroy(dom: HTMLElement) {
    untrackWidgetHeight(dom);
  }
  ignoreEvent() {
    return true;
  }
}

const entityCache = new Map<string, string>();
function decodeEntity(text: string): string {
  let out = entityCache.get(text);
  if (out === undefined) {
    out = new DOMParser().parseFromString(`<p>${text}</p>`, 'text/html').body.textContent ?? text;
    entityCache.set(text, out);
  }
  return out;
}

class HtmlEntityWidget extends WidgetType {
  constructor(readonly char: string) {
    super();
  }
  eq(other: HtmlEntityWidget) {
    return other.char === this.char;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'wx-html-entity';
    span.textContent = this.char;
    return span;
  }
}

const hidden = Decoration.replace({});
const ANCHOR_LINE = /^#{1,6}\s/;

function decorate(state: EditorState, a: Analysis): DecorationSet {
  const sel = state.selection;
  const out: Range<Decoration>[] = [];
  for (const { block, drawn } of a.blocks)
    if (drawn && !selectionTouches(sel, block.from, block.to))
      out.push(Decoration.replace({ widget: new HtmlBlockWidget(block.text), block: true }).range(block.from, block.to));
  const isAnchor = (t: Tag) => !t.closing && t.name === 'a' && attr(t.attrs, 'href') === null && (attr(t.attrs, 'name') !== null || attr(t.attrs, 'id') !== null);
  for (const [start, tags] of a.tagLines) {
    const line = state.doc.lineAt(start);
    const used = new Set<Tag>();
    const heading = ANCHOR_LINE.test(line.text) && !selectionTouches(sel, line.from, line.to);
    for (let i = 0; i < tags.length; i++) {
      const t = tags[i];
      if (!isAnchor(t)) continue;
      const close = tags.slice(i + 1).find((c) => c.closing && c.name === 'a' && !used.has(c));
      if (!close || state.sliceDoc(t.to, close.from).trim() !== '') continue;
      if (!heading && selectionTouches(sel, t.from, close.to)) break;
      if (heading || !selectionTouches(sel, t.from, close.to)) {
        used.add(t).add(close);
        out.push(hidden.range(t.from, close.to));
      }
    }
    const stack: Tag[] = [];
    for (const t of tags) {
      if (used.has(t) || !isInlineFormattingTag(t.name)) continue;
      if (!t.closing) {
        stack.push(t);
        continue;
      }
      const top = stack[stack.length - 1];
      if (!top || top.name !== t.name) continue;
      stack.pop();
      if (selectionTouches(sel, top.from, t.to)) continue;
      out.push(hidden.range(top.from, top.to), hidden.range(t.from, t.to));
      if (t.from > top.to) {
        const attributes: Record<string, string> = {};
        if (top.name === 'abbr') {
          const title = attr(top.attrs, 'title');
          if (title) attributes.title = title;
        } else if (top.name === 'span' || top.name.includes('-')) {
          const style = filterStyle(attr(top.attrs, 'style') ?? '', true);
          if (style) attributes.style = style;
        }
        out.push(Decoration.mark({ class: `wx-ihtml wx-ihtml-${top.name}`, attributes }).range(top.to, t.from));
      }
    }
  }
  for (const e of a.entities) {
    if (selectionTouches(sel, e.from, e.to)) continue;
    const text = state.sliceDoc(e.from, e.to);
    const char = decodeEntity(text);
    if (char !== text && [...char].length >= 1 && [...char].length <= 4)
      out.push(Decoration.replace({ widget: new HtmlEntityWidget(char) }).range(e.from, e.to));
  }
  return Decoration.set(out, true);
}

type FieldValue = { analysis: Analysis; decorations: DecorationSet };

const HTML_CHARS = /[<>&`~]/;

// The one change of a transaction, or null.
function onlyChange(tr: Transaction): { fromA: number; toA: number; fromB: number; toB: number } | null {
  let count = 0;
  let change = { fromA: 0, toA: 0, fromB: 0, toB: 0 };
  tr.changes.iterChanges((fromA, toA, fromB, toB) => {
    count++;
    change = { fromA, toA, fromB, toB };
  });
  return count === 1 ? change : null;
}

/// An analysis moved over an edit; `lines` are the changed lines, where they were and where they
/// are, when nothing drawn lies on them, before or after the edit, else null.
type Mapped = { analysis: Analysis; lines: { before: Span; after: Span } | null };

/// Typing within one line that holds no markup characters (and is not blank before or after)
/// cannot change what is HTML, nor can a change of lines that hold no HTML node, code block or
/// drawn block when the tree's HTML nodes stay those of the last analysis, moved past it: the
/// analysis is mapped instead of made again, when the new tree reaches as far into the note as
/// the analysed one, past the changed lines: one of a tree the parser had not got as far in
/// lacks what it has read since.
function mapAnalysis(a: Analysis, tr: Transaction): Mapped | null {
  const change = onlyChange(tr);
  if (!change) return null;
  const oldLine = tr.startState.doc.lineAt(change.fromA);
  const newLine = tr.state.doc.lineAt(change.fromB);
  const inOneLine = change.toA <= oldLine.to && !tr.newDoc.sliceString(change.fromB, change.toB).includes('\n');
  if (!parsedAlike(tr, tr.startState.doc.lineAt(change.toA).to, tr.state.doc.lineAt(change.toB).to, a.parsedTo)) return null;
  if (inOneLine && !HTML_CHARS.test(oldLine.text) && !HTML_CHARS.test(newLine.text) && oldLine.text.trim() !== '' && newLine.text.trim() !== '') {
    // Without "<" or "&" the line holds no tag or entity: only a block over it draws it.
    const inBlock = a.blocks.some(({ block }) => block.from <= oldLine.to && block.to >= oldLine.from);
    return { analysis: moved(a, tr, htmlSpans(tr.state), false), lines: inBlock ? null : { before: oldLine, after: newLine } };
  }
  const shift = change.toB - change.fromB - (change.toA - change.fromA);
  const lineTo = tr.startState.doc.lineAt(change.toA).to;
  const analysis = a.spans ? mapPastLines(a, a.spans, tr, oldLine.from, lineTo, shift) : null;
  return analysis && { analysis, lines: { before: { from: oldLine.from, to: lineTo }, after: { from: oldLine.from, to: lineTo + shift } } };
}

// The analysis moved past a change of the lines [lineFrom, lineTo] when nothing it read lies on
// them and the tree's HTML nodes are the old ones, moved by `shift` after them.
function mapPastLines(a: Analysis, old: readonly number[], tr: Transaction, lineFrom: number, lineTo: number, shift: number): Analysis | null {
  const spans = htmlSpans(tr.state);
  if (spans.length !== old.length) return null;
  for (let i = 0; i < old.length; i += 3) {
    const from = old[i];
    const to = old[i + 1];
    if (old[i + 2] === Kind.Content || (from <= lineTo && to >= lineFrom)) return null;
    const by = from > lineTo ? shift : 0;
    if (spans[i] !== from + by || spans[i + 1] !== to + by || spans[i + 2] !== old[i + 2]) return null;
  }
  for (const { block } of a.blocks) if (block.from <= lineTo && block.to >= lineFrom) return null;
  return moved(a, tr, spans, true);
}

// Whether every range of the selections before and after `tr` lies within the changed lines:
// what is drawn off those lines is touched by neither selection, so it is drawn as it was, only
// moved.
function selectionsWithin(tr: Transaction, lines: { before: Span; after: Span }): boolean {
  const inside = (ranges: readonly Span[], span: Span) => ranges.every((r) => r.from >= span.from && r.to <= span.to);
  return inside(tr.startState.selection.ranges, lines.before) && inside(tr.state.selection.ranges, lines.after);
}

// The analysis with its places mapped through the transaction's change; the blocks' text is
// read again unless the change lies outside every block.
function moved(a: Analysis, tr: Transaction, spans: readonly number[], outsideBlocks: boolean): Analysis {
  const changes: ChangeDesc = tr.changes;
  const map = (pos: number, assoc = 1) => changes.mapPos(pos, assoc);
  const doc = tr.state.doc;
  const tagLines = new Map<number, Tag[]>();
  for (const [start, tags] of a.tagLines)
    tagLines.set(map(start, -1), tags.map((t) => ({ ...t, from: map(t.from, 1), to: map(t.to, -1) })));
  return {
    tree: syntaxTree(tr.state),
    blocks: a.blocks.map(({ block, drawn }) => {
      const from = map(block.from, -1);
      const to = map(block.to, 1);
      return { block: { from, to, text: outsideBlocks ? block.text : doc.sliceString(from, to) }, drawn };
    }),
    tagLines,
    entities: a.entities.map((x) => ({ from: map(x.from, 1), to: map(x.to, -1) })),
    blockLines: new Set([...a.blockLines].map((p) => map(p, -1))),
    spans,
    parsedTo: parsedTo(tr.state),
  };
}

/// The analysis is made from the text and the tree's HTML nodes alone (but for components'
/// content, read from the trees mounted in it): a new tree of the same text with the same nodes,
/// as the parser's catch-up brings, leaves it as it is.
function keptOverNewTree(a: Analysis, state: EditorState): Analysis | null {
  const old = a.spans;
  if (!old) return null;
  const spans = htmlSpans(state);
  if (spans.length !== old.length) return null;
  for (let i = 0; i < old.length; i++) if (spans[i] !== old[i] || (i % 3 === 2 && old[i] === Kind.Content)) return null;
  return { ...a, tree: syntaxTree(state), spans, parsedTo: parsedTo(state) };
}

const build = (state: EditorState, analysis = analyse(state)): FieldValue => ({ analysis, decorations: decorate(state, analysis) });

/// The HTML decorations of a state built from scratch from the given nodes.
export const htmlDecorationsFrom = (state: EditorState, nodes: HtmlNodes): DecorationSet => decorate(state, analyse(state, nodes));

export const inlineHtmlField = StateField.define<FieldValue>({
  create: (state) => build(state),
  update(value, tr) {
    if (tr.docChanged) {
      const mapped = mapAnalysis(value.analysis, tr);
      // Typing off every drawn piece, with the cursor staying on the typed lines, leaves the
      // drawing as it was.
      if (mapped?.lines && selectionsWithin(tr, mapped.lines)) return { analysis: mapped.analysis, decorations: value.decorations.map(tr.changes) };
      const built = mapped ? build(tr.state, mapped.analysis) : build(tr.state);
      return { ...built, decorations: keptIfSame(value.decorations, tr.changes, built.decorations) };
    }
    if (syntaxTree(tr.state) !== value.analysis.tree) {
      const kept = keptOverNewTree(value.analysis, tr.state);
      if (!kept) return build(tr.state);
      return tr.selection ? build(tr.state, kept) : { analysis: kept, decorations: value.decorations };
    }
    if (tr.selection) return build(tr.state, value.analysis);
    return value;
  },
  provide: (f) => EditorView.decorations.from(f, (v) => v.decorations),
});

const theme = EditorView.baseTheme({
  // A note's styles (negative margins, huge padding, fixed positions) stay inside the block's own
  // box: the block paints and takes clicks there only, never over the rest of the editor.
  '.wx-html-block': { lineHeight: '1.6', padding: '4px 0', whiteSpace: 'normal', cursor: 'default', contain: 'paint' },
  '.wx-html-block img': { maxWidth: '100%', maxHeight: '480px' },
  '.wx-html-block :is(video, audio, iframe)': { maxWidth: '100%' },
  '.wx-html-block :is(h1, h2, h3, h4, h5, h6)': { margin: '.6em 0 .3em', lineHeight: '1.3' },
  '.wx-html-block :is(p, ul, ol, blockquote, pre, table, details, figure)': { margin: '.4em 0' },
  '.wx-html-block blockquote': { borderLeft: '3px solid var(--border)', paddingLeft: '.8em', color: 'var(--text-dim)' },
  '.wx-html-block :is(code, pre)': { fontFamily: 'var(--font-mono)', fontSize: '.9em', background: 'var(--code-bg)', borderRadius: '4px' },
  '.wx-html-block code': { padding: '1px 4px' },
  '.wx-html-block pre': { padding: '.6em .8em', overflowX: 'auto' },
  '.wx-html-block table': { borderCollapse: 'collapse' },
  '.wx-html-block :is(th, td)': { border: '1px solid var(--border-soft)', padding: '.3em .6em' },
  '.wx-html-block summary': { cursor: 'pointer' },
  '.wx-html-block a': { color: 'var(--link, var(--accent))', cursor: 'pointer' },
  '.wx-html-block :is(button, input, select, textarea)': { font: 'inherit', color: 'inherit', background: 'var(--bg-2)', border: '1px solid var(--border)', borderRadius: 'var(--radius-1)', padding: '2px 6px' },
  '.wx-ihtml-kbd': {
    fontFamily: 'var(--font-mono)',
    fontSize: '.85em',
    padding: '1px 5px',
    border: '1px solid var(--border)',
    borderBottomWidth: '2px',
    borderRadius: '4px',
    background: 'var(--bg-2)',
  },
  '.wx-ihtml-mark': { background: 'var(--mark-bg)', borderRadius: '2px' },
  '.wx-ihtml-u, .wx-ihtml-ins': { textDecoration: 'underline' },
  '.wx-ihtml-s': { textDecoration: 'line-through' },
  '.wx-ihtml-del': { textDecoration: 'line-through', color: 'var(--text-dim)' },
  '.wx-ihtml-small': { fontSize: '.85em' },
  '.wx-ihtml-sub': { fontSize: '.8em', verticalAlign: 'sub' },
  '.wx-ihtml-sup': { fontSize: '.8em', verticalAlign: 'super' },
  // Longhands: WebKitGTK drops a text-decoration shorthand that names a style.
  '.wx-ihtml-abbr': { textDecorationLine: 'underline', textDecorationStyle: 'dotted', cursor: 'help' },
  '.wx-ihtml-b, .wx-ihtml-strong': { fontWeight: '700' },
  '.wx-ihtml-i, .wx-ihtml-em, .wx-ihtml-cite': { fontStyle: 'italic' },
});

/// HTML blocks, inline tags and entities in the live preview.
export function inlineHtml(): Extension {
  return [
    inlineHtmlField,
    blockWidgetSources.of((s) => s.field(inlineHtmlField, false)?.decorations),
    parseCatchUpPlugin((s) => s.field(inlineHtmlField, false)?.analysis.tree),
    theme,
  ];
}
