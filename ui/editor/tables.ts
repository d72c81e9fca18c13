// Pipe tables drawn as tables while the selection is elsewhere; a press on one shows its
// source with the cursor at its start. Cells show a small part of inline Markdown, and their
// links open notes or the browser.

import { syntaxTree } from '@codemirror/language';
import { StateField, type EditorState, type Extension, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { openExternalLink } from '../core/messages/links';
import { blockWidgetSources, estimatedWidgetHeight, trackWidgetHeight, untrackWidgetHeight } from './block-widgets';
import { externalIconElement, isExternalUrl } from './external-icons';
import { highlightPlugin } from './highlights';
import { isInlineFormattingTag } from './inline-html';
import type { LinkContext } from './link-following';
import { parseCatchUpPlugin } from './parse-catch-up';
import { filterStyle } from './sanitize';
import { taskBoxPlugin } from './task-boxes';
import { keptBlockEdit, treeSpans, type SpanWalk } from './tree-spans';
import { keptIfSame } from './kept-decorations';
import { selectionTouches } from './touch';

export type Alignment = 'center' | 'right' | null;

type CellSpan = { from: number; to: number };

/// Where each cell's text lies in a row, trimmed; "\|" does not split, a trailing "|" ends the
/// last cell.
function tableCellSpans(row: string): CellSpan[] {
  const { from: start, to: end } = trimmedSpan(row, 0, row.length);
  const spans: CellSpan[] = [];
  let i = row[start] === '|' ? start + 1 : start;
  let cellFrom = i;
  let endedByPipe = false;
  for (; i < end; i++) {
    endedByPipe = false;
    if (row[i] === '\\' && i + 1 < end) i++;
    else if (row[i] === '|') {
      spans.push({ from: cellFrom, to: i });
      cellFrom = i + 1;
      endedByPipe = true;
    }
  }
  if (!(endedByPipe && cellFrom === end)) spans.push({ from: cellFrom, to: end });
  return spans.map(({ from, to }) => trimmedSpan(row, from, to));
}

// The span from..to of `row` without the white space at its ends.
function trimmedSpan(row: string, from: number, to: number): CellSpan {
  while (from < to && /\s/.test(row[from])) from++;
  while (to > from && /\s/.test(row[to - 1])) to--;
  return { from, to };
}

/// The cells of a row, as `tableCellSpans` finds them.
export function splitTableRow(row: string): string[] {
  return tableCellSpans(row).map((c) => row.slice(c.from, c.to));
}

export function tableAlignments(row: string): Alignment[] {
  return splitTableRow(row).map((c) => (c.startsWith(':') && c.endsWith(':') && c.length > 1 ? 'center' : c.endsWith(':') ? 'right' : null));
}

const DELIMITER_ROW = /^\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?$/;

let linkContextSupplier: (() => LinkContext) | null = null;

/// What a cell link does: nothing for "" and "#…", the browser for http(s), nothing for other
/// schemes, else the note it names.
export function followCellLink(target: string) {
  const t = target.trim();
  if (t === '' || t.startsWith('#')) return;
  if (/^https?:/i.test(t)) {
    void openExternalLink(t);
    return;
  }
  if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(t)) return;
  linkContextSupplier?.().openInternal(t, '');
}

const INLINE_TAG = /^<([A-Za-z][\w-]*)((?:\s+[^\s"'>/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*)\s*>/;

function tagAttr(attrs: string, name: string): string | null {
  const m = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s"'=<>\`]+))`, 'i').exec(attrs);
  return m ? (m[1] ?? m[2] ?? m[3] ?? '') : null;
}

// For each drawn text node of a cell: the offset in the cell's text of each of its characters,
// and one more for the place after the last, so that a click on a letter finds its source.
const sourceOffsets = new WeakMap<Text, number[]>();

function sourceText(parent: HTMLElement, text: string, offsets: number[]) {
  const node = parent.appendChild(document.createTextNode(text));
  sourceOffsets.set(node, offsets);
}

/// Appends the drawn content of a cell's text; `base` is the offset of `text` in the cell's text.
export function renderCellInline(text: string, parent: HTMLElement, base = 0) {
  let plain = '';
  let offsets: number[] = [];
  const flush = (end: number) => {
    if (plain) sourceText(parent, plain, [...offsets, base + end]);
    plain = '';
    offsets = [];
  };
  const wrap = (tag: string, inner: string, at: number, cls?: string) => {
    flush(at);
    const el = document.createElement(tag);
    if (cls) el.className = cls;
    renderCellInline(inner, el, base + at);
    parent.appendChild(el);
  };
  let i = 0;
  while (i < text.length) {
    const rest = text.slice(i);
    if (rest[0] === '\\' && rest.length > 1) {
      plain += rest[1];
      offsets.push(base + i);
      i += 2;
      continue;
    }
    if (rest[0] === '`') {
      const close = rest.indexOf('`', 1);
      if (close > 0) {
        flush(i);
        const code = document.createElement('code');
        code.className = 'wx-table-code';
        if (close > 1)
          sourceText(code, rest.slice(1, close), Array.from({ length: close }, (_, k) => base + i + 1 + k));
        parent.appendChild(code);
        i += close + 1;
        continue;
      }
    }
    const link = /^\[([^\]]*)\]\(([^)]*)\)/.exec(rest);
    if (link) {
      flush(i);
      const span = document.createElement('span');
      span.className = 'wx-table-link';
      const target = (link[2].trim().split(/\s+/)[0] ?? '').replace(/^<|>$/g, '');
      span.title = target;
      renderCellInline(link[1], span, base + i + 1);
      if (isExternalUrl(target)) span.appendChild(externalIconElement());
      span.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.stopPropagation();
        followCellLink(target);
      });
      parent.appendChild(span);
      i += link[0].length;
      continue;
    }
    let matched = false;
    for (const [mark, make] of [
      ['***', () => 'strong-em'],
      ['**', () => 'strong'],
      ['~~', () => 'del'],
      ['==', () => 'hl'],
      ['*', () => 'em'],
    ] as const) {
      if (!rest.startsWith(mark)) continue;
      const close = rest.indexOf(mark, mark.length);
      if (close < 0) continue;
      const inner = rest.slice(mark.length, close);
      const kind = make();
      const at = i + mark.length;
      if (kind === 'strong-em') {
        flush(i);
        const strong = document.createElement('strong');
        const em = document.createElement('em');
        renderCellInline(inner, em, base + at);
        strong.appendChild(em);
        parent.appendChild(strong);
      } else if (kind === 'hl') wrap('span', inner, at, 'wx-hl');
      else wrap(kind, inner, at);
      i += close + mark.length;
      matched = true;
      break;
    }
    if (matched) continue;
    const br = /^<br\s*\/?>/i.exec(rest);
    if (br) {
      flush(i);
      parent.appendChild(document.createElement('br'));
      i += br[0].length;
      continue;
    }
    const tag = INLINE_TAG.exec(rest);
    if (tag && isInlineFormattingTag(tag[1].toLowerCase())) {
      const name = tag[1].toLowerCase();
      const closeRe = new RegExp(`</${name.replace(/[-]/g, '\\-')}\\s*>`, 'i');
      const after = rest.slice(tag[0].length);
      const close = closeRe.exec(after);
      if (close) {
        flush(i);
        const span = document.createElement('span');
        span.className = `wx-ihtml wx-ihtml-${name}`;
        if (name === 'abbr') {
          const title = tagAttr(tag[2], 'title');
          if (title) span.title = title;
        } else if (name === 'span' || name.includes('-')) {
          const style = filterStyle(tagAttr(tag[2], 'style') ?? '', true);
          if (style) span.setAttribute('style', style);
        }
        renderCellInline(after.slice(0, close.index), span, base + i + tag[0].length);
        parent.appendChild(span);
        i += tag[0].length + close.index + close[0].length;
        continue;
      }
    }
    plain += rest[0];
    offsets.push(base + i);
    i++;
  }
  flush(text.length);
}

// The text position under the pointer, from the browser's own hit test.
function caretFromPoint(x: number, y: number): { node: Node; offset: number } | null {
  const d = document as Document & {
    caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null;
  };
  if (d.caretPositionFromPoint) {
    const p = d.caretPositionFromPoint(x, y);
    return p && { node: p.offsetNode, offset: p.offset };
  }
  const r = document.caretRangeFromPoint?.(x, y);
  return r ? { node: r.startContainer, offset: r.startOffset } : null;
}

/// Where a press on a drawn cell puts the cursor: in the cell's source text at the letter under
/// the pointer, or at the cell's end; null when the press was not on a cell. The table's source
/// holds its lines from `tableFrom` on, quote markers taken off the front of each.
function clickedCellPosition(state: EditorState, tableFrom: number, source: string, e: MouseEvent): number | null {
  const cellEl = e.target instanceof Element ? e.target.closest('th, td') : null;
  const rowEl = cellEl?.parentElement;
  if (!cellEl || !rowEl?.dataset.line) return null;
  const n = Number(rowEl.dataset.line);
  const rowText = source.split('\n')[n];
  const lineNo = state.doc.lineAt(tableFrom).number + n;
  if (rowText === undefined || lineNo > state.doc.lines) return null;
  const line = state.doc.line(lineNo);
  const rowFrom = line.from + line.length - rowText.length;
  const span = tableCellSpans(rowText)[Array.prototype.indexOf.call(rowEl.children, cellEl)];
  if (!span) return rowFrom + rowText.trimEnd().length;
  const hit = caretFromPoint(e.clientX, e.clientY);
  const offsets = hit && hit.node instanceof Text && cellEl.contains(hit.node) ? sourceOffsets.get(hit.node) : undefined;
  const inCell = offsets?.[Math.min(hit!.offset, offsets.length - 1)];
  return rowFrom + span.from + (inCell ?? span.to - span.from);
}

class TableWidget extends WidgetType {
  constructor(readonly source: string) {
    super();
  }
  eq(other: TableWidget) {
    return other.source === this.source;
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(`table:${this.source}`, Math.max(1, this.source.split('\n').length - 1) * 35 + 10);
  }
  toDOM(view: EditorView) {
    const wrap = document.createElement('div');
    wrap.className = 'wx-table-wrap';
    const scroll = wrap.appendChild(document.createElement('div'));
    scroll.className = 'wx-table-scroll';
    const table = scroll.appendChild(document.createElement('table'));
    table.className = 'wx-table';
    // The rows are the source's non-blank lines; each row keeps its line's number in the source.
    const lines = this.source
      .split('\n')
      .map((l, n) => ({ text: l.trim(), n }))
      .filter((l) => l.text !== '');
    const header = splitTableRow(lines[0]?.text ?? '');
    const hasDelimiter = lines.length > 1 && DELIMITER_ROW.test(lines[1].text);
    const align = hasDelimiter ? tableAlignments(lines[1].text) : [];
    const cell = (tag: 'th' | 'td', text: string, col: number) => {
      const el = document.createElement(tag);
      if (align[col]) el.style.textAlign = align[col]!;
      renderCellInline(text, el);
      return el;
    };
    const headRow = table.appendChild(document.createElement('thead')).appendChild(document.createElement('tr'));
    headRow.dataset.line = String(lines[0]?.n ?? 0);
    header.forEach((text, col) => headRow.appendChild(cell('th', text, col)));
    const body = table.appendChild(document.createElement('tbody'));
    for (const line of lines.slice(hasDelimiter ? 2 : 1)) {
      const cells = splitTableRow(line.text);
      const tr = body.appendChild(document.createElement('tr'));
      tr.dataset.line = String(line.n);
      for (let col = 0; col < Math.max(cells.length, header.length); col++) tr.appendChild(cell('td', cells[col] ?? '', col));
    }
    wrap.addEventListener('mousedown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (!view.state.facet(EditorView.editable)) return;
      let pos: number;
      try {
        pos = view.posAtDOM(wrap);
      } catch {
        return;
      }
      const anchor = clickedCellPosition(view.state, pos, this.source, e) ?? pos;
      view.dispatch({ selection: { anchor }, scrollIntoView: true, userEvent: 'select.pointer' });
      view.focus();
      view.requestMeasure();
    });
    trackWidgetHeight(wrap, `table:${this.source}`);
    return wrap;
  }
  destroy(dom: HTMLElement) {
    untrackWidgetHeight(dom);
  }
  ignoreEvent() {
    return true;
  }
}

const QUOTE_MARKER = /^\s*> ?/;
const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

export type Found = { from: number; to: number; source: string };
type FieldValue = { tree: Tree; tables: Found[]; decorations: DecorationSet };

// Tables are blocks: only the containers of blocks are entered. The spans are kept per subtree.
const tableWalk: SpanWalk = { take: (t) => t.name === 'Table', enter: (t) => CONTAINERS.has(t.name) };

/// The note's tables, with their source lines (quote markers taken off).
export function findTables(state: EditorState): Found[] {
  const out: Found[] = [];
  const spans = treeSpans(syntaxTree(state), tableWalk);
  for (let i = 0; i < spans.length; i += 2) {
    const from = spans[i];
    const to = spans[i + 1];
    const first = state.doc.lineAt(from);
    const last = state.doc.lineAt(Math.max(from, to - 1));
    const depth = (state.sliceDoc(first.from, from).match(/>/g) ?? []).length;
    let lines = state.sliceDoc(first.from, last.to).split('\n');
    if (depth > 0)
      lines = lines.map((l) => {
        for (let k = 0; k < depth; k++) l = l.replace(QUOTE_MARKER, '');
        return l;
      });
    out.push({ from: first.from, to: last.to, source: lines.join('\n') });
  }
  return out;
}

function decorate(state: EditorState, tables: Found[]): DecorationSet {
  const out: Range<Decoration>[] = [];
  for (const t of tables)
    if (!selectionTouches(state.selection, t.from, t.to))
      out.push(Decoration.replace({ widget: new TableWidget(t.source), block: true }).range(t.from, t.to));
  return Decoration.set(out);
}

// Which tables the selection touches, the ones drawn as source.
const touchedTables = (state: EditorState, tables: Found[]) =>
  tables.map((t) => (selectionTouches(state.selection, t.from, t.to) ? '1' : '0')).join('');

function build(state: EditorState): FieldValue {
  const tables = findTables(state);
  return { tree: syntaxTree(state), tables, decorations: decorate(state, tables) };
}

function keptTablelessBlockEdit(value: FieldValue, tr: Transaction): boolean {
  const block = keptBlockEdit(value.tree, tr);
  if (!block || value.tables.some((t) => t.from <= block.toBefore && t.to >= block.from)) return false;
  const spans = treeSpans(syntaxTree(tr.state), tableWalk);
  for (let i = 0; i < spans.length; i += 2) if (spans[i] <= block.to && spans[i + 1] >= block.from) return false;
  return true;
}

export const tableField = StateField.define<FieldValue>({
  create: build,
  update(value, tr) {
    if (tr.docChanged || syntaxTree(tr.state) !== value.tree) {
      const tree = syntaxTree(tr.state);
      // An edit inside one top-level block that holds no table before or after it (a paragraph,
      // a list without one) moves the tables it leaves as they were.
      if (keptTablelessBlockEdit(value, tr)) {
        const tables = value.tables.map((t) => ({ ...t, from: tr.changes.mapPos(t.from, 1), to: tr.changes.mapPos(t.to, -1) }));
        if (touchedTables(tr.startState, value.tables) === touchedTables(tr.state, tables))
          return { tree, tables, decorations: value.decorations.map(tr.changes) };
      }
      const built = build(tr.state);
      return { ...built, decorations: keptIfSame(value.decorations, tr.changes, built.decorations) };
    }
    if (tr.selection) return { ...value, decorations: decorate(tr.state, value.tables) };
    return value;
  },
  provide: (f) => EditorView.decorations.from(f, (v) => v.decorations),
});

const theme = EditorView.baseTheme({
  '.wx-table-wrap': { padding: '4px 0', maxWidth: '100%', cursor: 'pointer' },
  '.wx-table-scroll': { overflowX: 'auto', border: '1px solid var(--border-soft)', borderRadius: '6px' },
  '.wx-table': { borderCollapse: 'collapse', width: '100%', fontSize: '.95em', lineHeight: '1.5' },
  '.wx-table :is(th, td)': { padding: '.4em .75em', border: '1px solid var(--border-soft)', textAlign: 'left', whiteSpace: 'nowrap' },
  '.wx-table th': { fontWeight: '600', background: 'var(--bg-2)' },
  '.wx-table tr > :first-child': { borderLeft: 'none' },
  '.wx-table tr > :last-child': { borderRight: 'none' },
  '.wx-table thead th': { borderTop: 'none' },
  '.wx-table tbody tr:last-child td': { borderBottom: 'none' },
  '.wx-table tbody tr:hover': { background: 'var(--bg-hover)' },
  '.wx-table-link': { color: 'var(--accent)', cursor: 'pointer' },
  '.wx-table-link:hover': { textDecoration: 'underline', textDecorationColor: 'color-mix(in srgb, var(--accent) 55%, transparent)' },
  '.wx-table-code': {
    fontFamily: 'var(--font-mono)',
    fontSize: '.9em',
    background: 'var(--bg-2)',
    border: '1px solid var(--border-soft)',
    borderRadius: '3px',
    padding: '.05em .3em',
  },
});

/// Highlights (unless the site does not render them), task boxes and tables; the supplier gives
/// the note's link context to the tables' cell links.
export function inlineExtras(linkContext: () => LinkContext, options: { highlights: boolean }): Extension {
  linkContextSupplier = linkContext;
  return [
    options.highlights ? highlightPlugin : [],
    taskBoxPlugin,
    tableField,
    blockWidgetSources.of((s) => s.field(tableField, false)?.decorations),
    parseCatchUpPlugin((s) => s.field(tableField, false)?.tree),
    theme,
  ];
}
