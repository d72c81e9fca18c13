// `:::` boxes (admonitions, asides) drawn with a title in place of their head line and their
// closing line hidden, and `::github{repo="o/r"}` lines drawn as repository cards.

import { syntaxTree } from '@codemirror/language';
import { StateField, type EditorState, type Extension, type Range, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import githubLogo from '@phosphor-icons/core/assets/regular/github-logo.svg?raw';
import { app } from '../core/state.svelte';
import { openExternalLink } from '../core/messages/links';
import { starlightIconCss, starlightIconsVersion } from '../core/starlight-icons';
import { lineInCodeBlock } from './code-places';
import { installCalloutIcons } from './callout-icons';
import { blockWidgetSources } from './block-widgets';
import { parseCatchUpPlugin } from './parse-catch-up';
import { changedLinesHold, linesWith } from './doc-text';
import { keptBlockEdit, keptOverParagraphEdit } from './tree-spans';
import { selectionTouches } from './touch';

export type DirectiveHead = {
  rawType: string;
  type: string;
  displayTitle: string;
  replaceLength: number;
  icon?: string;
};

export type DirectiveBlock = { head: number; close: number; rawType: string; type: string; parsed: DirectiveHead };

const isStarlight = () => app.themeFamily === 'starlight';

/// The box style a directive name is drawn with.
export function directiveStyleType(name: string, starlight = isStarlight()): string {
  const n = name.toLowerCase();
  if (n === 'note') return 'info';
  if (n === 'caution') return starlight ? 'warning' : 'danger';
  return n;
}

/// The title of a head that gives none.
export function directiveDefaultTitle(name: string, starlight = isStarlight()): string {
  const n = name.toLowerCase();
  if (n === 'caution') return starlight ? 'Caution' : 'Danger';
  return n.charAt(0).toUpperCase() + n.slice(1);
}

const BRACKET_FORM = /^(\s*):::(\w+)(?:\[([^\]\n]*)\])?(?:\{([^}\n]*)\})?( *)$/;
const PLAIN_FORM = /^(\s*):::(\w+)(?: +(.*))?$/;
const ATTRIBUTE = /([\w-]+)=(?:"([^"]*)"|'([^']*)'|([^\s"'}]+))/g;

function attributes(text: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const m of text.matchAll(ATTRIBUTE)) out.set(m[1], m[2] ?? m[3] ?? m[4] ?? '');
  return out;
}

/// Reads a `:::name[label]{attrs}` or `:::name title` head line; anything else gives null.
export function parseDirectiveHead(text: string, starlight = isStarlight()): DirectiveHead | null {
  const b = BRACKET_FORM.exec(text);
  if (b && (b[3] !== undefined || b[4] !== undefined)) {
    const attrs = attributes(b[4] ?? '');
    const title = (b[3] ?? '').trim() || (attrs.get('title') ?? '').trim();
    const icon = (attrs.get('icon') ?? '').trim();
    return {
      rawType: b[2],
      type: directiveStyleType(b[2], starlight),
      displayTitle: title || directiveDefaultTitle(b[2], starlight),
      replaceLength: text.length - b[5].length,
      ...(icon ? { icon } : {}),
    };
  }
  const p = PLAIN_FORM.exec(text);
  if (!p) return null;
  const title = (p[3] ?? '').trim();
  return {
    rawType: p[2],
    type: directiveStyleType(p[2], starlight),
    displayTitle: title || directiveDefaultTitle(p[2], starlight),
    replaceLength: title ? text.length : p[1].length + 3 + p[2].length,
  };
}

const HEAD_CANDIDATE = /^:::\w+(?:$|[ [{])/;

type Scan = { blocks: DirectiveBlock[]; cards: { from: number; to: number; repo: string }[] };
type Cached = { tree: Tree; starlight: boolean; scan: Scan };
const scanCache = new WeakMap<Text, Cached>();

const GITHUB_LINE = /^::github\{repo="([^"]+)"\}$/;

// One pass over the lines holding "::" keeps only those starting with ":::" or "::github", so a
// long note without boxes costs a look at each piece of its text once. Only the lines the parser
// has reached are read: whether a line is code is known no further, and a freshly opened note
// draws its first screen without reading the rest (each step of the parse reads the new part).
function scan(state: EditorState): Scan {
  const tree = syntaxTree(state);
  const starlight = isStarlight();
  const cached = scanCache.get(state.doc);
  if (cached && cached.tree === tree && cached.starlight === starlight) return cached.scan;
  const fences: { line: number; from: number; text: string }[] = [];
  const cards: Scan['cards'] = [];
  for (const { number: line, from: pos, text } of linesWith(state.doc, '::', tree.length)) {
    const trimmed = text.trim();
    if (trimmed.startsWith(':::')) fences.push({ line, from: pos, text });
    else if (trimmed.startsWith('::github')) {
      const m = GITHUB_LINE.exec(trimmed);
      if (m && !lineInCodeBlock(state, pos)) cards.push({ from: pos, to: pos + text.length, repo: m[1] });
    }
  }
  const blocks: DirectiveBlock[] = [];
  for (let i = 0; i < fences.length; i++) {
    const head = fences[i];
    if (!HEAD_CANDIDATE.test(head.text.trim()) || lineInCodeBlock(state, head.from)) continue;
    const parsed = parseDirectiveHead(head.text, starlight);
    if (!parsed) continue;
    let close = -1;
    for (let j = i + 1; j < fences.length; j++)
      if (fences[j].text.trim() === ':::' && !lineInCodeBlock(state, fences[j].from)) {
        close = j;
        break;
      }
    if (close < 0) continue;
    blocks.push({ head: head.line, close: fences[close].line, rawType: parsed.rawType, type: parsed.type, parsed });
    i = close;
  }
  const result = { blocks, cards };
  scanCache.set(state.doc, { tree, starlight, scan: result });
  return result;
}

// After a quiet edit (see `quietEdit`), the boxes and cards of the start document are the new
// document's, moved: every line they hold has a colon, so each lies wholly before or after the
// edited lines.
function keepScanOver(tr: Transaction) {
  const cached = scanCache.get(tr.startState.doc);
  if (!cached || cached.tree !== syntaxTree(tr.startState) || cached.starlight !== isStarlight()) return;
  const { doc } = tr.startState;
  const shift = tr.newDoc.lines - doc.lines;
  let edited = 0;
  tr.changes.iterChangedRanges((fromA) => {
    edited ||= doc.lineAt(fromA).number;
  });
  const line = (n: number) => (n > edited ? n + shift : n);
  const { blocks, cards } = cached.scan;
  const scan: Scan = {
    blocks: shift === 0 ? blocks : blocks.map((b) => ({ ...b, head: line(b.head), close: line(b.close) })),
    cards: cards.map((c) => ({ ...c, from: tr.changes.mapPos(c.from, 1), to: tr.changes.mapPos(c.to, -1) })),
  };
  scanCache.set(tr.newDoc, { tree: syntaxTree(tr.state), starlight: cached.starlight, scan });
}

/// The `:::` blocks of a document in order: a head needs a closing `:::` line, neither inside
/// code, and blocks do not nest (an inner head is text and its closing line closes the outer box).
export function findDirectiveBlocks(state: EditorState): DirectiveBlock[] {
  return scan(state).blocks;
}

/// The `::github{repo="o/r"}` lines of a document outside code, in order.
export function findGithubCards(state: EditorState): readonly { from: number; to: number; repo: string }[] {
  return scan(state).cards;
}

function takePress(dom: HTMLElement, view: EditorView) {
  dom.addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    let pos: number;
    try {
      pos = view.posAtDOM(dom);
    } catch {
      return;
    }
    view.dispatch({ selection: { anchor: pos }, scrollIntoView: true, userEvent: 'select.pointer' });
    view.focus();
  });
}

class DirectiveTitleWidget extends WidgetType {
  constructor(
    readonly type: string,
    readonly title: string,
  ) {
    super();
  }
  eq(o: DirectiveTitleWidget) {
    return o.type === this.type && o.title === this.title;
  }
  toDOM(view: EditorView) {
    const span = document.createElement('span');
    span.className = 'cm-callout-title';
    span.setAttribute('aria-label', `${this.type} callout`);
    const label = span.appendChild(document.createElement('span'));
    label.className = 'cm-callout-label';
    label.textContent = this.title;
    takePress(span, view);
    return span;
  }
  ignoreEvent() {
    return true;
  }
}

const GITHUB_HOST = 'github.com';

class GithubCardWidget extends WidgetType {
  constructor(readonly repo: string) {
    super();
  }
  eq(o: GithubCardWidget) {
    return o.repo === this.repo;
  }
  get estimatedHeight() {
    return 68;
  }
  toDOM(view: EditorView) {
    const card = document.createElement('div');
    card.className = 'wx-admonition-github-card';
    card.setAttribute('role', 'link');
    card.setAttribute('aria-label', `GitHub repository ${this.repo}`);
    card.tabIndex = 0;
    const icon = card.appendChild(document.createElement('span'));
    icon.className = 'wx-admonition-github-icon';
    icon.setAttribute('aria-hidden', 'true');
    icon.innerHTML = githubLogo;
    const body = card.appendChild(document.createElement('span'));
    body.className = 'wx-admonition-github-body';
    const title = body.appendChild(document.createElement('span'));
    title.className = 'wx-admonition-github-title';
    title.textContent = this.repo;
    const subtitle = body.appendChild(document.createElement('span'));
    subtitle.className = 'wx-admonition-github-subtitle';
    subtitle.textContent = `${GITHUB_HOST}/${this.repo}`;
    const open = () => void openExternalLink(`https://${GITHUB_HOST}/${this.repo}`);
    takePress(card, view);
    card.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      open();
    });
    card.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      e.preventDefault();
      e.stopPropagation();
      open();
    });
    return card;
  }
  ignoreEvent() {
    return true;
  }
}

const hiddenLine = Decoration.replace({ block: true });

type Region = { from: number; to: number };
type Built = {
  decorations: DecorationSet;
  regions: Region[];
  lines: Region[];
  touchKey: string;
  tree: Tree;
  starlight: boolean;
  icons: number;
};

const touchKeyOf = (state: EditorState, lines: Region[]) =>
  lines.map((r) => (selectionTouches(state.selection, r.from, r.to) ? '1' : '0')).join('');

// The boxes and cards of a state, in order, and the lines whose touch by the selection changes
// what is drawn: a box's head and closing lines, a card's line.
function shapeOf(state: EditorState): { regions: Region[]; lines: Region[] } {
  const { doc } = state;
  const regions: Region[] = [];
  const lines: Region[] = [];
  for (const block of findDirectiveBlocks(state)) {
    const head = doc.line(block.head);
    const close = doc.line(block.close);
    regions.push({ from: head.from, to: close.to });
    lines.push({ from: head.from, to: head.to }, { from: close.from, to: close.to });
  }
  for (const card of scan(state).cards) {
    regions.push({ from: card.from, to: card.to });
    lines.push({ from: card.from, to: card.to });
  }
  return { regions: regions.sort((a, b) => a.from - b.from), lines };
}

// A change that touches no box or card, before or after it, and leaves the same boxes and cards
// (moved with the text) changes nothing drawn: the old decorations are moved instead of rebuilt.
function movedOnly(built: Built, tr: Transaction, regions: Region[]): boolean {
  if (regions.length !== built.regions.length) return false;
  for (let i = 0; i < regions.length; i++) {
    const old = built.regions[i];
    if (tr.changes.mapPos(old.from, 1) !== regions[i].from || tr.changes.mapPos(old.to, -1) !== regions[i].to) return false;
  }
  let apart = true;
  // Not even touching: a change at a region's edge may join its line.
  const outside = (list: Region[], from: number, to: number) => list.every((r) => r.to < from - 1 || r.from > to + 1);
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (apart) apart = outside(built.regions, fromA, toA) && outside(regions, fromB, toB);
  });
  return apart;
}

function build(state: EditorState): Built {
  const { doc, selection } = state;
  const out: Range<Decoration>[] = [];
  for (const block of findDirectiveBlocks(state)) {
    const head = doc.line(block.head);
    const close = doc.line(block.close);
    const iconCss = block.parsed.icon ? starlightIconCss(block.parsed.icon) : null;
    if (iconCss)
      out.push(
        Decoration.line({ class: 'cm-callout-custom-icon', attributes: { style: `--wx-callout-icon: ${iconCss}` } }).range(head.from),
      );
    if (!selectionTouches(selection, head.from, head.to))
      out.push(
        Decoration.replace({ widget: new DirectiveTitleWidget(block.type, block.parsed.displayTitle) }).range(
          head.from,
          head.from + block.parsed.replaceLength,
        ),
      );
    if (!selectionTouches(selection, close.from, close.to)) out.push(hiddenLine.range(close.from, close.to));
  }
  for (const card of scan(state).cards) {
    if (!selectionTouches(selection, card.from, card.to))
      out.push(Decoration.replace({ block: true, widget: new GithubCardWidget(card.repo) }).range(card.from, card.to));
  }
  const { regions, lines } = shapeOf(state);
  return {
    decorations: Decoration.set(out, true),
    regions,
    lines,
    touchKey: touchKeyOf(state, lines),
    tree: syntaxTree(state),
    starlight: isStarlight(),
    icons: starlightIconsVersion(),
  };
}

// A line the scan reads as a box's head or closing line, or a card.
const DIRECTIVE_LINE = /^[ \t]*::/m;

// Whether `tr` leaves every line that could open, close or be a directive as it was, so the
// boxes and cards only move: an edit inside one paragraph that brings and takes no colon, or
// inside one top-level block (a list) with no such line before or after it.
function quietEdit(kept: Tree, tr: Transaction): boolean {
  if (keptOverParagraphEdit(kept, tr)) return !changedLinesHold(tr, ':');
  const block = keptBlockEdit(kept, tr);
  return !!block && !DIRECTIVE_LINE.test(tr.startState.sliceDoc(block.from, block.toBefore)) && !DIRECTIVE_LINE.test(tr.state.sliceDoc(block.from, block.to));
}

const directiveDecorations = StateField.define<Built>({
  create: build,
  update(built, tr) {
    const { state } = tr;
    if (built.starlight !== isStarlight() || built.icons !== starlightIconsVersion()) return build(state);
    const tree = syntaxTree(state);
    if (!tr.docChanged && built.tree === tree) {
      if (tr.selection && touchKeyOf(state, built.lines) !== built.touchKey) return build(state);
      return built;
    }
    const quiet = quietEdit(built.tree, tr);
    if (quiet) keepScanOver(tr);
    const move = (r: Region) => ({ from: tr.changes.mapPos(r.from, 1), to: tr.changes.mapPos(r.to, -1) });
    const { regions, lines } = quiet ? { regions: built.regions.map(move), lines: built.lines.map(move) } : shapeOf(state);
    if (!movedOnly(built, tr, regions)) return build(state);
    const touchKey = touchKeyOf(state, lines);
    if (touchKey !== built.touchKey) return build(state);
    return { ...built, decorations: built.decorations.map(tr.changes), regions, lines, touchKey, tree };
  },
  provide: (f) => [
    EditorView.decorations.from(f, (b) => b.decorations),
    blockWidgetSources.of((s) => s.field(f, false)?.decorations),
  ],
});

/// The `:::` boxes and GitHub cards of the live preview.
export function directivesExtension(): Extension {
  installCalloutIcons();
  return [directiveDecorations, parseCatchUpPlugin((s) => s.field(directiveDecorations, false)?.tree)];
}
