import { diffArrays } from 'diff';

/// One replacement in the old text: positions in UTF-16 code units, `from` ≤ `to`.
export type TextChange = { from: number; to: number; insert: string };

/// The most line insertions and deletions the line matching searches for; beyond that the
/// whole text becomes one trimmed change.
export const MAX_DIFF_STEPS = 4000;

/// Cuts a text after every line feed, each line keeping its ending ("\r\n" stays whole); a last
/// piece without a line feed is a line when it is not empty.
export function splitLinesKeepEnds(text: string): string[] {
  const lines: string[] = [];
  let start = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', start)) {
    lines.push(text.slice(start, i + 1));
    start = i + 1;
  }
  if (start < text.length) lines.push(text.slice(start));
  return lines;
}

/// The change turning `oldText` into `newText`, trimmed to the code units that differ, placed at
/// `offset`; null when the texts are equal.
export function trimmedChange(oldText: string, newText: string, offset: number): TextChange | null {
  if (oldText === newText) return null;
  const shorter = Math.min(oldText.length, newText.length);
  let p = 0;
  while (p < shorter && oldText.charCodeAt(p) === newText.charCodeAt(p)) p++;
  let q = 0;
  while (
    q < shorter - p &&
    oldText.charCodeAt(oldText.length - 1 - q) === newText.charCodeAt(newText.length - 1 - q)
  )
    q++;
  return { from: offset + p, to: offset + oldText.length - q, insert: newText.slice(p, newText.length - q) };
}

// Each line of one list without an equal partner in the other costs the script an insertion or a
// deletion, so this count is a floor under the script's length.
function unpairedLines(a: readonly string[], b: readonly string[]): number {
  const count = new Map<string, number>();
  for (const line of a) count.set(line, (count.get(line) ?? 0) + 1);
  for (const line of b) count.set(line, (count.get(line) ?? 0) - 1);
  let unpaired = 0;
  for (const c of count.values()) unpaired += Math.abs(c);
  return unpaired;
}

// Equal runs are skipped a block at a time: comparing two slices is one native comparison, far
// quicker than stepping a long shared text code unit by code unit.
const RUN = 1024;

/// How many code units both texts start with.
function commonPrefix(a: string, b: string): number {
  const shorter = Math.min(a.length, b.length);
  let p = 0;
  while (p + RUN <= shorter && a.slice(p, p + RUN) === b.slice(p, p + RUN)) p += RUN;
  while (p < shorter && a.charCodeAt(p) === b.charCodeAt(p)) p++;
  return p;
}

/// How many code units both texts end with, at most `room`.
function commonSuffix(a: string, b: string, room: number): number {
  let q = 0;
  while (q + RUN <= room && a.slice(a.length - q - RUN, a.length - q) === b.slice(b.length - q - RUN, b.length - q)) q += RUN;
  while (q < room && a.charCodeAt(a.length - 1 - q) === b.charCodeAt(b.length - 1 - q)) q++;
  return q;
}

/// The length of the whole lines both texts start with (up to and with a line feed).
function commonLeadingLines(a: string, b: string): number {
  const p = commonPrefix(a, b);
  // A text that is all of the other's beginning ends a line there only after a line feed.
  return p === 0 ? 0 : a.lastIndexOf('\n', p - 1) + 1;
}

/// The length of the whole lines both texts end with, kept clear of their first `head` code
/// units.
function commonTrailingLines(a: string, b: string, head: number): number {
  let q = commonSuffix(a, b, Math.min(a.length, b.length) - head);
  const startsLine = (t: string) => t.length - q === 0 || t.charCodeAt(t.length - q - 1) === 10;
  while (q > 0 && !(startsLine(a) && startsLine(b))) q--;
  return q;
}

/// The number of lines from `from` to the end, as `splitLinesKeepEnds` cuts them.
function linesIn(text: string, from: number): number {
  let n = 0;
  for (let i = text.indexOf('\n', from); i >= 0; i = text.indexOf('\n', i + 1)) n++;
  return from < text.length && text.charCodeAt(text.length - 1) !== 10 ? n + 1 : n;
}

/// The changes, in ascending order and all in old-text positions, that turn `oldText` into
/// `newText` while leaving every matched line untouched. Empty when the texts are equal.
export function minimalEdits(oldText: string, newText: string): TextChange[] {
  if (oldText === newText) return [];
  // The line search takes the lines both texts start with as matched before it looks further,
  // so they are left out of it; lines both end with pair off in the floor below.
  const head = commonLeadingLines(oldText, newText);
  const tail = commonTrailingLines(oldText, newText, head);
  const oldLines = splitLinesKeepEnds(oldText.slice(head));
  const newLines = splitLinesKeepEnds(newText.slice(head));
  const tailLines = linesIn(oldText, oldText.length - tail);
  // jsdiff keeps one path per diagonal instead of a copy of every round's diagonal array, so a
  // long search over two unrelated big texts stays small in memory.
  // The search cannot succeed when the floor is already past the limit; run to the limit, it
  // would hold the UI for seconds over two unrelated big texts.
  const floor = unpairedLines(oldLines.slice(0, oldLines.length - tailLines), newLines.slice(0, newLines.length - tailLines));
  const parts = floor > MAX_DIFF_STEPS ? undefined : diffArrays(oldLines, newLines, { maxEditLength: MAX_DIFF_STEPS });
  if (!parts) {
    const whole = trimmedChange(oldText, newText, 0);
    return whole ? [whole] : [];
  }
  const changes: TextChange[] = [];
  let offset = head; // start of the current old line
  let removed = '';
  let added = '';
  const closeBlock = () => {
    const change = trimmedChange(removed, added, offset);
    if (change) changes.push(change);
    offset += removed.length;
    removed = added = '';
  };
  for (const part of parts) {
    if (part.removed) removed += part.value.join('');
    else if (part.added) added += part.value.join('');
    else {
      closeBlock();
      for (const line of part.value) offset += line.length;
    }
  }
  closeBlock();
  return changes;
}
