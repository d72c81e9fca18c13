// Syntax the user's site does not render, underlined with what the published page shows
// instead. Every mode gets the marks: the live preview of such a feature is off, so the source
// shows, and the mark says why. Code, inline code and front matter are masked first.

import { StateField, Text, type Extension, type Range, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import type { DialectFeature, SiteDialect } from '../core/dialect/features';
import { closesFence, codeMaskedLines, codeMaskedText, findComments, maskInlineCode } from './comments';
import { is_embed_target } from './link-readers';

export type UnrenderedItem = { feature: DialectFeature; from: number; to: number; line: boolean };

const sentences: Record<Exclude<DialectFeature, 'imageGrids'>, string> = {
  callouts: 'Your site has no plugin for callouts, so it shows this as a plain quote.',
  highlights: 'Your site has no plugin for highlights, so it shows the equals signs.',
  comments: 'Your site does not remove %% comments, so this one will be visible on the page.',
  wikilinks: 'Your site has no plugin for wikilinks, so it shows the brackets as text.',
  embeds: 'Your site has no plugin for embeds, so it shows this as text or a broken image.',
  math: 'Your site has no plugin for math, so it shows the TeX instead of an equation.',
  directives: 'Your site has no plugin for ::: blocks, so it shows the colons as text.',
  mermaid: 'Your site has no plugin for Mermaid, so it shows this diagram as code.',
  headingIds: 'Your site has no plugin for heading ids, so it shows the {#id} in the heading.',
};
const droppedDirectives = 'Your site reads ::: blocks but has no plugin to show them, so this block is left off the page.';
const CORRECT = ' If Wexa has this wrong, correct it in Settings > Content.';

/// The tooltip of an unrendered item of a feature.
export function unrenderedTitle(feature: DialectFeature, dialect: SiteDialect | null): string {
  if (feature === 'imageGrids') return '';
  const sentence = feature === 'directives' && dialect?.features.directives.note === 'dropped' ? droppedDirectives : sentences[feature];
  return sentence + CORRECT;
}

const HIGHLIGHT = /(?<!=)==(?!=)(?:(?!==)[^\n])+==/g;
const WIKI = /(!?)\[\[[^[\]\n]+\]\](?!\()/g;
const IMAGE = /!\[[^\]\n]*\]\(<?([^\s)>]+)>?[^)\n]*\)/g;
const DISPLAY_MATH = /\$\$[\s\S]*?\$\$/g;
// "$", a first character that is not a space, then no unescaped "$" up to a "$" that no second
// "$" follows.
const INLINE_MATH = /\$(?=[^\s$])((?:\\[\s\S]|[^\\$\n])+)\$(?!\$)/g;
const FENCE = /^\s*(`{3,}|~{3,})\s*([^\s`{]*)/;
const CALLOUT = /^[ \t]*(?:>[ \t]*)+(\[![^\]\n]+\][+-]?)/;
const DIRECTIVE = /^[ \t]*(:{2,}[A-Za-z][\w-]*)/;
const HEADING_ID = /^#{1,6}[ \t].*(\{#[^}\s]+\})[ \t]*$/;

/// Every use of an unrendered feature's syntax in the document.
export function findUnrenderedSyntax(doc: Text, off: ReadonlySet<DialectFeature>, masked = codeMaskedText(doc)): UnrenderedItem[] {
  if (off.size === 0 || doc.length === 0) return [];
  const items: UnrenderedItem[] = [];
  const span = (feature: DialectFeature, from: number, to: number) => items.push({ feature, from, to, line: false });
  if (off.has('comments')) for (const c of findComments(doc)) span('comments', c.from, c.to);
  if (off.has('highlights')) for (const m of masked.matchAll(HIGHLIGHT)) span('highlights', m.index, m.index + m[0].length);
  if (off.has('wikilinks') || off.has('embeds'))
    for (const m of masked.matchAll(WIKI)) {
      const feature = m[1] ? 'embeds' : 'wikilinks';
      if (off.has(feature)) span(feature, m.index, m.index + m[0].length);
    }
  if (off.has('embeds'))
    for (const m of masked.matchAll(IMAGE)) if (is_embed_target(m[1])) span('embeds', m.index, m.index + m[0].length);
  if (off.has('math')) {
    const display: [number, number][] = [];
    for (const m of masked.matchAll(DISPLAY_MATH)) {
      display.push([m.index, m.index + m[0].length]);
      span('math', m.index, m.index + m[0].length);
    }
    for (const m of masked.matchAll(INLINE_MATH)) {
      const at = m.index;
      const before = at > 0 ? masked[at - 1] : '';
      if (before === '\\' || before === '$' || /\w/.test(before)) continue;
      if (!/[\\^_{}]/.test(m[1])) continue;
      if (display.some(([a, b]) => at >= a && at < b)) continue;
      span('math', at, at + m[0].length);
    }
  }
  if (['callouts', 'directives', 'headingIds', 'mermaid', 'embeds'].some((f) => off.has(f as DialectFeature)))
    linePass(doc, masked, off, items);
  return items;
}

function linePass(doc: Text, masked: string, off: ReadonlySet<DialectFeature>, items: UnrenderedItem[]) {
  let fence: { char: string; length: number } | null = null;
  let offset = 0;
  for (let n = 1; n <= doc.lines; n++) {
    const line = doc.line(n);
    const text = line.text;
    const maskedLine = masked.slice(offset, offset + text.length);
    offset += text.length + 1;
    const f = FENCE.exec(text);
    if (fence) {
      if (closesFence(text, fence)) fence = null;
      continue;
    }
    if (f) {
      fence = { char: f[1][0], length: f[1].length };
      const info = f[2].toLowerCase();
      if (info === 'mermaid' && off.has('mermaid')) items.push({ feature: 'mermaid', from: line.from, to: line.from, line: true });
      if (info === 'embed' && off.has('embeds')) items.push({ feature: 'embeds', from: line.from, to: line.from, line: true });
      continue;
    }
    const at = (feature: DialectFeature, m: RegExpExecArray | null, lastIndexOf = false) => {
      if (!m || !off.has(feature)) return;
      const start = lastIndexOf ? maskedLine.lastIndexOf(m[1]) : m.index + m[0].length - m[1].length;
      items.push({ feature, from: line.from + start, to: line.from + start + m[1].length, line: false });
    };
    at('callouts', CALLOUT.exec(maskedLine));
    at('directives', DIRECTIVE.exec(maskedLine));
    at('headingIds', HEADING_ID.exec(maskedLine), true);
  }
}

function offFeatures(dialect: SiteDialect): Set<DialectFeature> {
  return new Set(
    (Object.keys(dialect.features) as DialectFeature[]).filter((f) => f !== 'imageGrids' && dialect.features[f]?.renders === false),
  );
}

function decorations(items: UnrenderedItem[], dialect: SiteDialect, offset = 0): Range<Decoration>[] {
  const ranges: Range<Decoration>[] = [];
  for (const item of items) {
    const title = unrenderedTitle(item.feature, dialect);
    if (item.line) ranges.push(Decoration.line({ class: 'cm-wx-unrendered-line', attributes: { title } }).range(offset + item.from));
    else if (item.to > item.from)
      ranges.push(Decoration.mark({ class: 'cm-wx-unrendered', attributes: { title } }).range(offset + item.from, offset + item.to));
  }
  return ranges;
}

// The masked text is kept as a document of its own: a keystroke replaces its line in place of
// copying the whole note's text.
type Marks = { set: DecorationSet; masked: Text };

function build(doc: Text, dialect: SiteDialect, off: Set<DialectFeature>): Marks {
  if (doc.length === 0 || off.size === 0) return { set: Decoration.none, masked: Text.empty };
  const lines = codeMaskedLines(doc);
  return { set: Decoration.set(decorations(findUnrenderedSyntax(doc, off, lines.join('\n')), dialect), true), masked: Text.of(lines) };
}

// Characters that can open or close something wider than a line: math and comments. Code
// spans and strikethrough stay within their line; backticks and tildes reach further only as a
// fence, which a line's start tells.
const WIDE = /[$%]/;
const FRONT_MATTER_FENCE = /^\s*(?:---|\.\.\.)/;
const FENCE_START = /^\s*(?:`{3,}|~{3,})/;

// A line's mask outside code and front matter: its code spans blanked.
const ownLineMask = (text: string) => (text.includes('`') ? maskInlineCode(text) : text);

// Whether the blank line `n` lies outside code and front matter: the nearest line above it with
// text is masked as its own mask, not as code, and no fence opens between them; or there is none.
function blankLineOutsideCode(masked: Text, doc: Text, n: number): boolean {
  for (let k = n - 1; k >= 1; k--) {
    const text = doc.line(k).text;
    if (text.trim() === '') continue;
    const own = ownLineMask(text);
    return own.trim() !== '' && masked.line(k).text === own;
  }
  return true;
}

/// Typing within one line that holds nothing wider than the line changes only that line's
/// marks: the others are mapped, and the line is scanned alone (a long note is not rescanned on
/// every key).
function updateOneLine(marks: Marks, tr: Transaction, dialect: SiteDialect, off: Set<DialectFeature>): Marks | null {
  if (marks.masked.length !== tr.startState.doc.length) return null;
  let change: { fromA: number; toA: number; fromB: number; text: string } | null = null;
  let count = 0;
  tr.changes.iterChanges((fromA, toA, fromB, _toB, inserted) => {
    count++;
    change = { fromA, toA, fromB, text: inserted.toString() };
  });
  if (count !== 1 || change === null) return null;
  const c = change as { fromA: number; toA: number; fromB: number; text: string };
  const oldLine = tr.startState.doc.lineAt(c.fromA);
  if (c.toA > oldLine.to || c.text.includes('\n')) return null;
  const newLine = tr.state.doc.lineAt(c.fromB);
  const [before, after] = [oldLine.text, newLine.text];
  if (WIDE.test(before) || WIDE.test(after)) return null;
  if (FRONT_MATTER_FENCE.test(before) || FRONT_MATTER_FENCE.test(after) || FENCE_START.test(before) || FENCE_START.test(after)) return null;
  // Outside code and front matter a line is masked as its own code spans mask it; inside, whole.
  // A line that is all code spans looks the same either way, so it is scanned with the note; a
  // blank line too, unless the nearest line with text above it tells.
  const maskedBefore = marks.masked.sliceString(oldLine.from, oldLine.to);
  const ownMask = ownLineMask(before);
  const blank = before.trim() === '';
  const inCode = !blank && maskedBefore.trim() === '';
  if (blank ? !blankLineOutsideCode(marks.masked, tr.startState.doc, oldLine.number) : inCode ? ownMask.trim() === '' : maskedBefore !== ownMask) return null;
  const maskedAfter = inCode ? ' '.repeat(after.length) : after.includes('`') ? maskInlineCode(after) : after;
  const masked = marks.masked.replace(oldLine.from, oldLine.to, Text.of([maskedAfter]));
  // Bounded, so that the set's other chunks are kept and the view's compare skips them.
  let set = marks.set.map(tr.changes).update({ filterFrom: newLine.from, filterTo: newLine.to, filter: (from, to) => !(from >= newLine.from && to <= newLine.to) });
  if (!inCode) set = set.update({ add: decorations(findUnrenderedSyntax(Text.of([after]), off), dialect, newLine.from), sort: true });
  return { set, masked };
}

const theme = EditorView.baseTheme({
  '.cm-wx-unrendered': {
    // Longhands: WebKitGTK drops a text-decoration shorthand that names a style or a colour.
    textDecorationLine: 'underline',
    textDecorationStyle: 'dotted',
    textDecorationColor: 'var(--warning)',
    textDecorationThickness: '1.5px',
    textUnderlineOffset: '.3em',
  },
  '.cm-line.cm-wx-unrendered-line': { boxShadow: 'inset 2px 0 0 var(--warning)' },
});

/// A fresh field of marks for the given dialect, recomputed on every document change.
export function unrenderedMarksField(dialect: SiteDialect | null): Extension {
  if (!dialect) return [];
  const off = offFeatures(dialect);
  if (off.size === 0) return [];
  const field = StateField.define<Marks>({
    create: (state) => build(state.doc, dialect, off),
    update: (marks, tr) => (tr.docChanged ? (updateOneLine(marks, tr, dialect, off) ?? build(tr.state.doc, dialect, off)) : marks),
    provide: (f) => EditorView.decorations.from(f, (m) => m.set),
  });
  return [field, theme];
}
