// The character scans of MDX text: the JSX tag reader, the balanced-bracket scan of expressions
// and the end of a module statement. Each is bounded by a window, so half-typed or huge input
// costs a bounded look-ahead and never more.

/// A tag is read within this many characters of its "<".
export const TAG_WINDOW = 8_192;
/// A module statement's end is sought within this many characters.
export const STATEMENT_WINDOW = 16_384;
/// A JSX block's closing tag is sought within this many characters of its opening tag.
export const BLOCK_WINDOW = 262_144;
/// An expression's closing brace is sought within this many characters.
export const EXPRESSION_WINDOW = 32_768;
/// Inline tags are read within this many characters.
export const INLINE_TAG_WINDOW = 512;
/// After this many line breaks inside open brackets a statement ends at its first blank line.
export const STATEMENT_LINES = 64;

export type JsxAttr = {
  name: string;
  from: number;
  to: number;
  /// The value with its quotes or braces; both -1 for a boolean attribute.
  valueFrom: number;
  valueTo: number;
  kind: 'string' | 'expression' | 'boolean';
};

export type JsxTag = {
  /// Empty for a fragment "<>".
  name: string;
  closing: boolean;
  selfClosing: boolean;
  /// Just after the tag's ">".
  end: number;
  nameFrom: number;
  nameTo: number;
  attrs: JsxAttr[];
};

const isSpace = (c: string) => c === ' ' || c === '\t' || c === '\r' || c === '\n';
const isNameStart = (c: string) => /[A-Za-z_$]/.test(c);
const isNameChar = (c: string) => /[A-Za-z0-9_$.:-]/.test(c);

/// The offset just after the bracket at `open` that empties the bracket stack, or null when the
/// budget (counted from `open`) runs out first. Strings, template literals and comments are
/// skipped; a closer pops only the opener it matches.
export function balancedEnd(text: string, open: number, budget: number): number | null {
  const limit = Math.min(text.length, open + budget);
  return scanBalanced(text, open, limit);
}

const CLOSER: Record<string, string> = { '{': '}', '(': ')', '[': ']' };

function scanBalanced(text: string, open: number, limit: number): number | null {
  const stack: string[] = [];
  let i = open;
  while (i < limit) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = skipString(text, i, limit);
      continue;
    }
    if (c === '`') {
      const end = skipTemplate(text, i, limit);
      if (end === null) return null;
      i = end;
      continue;
    }
    if (c === '/' && text[i + 1] === '/') {
      const nl = text.indexOf('\n', i);
      i = nl < 0 || nl >= limit ? limit : nl;
      continue;
    }
    if (c === '/' && text[i + 1] === '*') {
      const close = text.indexOf('*/', i + 2);
      i = close < 0 || close + 2 > limit ? limit : close + 2;
      continue;
    }
    if (c in CLOSER) stack.push(CLOSER[c]);
    else if (stack.length && c === stack[stack.length - 1]) {
      stack.pop();
      if (stack.length === 0) return i + 1;
    }
    i++;
  }
  return null;
}

// A quoted string ends at its quote or at a line break; a backslash escapes the next character.
function skipString(text: string, at: number, limit: number): number {
  const quote = text[at];
  let i = at + 1;
  while (i < limit) {
    const c = text[i];
    if (c === '\\') i += 2;
    else if (c === quote) return i + 1;
    else if (c === '\n') return i;
    else i++;
  }
  return limit;
}

// A template literal, with each "${" scanned as a nested expression; null when it stays open.
function skipTemplate(text: string, at: number, limit: number): number | null {
  let i = at + 1;
  while (i < limit) {
    const c = text[i];
    if (c === '\\') i += 2;
    else if (c === '`') return i + 1;
    else if (c === '$' && text[i + 1] === '{') {
      const end = scanBalanced(text, i + 1, limit);
      if (end === null) return null;
      i = end;
    } else i++;
  }
  return null;
}

/// The tag starting at `offset`, or null when none can be read there within the window.
export function readJsxTag(text: string, offset: number): JsxTag | null {
  if (text[offset] !== '<') return null;
  const limit = Math.min(text.length, offset + TAG_WINDOW);
  let i = offset + 1;
  const closing = text[i] === '/';
  if (closing) i++;
  if (text[i] === '>')
    return { name: '', closing, selfClosing: false, end: i + 1, nameFrom: i, nameTo: i, attrs: [] };
  if (i >= limit || !isNameStart(text[i])) return null;
  const nameFrom = i;
  while (i < limit && isNameChar(text[i])) i++;
  const nameTo = i;
  const attrs: JsxAttr[] = [];
  for (;;) {
    while (i < limit && isSpace(text[i])) i++;
    if (i >= limit) return null;
    const c = text[i];
    if (c === '>') return tag(i + 1, false);
    if (c === '/') {
      if (text[i + 1] !== '>' || i + 1 >= limit) return null;
      return tag(i + 2, true);
    }
    if (c === '{') {
      const end = scanBalanced(text, i, limit);
      if (end === null) return null;
      i = end;
      continue;
    }
    if (!/[A-Za-z_$@]/.test(c)) return null;
    const from = i;
    // Past the first character, which may be an "@" that names do not hold further on.
    i++;
    while (i < limit && isNameChar(text[i])) i++;
    const name = text.slice(from, i);
    let j = i;
    while (j < limit && isSpace(text[j])) j++;
    if (text[j] !== '=') {
      attrs.push({ name, from, to: i, valueFrom: -1, valueTo: -1, kind: 'boolean' });
      continue;
    }
    j++;
    while (j < limit && isSpace(text[j])) j++;
    const v = text[j];
    if (v === '"' || v === "'") {
      const close = text.indexOf(v, j + 1);
      if (close < 0 || close >= limit) return null;
      attrs.push({ name, from, to: close + 1, valueFrom: j, valueTo: close + 1, kind: 'string' });
      i = close + 1;
    } else if (v === '{') {
      const end = scanBalanced(text, j, limit);
      if (end === null) return null;
      attrs.push({ name, from, to: end, valueFrom: j, valueTo: end, kind: 'expression' });
      i = end;
    } else return null;
  }
  function tag(end: number, selfClosing: boolean): JsxTag {
    return { name: text.slice(nameFrom, nameTo), closing, selfClosing, end, nameFrom, nameTo, attrs };
  }
}

/// Where a module statement that starts at `start` ends (trailing spaces trimmed): at the first
/// line break outside brackets; inside brackets open over 64 line breaks, before the first blank
/// line when one came, else there; at the end of the window. `seen` is the end of the text the
/// answer depends on.
export function statementEnd(text: string, start: number): { end: number; seen: number } {
  const limit = Math.min(text.length, start + STATEMENT_WINDOW);
  let depth = 0;
  let breaks = 0;
  let firstBlank = -1;
  let seen = start;
  let i = start;
  const trim = (end: number) => {
    seen = Math.max(seen, Math.min(limit, i + 1));
    while (end > start && /[ \t\r]/.test(text[end - 1])) end--;
    return { end, seen };
  };
  while (i < limit) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = skipString(text, i, limit);
      continue;
    }
    if (c === '`') {
      i = skipTemplate(text, i, limit) ?? limit;
      continue;
    }
    if (c === '/' && text[i + 1] === '/') {
      const nl = text.indexOf('\n', i);
      i = nl < 0 || nl >= limit ? limit : nl;
      continue;
    }
    if (c === '/' && text[i + 1] === '*') {
      const close = text.indexOf('*/', i + 2);
      i = close < 0 || close + 2 > limit ? limit : close + 2;
      continue;
    }
    if (c === '{' || c === '(' || c === '[') depth++;
    else if (c === '}' || c === ')' || c === ']') depth = Math.max(0, depth - 1);
    else if (c === '\n') {
      if (depth === 0) return trim(i);
      breaks++;
      // A blank line: only spaces before the next line break.
      if (firstBlank < 0) {
        seen = Math.max(seen, Math.min(limit, i + 200));
        if (/^[ \t\r]*(\n|$)/.test(text.slice(i + 1, Math.min(limit, i + 200)))) firstBlank = i;
      }
      if (breaks >= STATEMENT_LINES) return trim(firstBlank >= 0 && firstBlank < i ? firstBlank : i);
    }
    i++;
  }
  return trim(limit);
}

/// The closing tag that matches an opening tag named `name` ending at `pos`, walking `text` from
/// the start of the line holding `pos`: fenced code and code spans are skipped, same-name tags
/// nest by depth. Answers the closing tag's range and the end of the text the answer depends on
/// (a tag that could not be read may have looked a window past the closing tag), or null.
export function findClosingTag(
  text: string,
  pos: number,
  name: string,
  limit = text.length,
): { from: number; to: number; seen: number } | null {
  let depth = 1;
  let seen = pos;
  let lineStart = text.lastIndexOf('\n', pos - 1) + 1;
  // Where the walk goes on within the line: past the position, or past a tag that ran over lines.
  let resume = pos;
  let fence: { ch: string; len: number } | null = null;
  lines: while (lineStart < limit) {
    let lineEnd = text.indexOf('\n', lineStart);
    if (lineEnd < 0 || lineEnd > limit) lineEnd = limit;
    const line = text.slice(lineStart, lineEnd);
    const mark = resume > lineStart ? null : /^\s*(`{3,}|~{3,})/.exec(line);
    if (fence) {
      if (mark && mark[1][0] === fence.ch && mark[1].length >= fence.len && line.trim() === mark[1]) fence = null;
    } else if (mark) {
      fence = { ch: mark[1][0], len: mark[1].length };
    } else {
      let i = Math.max(lineStart, resume);
      while (i < lineEnd) {
        const c = text[i];
        if (c === '`') {
          let run = i;
          while (run < lineEnd && text[run] === '`') run++;
          const ticks = text.slice(i, run);
          const close = findRun(text, run, lineEnd, ticks);
          i = close < 0 ? run : close + ticks.length;
          continue;
        }
        if (c === '<') {
          const t = readJsxTag(text, i);
          if (!t || t.end > limit) seen = Math.max(seen, Math.min(text.length, i + TAG_WINDOW));
          if (t && t.end <= limit) {
            if (t.name === name) {
              if (t.closing) {
                if (--depth === 0) return { from: i, to: t.end, seen: Math.max(seen, t.end) };
              } else if (!t.selfClosing) depth++;
            }
            if (t.end > lineEnd) {
              resume = t.end;
              lineStart = text.lastIndexOf('\n', t.end - 1) + 1;
              continue lines;
            }
            i = t.end;
            continue;
          }
        }
        i++;
      }
    }
    lineStart = lineEnd + 1;
  }
  return null;
}

// The next run of exactly `ticks` backticks in [from, to), or -1.
function findRun(text: string, from: number, to: number, ticks: string): number {
  let i = from;
  while (i < to) {
    const at = text.indexOf(ticks, i);
    if (at < 0 || at >= to) return -1;
    let end = at + ticks.length;
    if (text[end] !== '`') return at;
    while (text[end] === '`') end++;
    i = end;
  }
  return -1;
}
