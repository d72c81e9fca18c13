// The editing commands that add, remove or cycle Markdown syntax around the selection. Each
// takes the editor view, dispatches at most one transaction and answers whether it acted; every
// one refuses a read-only editor (reading mode).

import { syntaxTree } from '@codemirror/language';
import { EditorSelection, type ChangeSpec, type EditorState, type Line, type SelectionRange } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';

export type EditorCommand = (view: EditorView) => boolean;

const TASK_ITEM = /^(\s*)[-*+]\s+\[[ xX]\]\s+/;
const BULLET_ITEM = /^(\s*)[-*+]\s+/;
const NUMBERED_ITEM = /^(\s*)\d+[.)]\s+/;
const QUOTE = /^(\s*)>\s?/;
const INDENT = /^\s*/;

const isBlank = (text: string) => text.trim() === '';
const isSpace = (ch: string) => /\s/.test(ch);

/// Every line a selection range touches, once each, in document order. A non-empty range that
/// ends exactly at a line start does not touch that line.
export function touchedLines(state: EditorState): Line[] {
  const seen = new Map<number, Line>();
  for (const r of state.selection.ranges) {
    const end = !r.empty && r.to > r.from && state.doc.lineAt(r.to).from === r.to ? r.to - 1 : r.to;
    for (let n = state.doc.lineAt(r.from).number; n <= state.doc.lineAt(end).number; n++)
      if (!seen.has(n)) seen.set(n, state.doc.line(n));
  }
  return [...seen.keys()].sort((a, b) => a - b).map((n) => seen.get(n)!);
}

/// The touched lines that are not blank; all of them when every one is blank.
export function contentLines(state: EditorState): Line[] {
  const lines = touchedLines(state);
  const full = lines.filter((l) => !isBlank(l.text));
  return full.length > 0 ? full : lines;
}

function mainLines(state: EditorState): Line[] {
  const { from, to } = state.selection.main;
  const out: Line[] = [];
  for (let n = state.doc.lineAt(from).number; n <= state.doc.lineAt(to).number; n++) out.push(state.doc.line(n));
  return out;
}

function formatDispatch(view: EditorView, changes: ChangeSpec[], extra: { selection?: EditorSelection; scroll?: boolean } = {}) {
  view.dispatch({
    changes,
    selection: extra.selection,
    scrollIntoView: extra.scroll ?? true,
    userEvent: 'input.format',
  });
}

/// Runs a line-prefix edit: no change means no transaction and false.
function lineEdit(view: EditorView, changes: ChangeSpec[]): boolean {
  if (changes.length === 0) return false;
  formatDispatch(view, changes);
  return true;
}

const writable = (view: EditorView) => !view.state.readOnly;

// ---------------------------------------------------------------------------------------------
// Wrap marks

const clamp = (n: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, n));

function existingNode(state: EditorState, from: number, to: number, name: string): SyntaxNode | null {
  const tree = syntaxTree(state);
  for (const side of [1, -1] as const) {
    for (let n: SyntaxNode | null = tree.resolveInner(from, side); n; n = n.parent)
      if (n.name === name && n.from <= from && n.to >= to) return n;
  }
  return null;
}

function backtickRun(state: EditorState, node: SyntaxNode): number {
  const text = state.sliceDoc(node.from, node.to);
  let n = 0;
  while (n < Math.floor(text.length / 2) && text[n] === '`') n++;
  return n === 0 ? 1 : n;
}

type RangeEdit = { changes: ChangeSpec[]; range: SelectionRange };

const moved = (r: SelectionRange, by: number, lo: number, hi: number) =>
  EditorSelection.range(clamp(r.anchor + by, lo, hi), clamp(r.head + by, lo, hi));

/// The `==` span of the range's line that holds the range (ends included), found left to right
/// from one marker to the next; the same search the comment toggle uses.
function markedSpanAround(state: EditorState, r: SelectionRange, marker: string): { from: number; to: number } | null {
  const line = state.doc.lineAt(r.from);
  if (r.to > line.to) return null;
  let at = line.text.indexOf(marker);
  while (at >= 0) {
    const close = line.text.indexOf(marker, at + marker.length);
    if (close < 0) return null;
    const from = line.from + at;
    const to = line.from + close + marker.length;
    if (r.from >= from && r.to <= to) return { from, to };
    at = line.text.indexOf(marker, close + marker.length);
  }
  return null;
}

function unwrapSpan(span: { from: number; to: number }, r: SelectionRange, len: number): RangeEdit {
  const innerFrom = span.from;
  const innerTo = span.to - 2 * len;
  const changes = [
    { from: span.from, to: span.from + len },
    { from: span.to - len, to: span.to },
  ];
  const range = r.empty
    ? EditorSelection.cursor(clamp(r.head - len, innerFrom, innerTo))
    : EditorSelection.range(innerFrom, innerTo);
  return { changes, range };
}

function wrapRange(state: EditorState, r: SelectionRange, mark: string, node?: string): RangeEdit {
  const len = mark.length;
  let from = r.from;
  let to = r.to;
  while (from < to && isSpace(state.sliceDoc(from, from + 1))) from++;
  while (to > from && isSpace(state.sliceDoc(to - 1, to))) to--;

  if (node) {
    const n = existingNode(state, from, to, node);
    if (n) {
      const w = node === 'InlineCode' ? backtickRun(state, n) : len;
      return {
        changes: [
          { from: n.from, to: n.from + w },
          { from: n.to - w, to: n.to },
        ],
        range: moved(r, -w, n.from, n.to - 2 * w),
      };
    }
  } else {
    // Highlights have no syntax node: a cursor or selection inside an "==" span of its line
    // unwraps that span, so "==two words==" never becomes "====two== words==".
    const span = markedSpanAround(state, r, mark);
    if (span) return unwrapSpan(span, r, len);
  }

  let span: { from: number; to: number } | null = from < to ? { from, to } : null;
  if (!span) {
    const word = state.wordAt(from);
    if (word) span = { from: word.from, to: word.to };
  }
  if (span && span.from < span.to) {
    const before = state.sliceDoc(span.from - len, span.from);
    const after = state.sliceDoc(span.to, span.to + len);
    if (span.from >= len && before === mark && after === mark) {
      return {
        changes: [
          { from: span.from - len, to: span.from },
          { from: span.to, to: span.to + len },
        ],
        range: moved(r, -len, span.from - len, span.to - len),
      };
    }
    const text = state.sliceDoc(span.from, span.to);
    if (text.length >= 2 * len && text.startsWith(mark) && text.endsWith(mark)) {
      return {
        changes: [
          { from: span.from, to: span.from + len },
          { from: span.to - len, to: span.to },
        ],
        range: moved(r, -len, span.from, span.to - 2 * len),
      };
    }
  }
  if (from === to && !span) {
    return { changes: [{ from, insert: mark + mark }], range: EditorSelection.cursor(from + len) };
  }
  if (from === to && span) {
    return {
      changes: [
        { from: span.from, insert: mark },
        { from: span.to, insert: mark },
      ],
      range: EditorSelection.cursor(r.head + len),
    };
  }
  const forward = r.head >= r.anchor;
  return {
    changes: [
      { from, insert: mark },
      { from: to, insert: mark },
    ],
    range: forward ? EditorSelection.range(from + len, to + len) : EditorSelection.range(to + len, from + len),
  };
}

export function toggleWrapMark(view: EditorView, mark: string, node?: string): boolean {
  if (!writable(view)) return false;
  const { state } = view;
  const spec = state.changeByRange((r) => wrapRange(state, r, mark, node));
  view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'input.format' }));
  return true;
}

export const toggleBold: EditorCommand = (v) => toggleWrapMark(v, '**', 'StrongEmphasis');
export const toggleItalic: EditorCommand = (v) => toggleWrapMark(v, '*', 'Emphasis');
export const toggleStrikethrough: EditorCommand = (v) => toggleWrapMark(v, '~~', 'Strikethrough');
export const toggleHighlight: EditorCommand = (v) => toggleWrapMark(v, '==');
export const toggleCode: EditorCommand = (v) => toggleWrapMark(v, '`', 'InlineCode');

// ---------------------------------------------------------------------------------------------
// Line prefixes

export const toggleBlockquote: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const lines = touchedLines(view.state);
  const full = lines.filter((l) => !isBlank(l.text));
  const judged = full.length > 0 ? full : lines;
  const changes: ChangeSpec[] = [];
  if (judged.every((l) => QUOTE.test(l.text))) {
    for (const l of lines) {
      const m = QUOTE.exec(l.text);
      if (m) changes.push({ from: l.from + m[1].length, to: l.from + m[0].length });
    }
  } else {
    for (const l of lines) changes.push({ from: l.from + INDENT.exec(l.text)![0].length, insert: '> ' });
  }
  return lineEdit(view, changes);
};

export const toggleBulletList: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const lines = contentLines(view.state);
  const changes: ChangeSpec[] = [];
  if (lines.every((l) => BULLET_ITEM.test(l.text) && !TASK_ITEM.test(l.text))) {
    for (const l of lines) {
      const m = BULLET_ITEM.exec(l.text)!;
      changes.push({ from: l.from + m[1].length, to: l.from + m[0].length });
    }
  } else {
    for (const l of lines) {
      const m = TASK_ITEM.exec(l.text) ?? NUMBERED_ITEM.exec(l.text);
      if (m) changes.push({ from: l.from + m[1].length, to: l.from + m[0].length, insert: '- ' });
      else if (!BULLET_ITEM.test(l.text)) changes.push({ from: l.from + INDENT.exec(l.text)![0].length, insert: '- ' });
    }
  }
  return lineEdit(view, changes);
};

export const toggleNumberedList: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const lines = contentLines(view.state);
  const changes: ChangeSpec[] = [];
  if (lines.every((l) => NUMBERED_ITEM.test(l.text))) {
    for (const l of lines) {
      const m = NUMBERED_ITEM.exec(l.text)!;
      changes.push({ from: l.from + m[1].length, to: l.from + m[0].length });
    }
  } else {
    lines.forEach((l, i) => {
      const insert = `${i + 1}. `;
      const m = TASK_ITEM.exec(l.text) ?? NUMBERED_ITEM.exec(l.text) ?? BULLET_ITEM.exec(l.text);
      if (m) {
        if (l.text.slice(m[1].length, m[0].length) !== insert)
          changes.push({ from: l.from + m[1].length, to: l.from + m[0].length, insert });
      } else changes.push({ from: l.from + INDENT.exec(l.text)![0].length, insert });
    });
  }
  return lineEdit(view, changes);
};

export const toggleTaskList: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const lines = contentLines(view.state);
  const changes: ChangeSpec[] = [];
  if (lines.every((l) => TASK_ITEM.test(l.text))) {
    for (const l of lines) {
      const m = TASK_ITEM.exec(l.text)!;
      changes.push({ from: l.from + m[1].length, to: l.from + m[0].length });
    }
  } else {
    for (const l of lines) {
      if (TASK_ITEM.test(l.text)) continue;
      const m = NUMBERED_ITEM.exec(l.text) ?? BULLET_ITEM.exec(l.text);
      if (m) changes.push({ from: l.from + m[1].length, to: l.from + m[0].length, insert: '- [ ] ' });
      else changes.push({ from: l.from + INDENT.exec(l.text)![0].length, insert: '- [ ] ' });
    }
  }
  return lineEdit(view, changes);
};

export const cycleHeading: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const changes: ChangeSpec[] = [];
  for (const l of touchedLines(view.state)) {
    const m = /^(#{1,6})\s+/.exec(l.text);
    if (m && m[1].length >= 3) changes.push({ from: l.from, to: l.from + m[0].length });
    else if (m) changes.push({ from: l.from, insert: '#' });
    else changes.push({ from: l.from, insert: '# ' });
  }
  return lineEdit(view, changes);
};

export function setHeading(level: number): EditorCommand {
  return (view) => {
    if (!writable(view)) return false;
    const changes: ChangeSpec[] = [];
    const insert = level > 0 ? '#'.repeat(level) + ' ' : '';
    for (const l of mainLines(view.state)) {
      const m = /^#{1,6} /.exec(l.text);
      const old = m ? m[0] : '';
      if (old !== insert) changes.push({ from: l.from, to: l.from + old.length, insert });
    }
    return lineEdit(view, changes);
  };
}

// ---------------------------------------------------------------------------------------------
// Task boxes

/// The last line number of a leading front-matter block, or 0.
function frontmatterLastLine(state: EditorState): number {
  const doc = state.doc;
  if (doc.line(1).text.replace(/^\uFEFF/, '').trimEnd() !== '---') return 0;
  for (let n = 2; n <= doc.lines; n++) {
    const t = doc.line(n).text.trimEnd();
    if (t === '---' || t === '...') return n;
  }
  return 0;
}

function codeLineNumbers(state: EditorState, after: number): Set<number> {
  const doc = state.doc;
  const code = new Set<number>();
  let fence: { char: string; length: number } | null = null;
  for (let n = after + 1; n <= doc.lines; n++) {
    const text = doc.line(n).text;
    if (fence) {
      code.add(n);
      const close = /^ {0,3}(`+|~+)\s*$/.exec(text);
      if (close && close[1][0] === fence.char && close[1].length >= fence.length) fence = null;
      continue;
    }
    const open = /^ {0,3}(`{3,}|~{3,})/.exec(text);
    if (open) {
      fence = { char: open[1][0], length: open[1].length };
      code.add(n);
    }
  }
  return code;
}

function inCodeNode(state: EditorState, line: Line): boolean {
  const offset = line.text.search(/\S/);
  if (offset < 0) return false;
  for (let n: SyntaxNode | null = syntaxTree(state).resolveInner(line.from + offset, 1); n; n = n.parent)
    if (n.name === 'FencedCode' || n.name === 'CodeBlock') return true;
  return false;
}

const TASK_LINE = /^(\s*(?:>\s?)*\s*)(?:([-*+]|\d+[.)])(\s+)(?:\[([ xX/\-><!?*])\](?=\s|$))?)?/;

export const toggleTask: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const fmLast = frontmatterLastLine(state);
  const code = codeLineNumbers(state, fmLast);
  const lines = contentLines(state).filter((l) => l.number > fmLast && !code.has(l.number) && !inCodeNode(state, l));
  if (lines.length === 0) return false;
  const parsed = lines.map((l) => ({ l, m: TASK_LINE.exec(l.text)! }));
  const changes: ChangeSpec[] = [];
  if (parsed.every((p) => p.m[4] !== undefined)) {
    const status = parsed[0].m[4] === ' ' ? 'x' : ' ';
    for (const { l, m } of parsed) {
      // The status character sits right after "[" at the end of prefix, marker and spaces.
      const at = l.from + m[1].length + m[2].length + m[3].length + 1;
      if (m[4] !== status) changes.push({ from: at, to: at + 1, insert: status });
    }
  } else {
    for (const { l, m } of parsed) {
      if (m[4] !== undefined) continue;
      if (m[2] !== undefined) changes.push({ from: l.from + m[1].length + m[2].length + m[3].length, insert: '[ ] ' });
      else changes.push({ from: l.from + m[1].length, insert: '- [ ] ' });
    }
  }
  return lineEdit(view, changes);
};

export const cycleListChecklist: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const changes: ChangeSpec[] = [];
  for (const l of mainLines(view.state)) {
    const m = /^(\s*)([-*+]|\d+[.)])( \[([^\]])\])?( |$)/.exec(l.text);
    if (!m) {
      changes.push({ from: l.from + INDENT.exec(l.text)![0].length, insert: '- ' });
      continue;
    }
    const afterMarker = l.from + m[1].length + m[2].length;
    if (m[3] === undefined) changes.push({ from: afterMarker, insert: ' [ ]' });
    else if (m[4] === ' ') changes.push({ from: afterMarker + 2, to: afterMarker + 3, insert: 'x' });
    else changes.push({ from: afterMarker, to: afterMarker + m[3].length });
  }
  return lineEdit(view, changes);
};

// ---------------------------------------------------------------------------------------------
// Insertions

export const insertHorizontalRule: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const spec = state.changeByRange((r) => {
    const line = state.doc.lineAt(r.from);
    let prefix: string;
    if (r.from === line.from) {
      // On the first line a bare "---" would read as a front-matter fence.
      if (line.number === 1) prefix = '\n';
      else prefix = isBlank(state.doc.line(line.number - 1).text) ? '' : '\n';
    } else prefix = '\n\n';
    const insert = `${prefix}---\n`;
    return { changes: { from: r.from, to: r.to, insert }, range: EditorSelection.cursor(r.from + insert.length) };
  });
  view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'input.format' }));
  return true;
};

export const insertTable: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const line = view.state.doc.lineAt(view.state.selection.main.head);
  const lead = isBlank(line.text) ? '\n' : '\n\n';
  const insert = `${lead}|     |     |\n| --- | --- |\n|     |     |\n`;
  formatDispatch(view, [{ from: line.to, insert }], { selection: EditorSelection.single(line.to + lead.length + 1) });
  return true;
};

export const insertFootnote: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const text = state.doc.toString();
  let max = 0;
  for (const m of text.matchAll(/\[\^(\d+)\]/g)) max = Math.max(max, Number(m[1]));
  const n = max + 1;
  const ref = `[^${n}]`;
  const { from, to } = state.selection.main;
  const lead = text.endsWith('\n') ? '\n' : '\n\n';
  formatDispatch(
    view,
    [
      { from, to, insert: ref },
      { from: state.doc.length, insert: `${lead}[^${n}]: \n` },
    ],
    { selection: EditorSelection.single(from + ref.length) },
  );
  return true;
};

export const insertCallout: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const sel = state.selection.main;
  const first = state.doc.lineAt(sel.from);
  if (sel.empty && isBlank(first.text)) {
    const insert = '\n> [!NOTE] Title\n> Contents\n';
    const at = first.from + '\n> [!'.length;
    formatDispatch(view, [{ from: first.from, insert }], { selection: EditorSelection.single(at, at + 4) });
    return true;
  }
  const changes: ChangeSpec[] = [{ from: first.from, insert: '> [!NOTE]\n' }];
  for (const l of mainLines(state)) changes.push({ from: l.from, insert: '> ' });
  const at = first.from + '> [!'.length;
  formatDispatch(view, changes, { selection: EditorSelection.single(at, at + 4) });
  return true;
};

export const insertMathBlock: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const sel = state.selection.main;
  const first = state.doc.lineAt(sel.from);
  if (sel.empty && isBlank(first.text)) {
    formatDispatch(view, [{ from: first.from, to: first.to, insert: '$$\n\n$$' }], {
      selection: EditorSelection.single(first.from + 3),
    });
    return true;
  }
  const last = state.doc.lineAt(sel.to);
  formatDispatch(
    view,
    [
      { from: first.from, insert: '$$\n' },
      { from: last.to, insert: '\n$$' },
    ],
    { selection: EditorSelection.single(sel.anchor + 3, sel.head + 3) },
  );
  return true;
};

export const toggleInlineMath: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const sel = state.selection.main;
  if (!sel.empty) {
    formatDispatch(view, [{ from: sel.from, insert: '$' }, { from: sel.to, insert: '$' }], {
      selection: EditorSelection.single(sel.anchor + 1, sel.head + 1),
      scroll: false,
    });
    return true;
  }
  const word = state.wordAt(sel.head);
  if (word) {
    formatDispatch(view, [{ from: word.from, insert: '$' }, { from: word.to, insert: '$' }], {
      selection: EditorSelection.single(sel.head + 1),
      scroll: false,
    });
  } else formatDispatch(view, [{ from: sel.head, insert: '$$' }], { selection: EditorSelection.single(sel.head + 1), scroll: false });
  return true;
};

// ---------------------------------------------------------------------------------------------
// Comments, clearing, deleting

export const toggleComment: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const sel = state.selection.main;
  const span = markedSpanAround(state, sel, '%%');
  if (span) {
    const { changes, range } = unwrapSpan(span, sel, 2);
    formatDispatch(view, changes, { selection: EditorSelection.create([range]), scroll: false });
    return true;
  }
  let target = { from: sel.from, to: sel.to };
  if (sel.empty) {
    const word = state.wordAt(sel.head);
    if (word) target = { from: word.from, to: word.to };
  }
  const selection =
    target.from === target.to
      ? EditorSelection.single(target.from + 2)
      : EditorSelection.single(target.from + 2, target.to + 2);
  formatDispatch(view, [{ from: target.from, insert: '%%' }, { from: target.to, insert: '%%' }], { selection });
  return true;
};

const MARKS = /~~|==|[*`]/g;
const LIST_STAR = /^\s*\* /;

/// The text without its emphasis, code, strikethrough and highlight marks; a line's leading "* "
/// list marker stays when the text starts at that line's start.
function cleaned(text: string, startsLine: boolean): string {
  return text
    .split('\n')
    .map((part, i) => {
      const keep = (i > 0 || startsLine) && LIST_STAR.exec(part);
      if (!keep) return part.replace(MARKS, '');
      return keep[0] + part.slice(keep[0].length).replace(MARKS, '');
    })
    .join('\n');
}

export const clearFormatting: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  let changed = false;
  const spec = state.changeByRange((r) => {
    const line = state.doc.lineAt(r.head);
    const from = r.empty ? line.from : r.from;
    const to = r.empty ? line.to : r.to;
    const text = state.sliceDoc(from, to);
    const clean = cleaned(text, state.doc.lineAt(from).from === from);
    if (clean === text) return { range: r };
    changed = true;
    const range = r.empty ? EditorSelection.cursor(Math.min(r.head, from + clean.length)) : EditorSelection.range(from, from + clean.length);
    return { changes: { from, to, insert: clean }, range };
  });
  if (!changed) return false;
  view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'delete.format' }));
  return true;
};

export const deleteParagraph: EditorCommand = (view) => {
  if (!writable(view)) return false;
  const { state } = view;
  const sel = state.selection.main;
  const first = state.doc.lineAt(sel.from);
  const last = state.doc.lineAt(sel.to);
  let from = first.from;
  let to = last.to;
  if (last.number < state.doc.lines) to += 1;
  else if (first.number > 1) from -= 1;
  const column = sel.head - state.doc.lineAt(sel.head).from;
  const tr = state.update({ changes: { from, to } });
  const line = tr.newDoc.lineAt(Math.min(from, tr.newDoc.length));
  view.dispatch({
    changes: { from, to },
    selection: EditorSelection.single(line.from + Math.min(column, line.length)),
    scrollIntoView: true,
    userEvent: 'delete.line',
  });
  return true;
};
