// Find and replace across the notes, the parts that are plain computation: the pattern, the
// matches of a note, the replacement of a match, the preview rows, the new texts and the check
// that a change keeps the front matter readable. Positions are UTF-16 offsets of the text as
// read, a byte-order mark included.

import { parseDocument } from 'yaml';

export type ReplaceOptions = { matchCase: boolean; wholeWord: boolean; regex: boolean; frontmatter: boolean };

export type Match = {
  from: number;
  to: number;
  /// The whole match, then the numbered groups (undefined: the group took no part).
  groups: (string | undefined)[];
  named: Record<string, string | undefined>;
  line: number;
  lineText: string;
  column: number;
  inFrontmatter: boolean;
};

export type NoteText = { path: string; relPath: string; text: string };
export type NoteResult = { note: NoteText; title: string; matches: Match[] };
/// `matches`: how many matches the change replaces, for the summary.
export type Change = { path: string; relPath: string; before: string; after: string; matches?: number };

const SPECIAL = /[.*+?^${}()|[\]\\]/g;

/// The pattern of a find text: null for an empty text, an error sentence of the engine for a
/// source that does not compile.
export function buildPattern(find: string, options: Pick<ReplaceOptions, 'matchCase' | 'regex'>): RegExp | { error: string } | null {
  if (find === '') return null;
  const source = options.regex ? find : find.replace(SPECIAL, '\\$&');
  try {
    return new RegExp(source, options.matchCase ? 'gmu' : 'gmui');
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

const FRONT_OPEN = /^\uFEFF?---[ \t]*\r?\n/;
const FRONT_CLOSE = /^(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/gm;

/// Where the front matter lies, from its opening `---` to the end of its closing line (line
/// break included); null without a closing line.
export function frontmatterSpan(text: string): { from: number; to: number; yaml: string } | null {
  const open = FRONT_OPEN.exec(text);
  if (!open) return null;
  const from = text.startsWith('\uFEFF') ? 1 : 0;
  FRONT_CLOSE.lastIndex = open[0].length;
  const close = FRONT_CLOSE.exec(text);
  if (!close) return null;
  return { from, to: close.index + close[0].length, yaml: text.slice(open[0].length, close.index) };
}

const WORD = /[\p{L}\p{N}_]/u;
const isWordAt = (text: string, i: number) => {
  if (i < 0 || i >= text.length) return false;
  const cp = text.codePointAt(i)!;
  // A low surrogate: look at the whole character it ends.
  if (cp >= 0xdc00 && cp <= 0xdfff && i > 0) return WORD.test(String.fromCodePoint(text.codePointAt(i - 1)!));
  return WORD.test(String.fromCodePoint(cp));
};

/// Every non-empty match of the pattern in a note, in text order.
export function findMatches(text: string, pattern: RegExp, options: Pick<ReplaceOptions, 'wholeWord' | 'frontmatter'>): Match[] {
  const re = new RegExp(pattern.source, pattern.flags.includes('g') ? pattern.flags : pattern.flags + 'g');
  const front = frontmatterSpan(text);
  const out: Match[] = [];
  let lineStarts: number[] | null = null;
  re.lastIndex = 0;
  for (let m = re.exec(text); m !== null; m = re.exec(text)) {
    const from = m.index;
    const to = from + m[0].length;
    if (to === from) {
      re.lastIndex = from + 1;
      continue;
    }
    if (options.wholeWord && (isWordAt(text, from - 1) || isWordAt(text, to))) continue;
    const inFrontmatter = front !== null && from < front.to && to > front.from;
    if (inFrontmatter && !options.frontmatter) continue;
    lineStarts ??= starts(text);
    const line = lineOf(lineStarts, from);
    const start = lineStarts[line - 1];
    const nl = text.indexOf('\n', start);
    const lineText = text.slice(start, nl < 0 ? text.length : nl).replace(/\r$/, '');
    out.push({ from, to, groups: [...m], named: { ...(m.groups ?? {}) }, line, lineText, column: from - start, inFrontmatter });
  }
  return out;
}

function starts(text: string): number[] {
  const out = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) out.push(i + 1);
  return out;
}

function lineOf(lineStarts: number[], pos: number): number {
  let lo = 0;
  let hi = lineStarts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (lineStarts[mid] <= pos) lo = mid;
    else hi = mid - 1;
  }
  return lo + 1;
}

/// The text that replaces a match. With regular expressions `$$`, `$&`, `$<name>`, `$n` and `$nn`
/// are expanded by the rules below (the engine's own `String.replace` reads `$10` and `$<x>`
/// differently); otherwise the field is taken as typed.
export function replacementFor(template: string, match: Pick<Match, 'groups' | 'named'>, regex: boolean): string {
  if (!regex) return template;
  const count = match.groups.length - 1;
  let out = '';
  for (let i = 0; i < template.length; i++) {
    const c = template[i];
    if (c !== '$' || i + 1 >= template.length) {
      out += c;
      continue;
    }
    const next = template[i + 1];
    if (next === '$') {
      out += '$';
      i++;
    } else if (next === '&') {
      out += match.groups[0] ?? '';
      i++;
    } else if (next === '<') {
      const close = template.indexOf('>', i + 2);
      if (close < 0) {
        out += c;
        continue;
      }
      const name = template.slice(i + 2, close);
      out += Object.hasOwn(match.named, name) ? (match.named[name] ?? '') : '';
      i = close;
    } else if (/\d/.test(next)) {
      const two = /\d/.test(template[i + 2] ?? '') ? template.slice(i + 1, i + 3) : null;
      const n2 = two === null ? NaN : Number(two);
      const n1 = Number(next);
      if (two !== null && n2 >= 1 && n2 <= count) {
        out += match.groups[n2] ?? '';
        i += 2;
      } else if (n1 >= 1 && n1 <= count) {
        out += match.groups[n1] ?? '';
        i += 1;
      } else out += c;
    } else out += c;
  }
  return out;
}

/// The notes with matches, in the notes' order.
export function findInNotes(notes: readonly NoteText[], pattern: RegExp, options: ReplaceOptions, title: (n: NoteText) => string): NoteResult[] {
  const out: NoteResult[] = [];
  for (const note of notes) {
    const matches = findMatches(note.text, pattern, options);
    if (matches.length > 0) out.push({ note, title: title(note), matches });
  }
  return out;
}

export const MAX_ROWS = 600;

/// How many rows each note shows of the 600, and how many of its matches go unshown.
export function rowBudget(results: readonly NoteResult[], max = MAX_ROWS): { shown: number; more: number }[] {
  let left = max;
  return results.map((r) => {
    const shown = Math.min(left, r.matches.length);
    left -= shown;
    return { shown, more: r.matches.length - shown };
  });
}

/// "3 more matches in this file, included."
export const moreText = (n: number) => `${n} more ${n === 1 ? 'match' : 'matches'} in this file, included.`;

export const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export type PreviewLine = { before: string; matched: string; after: string };

/// The line of a row: up to 48 characters before the match, the part of the match on its first
/// line, up to 72 after, each cut side marked with "…".
export function previewLine(match: Match): PreviewLine {
  const line = match.lineText;
  const start = match.column;
  const matched = line.slice(start, start + (match.to - match.from));
  const end = start + matched.length;
  const beforeStart = Math.max(0, start - 48);
  const before = (beforeStart > 0 ? '…' : '') + line.slice(beforeStart, start);
  const afterEnd = Math.min(line.length, end + 72);
  const after = line.slice(end, afterEnd) + (afterEnd < line.length ? '…' : '');
  return { before, matched, after };
}

/// The note's text with the chosen matches replaced, in order; the text between kept.
export function applyMatches(text: string, chosen: readonly Match[], replacement: (m: Match) => string): string {
  const sorted = [...chosen].sort((a, b) => a.from - b.from);
  let out = '';
  let at = 0;
  for (const m of sorted) {
    out += text.slice(at, m.from) + replacement(m);
    at = m.to;
  }
  return out + text.slice(at);
}

const yamlParses = (yaml: string) => parseDocument(yaml).errors.length === 0;

/// Whether a change turns a readable front matter (or none) into one that is not readable, or
/// loses a readable one's closing line.
export function breaksFrontmatter(before: string, after: string): boolean {
  const was = frontmatterSpan(before);
  if (was !== null && !yamlParses(was.yaml)) return false;
  const now = frontmatterSpan(after);
  // Without its closing line the whole front matter would turn into body text.
  if (now === null) return was !== null;
  return !yamlParses(now.yaml);
}
