// The glob patterns of a collection's loader, compiled to regular expressions the way the site's
// loader reads them: braces expanded first (numeric ranges of at most 256), "**" only as whole
// segments, wildcards never matching a leading "." of a name. Extended groups and POSIX classes
// are not understood; a list holding one is unusable, which the callers treat as "accepts all".

export type GlobAnswer = true | false | 'unusable';

const MAX_EXPANSIONS = 256;

// The offset of the "}" closing the brace at `open`, honouring escapes and nesting, or -1.
function braceClose(p: string, open: number): number {
  let depth = 0;
  for (let i = open; i < p.length; i++) {
    const c = p[i];
    if (c === '\\') i++;
    else if (c === '{') depth++;
    else if (c === '}' && --depth === 0) return i;
  }
  return -1;
}

function firstBrace(p: string, from: number): number {
  for (let i = from; i < p.length; i++) {
    if (p[i] === '\\') i++;
    else if (p[i] === '{') return i;
  }
  return -1;
}

function splitAlternatives(inside: string): string[] | null {
  const out: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < inside.length; i++) {
    const c = inside[i];
    if (c === '\\') i++;
    else if (c === '{') depth++;
    else if (c === '}') depth--;
    else if (c === ',' && depth === 0) {
      out.push(inside.slice(from, i));
      from = i + 1;
    }
  }
  if (out.length === 0) return null;
  out.push(inside.slice(from));
  return out;
}

const literalBraces = (text: string) => text.replace(/[{}]/g, '\\$&');

// Every expansion of the braces of `p`, or null past the limit.
function expandBraces(p: string, budget: { left: number }, from = 0): string[] | null {
  let open = firstBrace(p, from);
  while (open >= 0) {
    const close = braceClose(p, open);
    if (close < 0) break;
    const inside = p.slice(open + 1, close);
    const range = /^(-?\d+)\.\.(-?\d+)$/.exec(inside);
    let alternatives: string[] | null = null;
    if (range) {
      const a = Number(range[1]);
      const b = Number(range[2]);
      if (Math.abs(b - a) + 1 <= MAX_EXPANSIONS) {
        alternatives = [];
        for (let n = a; a <= b ? n <= b : n >= b; n += a <= b ? 1 : -1) alternatives.push(String(n));
      }
    } else alternatives = splitAlternatives(inside);
    if (alternatives) {
      const out: string[] = [];
      for (const alt of alternatives) {
        const more = expandBraces(p.slice(0, open) + alt + p.slice(close + 1), budget, open);
        if (!more) return null;
        out.push(...more);
      }
      return out;
    }
    // Braces that expand to nothing stay as text; later ones still expand.
    const kept = literalBraces(p.slice(open, close + 1));
    p = p.slice(0, open) + kept + p.slice(close + 1);
    open = firstBrace(p, open + kept.length);
  }
  return --budget.left < 0 ? null : [p];
}

const REGEX_SPECIAL = /[.+^$?*{}()|[\]\\/]/;
const lit = (c: string) => (REGEX_SPECIAL.test(c) ? '\\' + c : c);
const NAME_START = '(?!\\.)';
const ANY_SEGMENTS = '(?:(?!\\.)[^/]*/)*';
const ANY_TAIL = '(?:(?!\\.)[^/]*(?:/(?!\\.)[^/]*)*)?';

// The regular-expression source of one brace-free pattern (or group alternative).
function compileExpansion(p: string, segmentStart = true): string {
  let out = '';
  let i = 0;
  const atStart = () => (i === 0 ? segmentStart : p[i - 1] === '/');
  while (i < p.length) {
    const c = p[i];
    if (c === '*' && p[i + 1] === '*' && atStart()) {
      if (p[i + 2] === '/') {
        out += ANY_SEGMENTS;
        i += 3;
        continue;
      }
      if (i + 2 === p.length) {
        out += ANY_TAIL;
        i += 2;
        continue;
      }
    }
    if (c === '*') {
      out += (atStart() ? NAME_START : '') + '[^/]*';
      while (p[i] === '*') i++;
      continue;
    }
    if (c === '?') {
      out += (atStart() ? NAME_START : '') + '[^/]';
      i++;
      continue;
    }
    if (c === '\\') {
      if (i + 1 < p.length) out += lit(p[i + 1]);
      i += 2;
      continue;
    }
    if (c === '[') {
      const cls = classAt(p, i);
      if (cls) {
        out += cls.source;
        i = cls.end;
        continue;
      }
      out += '\\[';
      i++;
      continue;
    }
    if (c === '(') {
      const group = groupAt(p, i, atStart());
      if (group) {
        out += group.source;
        i = group.end;
        continue;
      }
    }
    out += lit(c);
    i++;
  }
  return out;
}

function classAt(p: string, open: number): { source: string; end: number } | null {
  let i = open + 1;
  let negated = false;
  if (p[i] === '!' || p[i] === '^') {
    negated = true;
    i++;
  }
  const first = i;
  while (i < p.length && (p[i] !== ']' || i === first)) i++;
  if (i >= p.length) return null;
  const body = p.slice(first, i).replace(/[\\[\]]/g, '\\$&');
  return { source: negated ? `[^/${body}]` : `[${body}]`, end: i + 1 };
}

function groupAt(p: string, open: number, segmentStart: boolean): { source: string; end: number } | null {
  let depth = 0;
  const parts: string[] = [];
  let from = open + 1;
  for (let i = open; i < p.length; i++) {
    const c = p[i];
    if (c === '\\') i++;
    else if (c === '(') depth++;
    else if (c === '|' && depth === 1) {
      parts.push(p.slice(from, i));
      from = i + 1;
    } else if (c === ')' && --depth === 0) {
      parts.push(p.slice(from, i));
      return { source: `(?:${parts.map((x) => compileExpansion(x, segmentStart)).join('|')})`, end: i + 1 };
    }
  }
  return null;
}

/// The regular expression of one glob pattern (without its "!"), or null when it cannot be read.
export function compileGlob(pattern: string): RegExp | null {
  if (/[@!+*?]\(/.test(pattern) || /\[:[a-z]+:\]/.test(pattern)) return null;
  const p = pattern.startsWith('./') ? pattern.slice(2) : pattern;
  const expansions = expandBraces(p, { left: MAX_EXPANSIONS });
  if (!expansions) return null;
  try {
    return new RegExp(`^(?:${expansions.map((x) => compileExpansion(x)).join('|')})$`, 'u');
  } catch {
    return null;
  }
}

type CompiledList = { positive: RegExp[]; negative: RegExp[] } | null;

// Every note meets every collection's list, so each list is compiled once per text.
const compiled = new Map<string, CompiledList>();

function compileList(patterns: readonly string[]): CompiledList {
  const key = patterns.join('\u0000');
  const hit = compiled.get(key);
  if (hit !== undefined) return hit;
  let list: CompiledList = { positive: [], negative: [] };
  for (const raw of patterns) {
    const negative = raw.startsWith('!');
    const re = compileGlob(negative ? raw.slice(1) : raw);
    if (!re) {
      list = null;
      break;
    }
    (negative ? list.negative : list.positive).push(re);
  }
  if (list && list.positive.length === 0) list = null;
  if (compiled.size > 512) compiled.clear();
  compiled.set(key, list);
  return list;
}

/// Whether a content-relative path matches a pattern list: some positive pattern and no
/// negative one. "unusable" when a pattern cannot be compiled or none is positive.
export function globMatch(path: string, patterns: readonly string[]): GlobAnswer {
  const list = compileList(patterns);
  if (!list) return 'unusable';
  const p = path.replace(/^(\.\/)+/, '').replace(/^\/+/, '');
  return list.positive.some((re) => re.test(p)) && !list.negative.some((re) => re.test(p));
}
