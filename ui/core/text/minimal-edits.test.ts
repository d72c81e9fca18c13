import { describe, expect, it } from 'vitest';
import { fixtureNotes } from '../testing/fixture-notes';
import { diffArrays } from 'diff';
import { MAX_DIFF_STEPS, minimalEdits, splitLinesKeepEnds, trimmedChange, type TextChange } from './minimal-edits';

function apply(text: string, changes: TextChange[]): string {
  let out = '';
  let at = 0;
  for (const c of changes) {
    out += text.slice(at, c.from) + c.insert;
    at = c.to;
  }
  return out + text.slice(at);
}

// A small deterministic generator, so a failing seed can be replayed.
function rng(seed: number) {
  return () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x80000000;
  };
}

describe('minimalEdits', () => {
  it.each([
    ['a\nb\nc\n', 'a\nB\nc\n', [{ from: 2, to: 3, insert: 'B' }]],
    ['a\n', 'a', [{ from: 1, to: 2, insert: '' }]],
    ['', 'x\n', [{ from: 0, to: 0, insert: 'x\n' }]],
    ['one\ntwo\nthree\n', 'two\nthree\nfour\n', [
      { from: 0, to: 4, insert: '' },
      { from: 14, to: 14, insert: 'four\n' },
    ]],
    ['same\n', 'same\n', []],
  ])('%j -> %j', (oldText, newText, want) => {
    expect(minimalEdits(oldText, newText)).toEqual(want);
  });

  it('keeps CR LF inside the lines it compares', () => {
    expect(splitLinesKeepEnds('a\r\nb')).toEqual(['a\r\n', 'b']);
    expect(splitLinesKeepEnds('')).toEqual([]);
    expect(minimalEdits('a\r\nb\r\n', 'a\nb\r\n')).toEqual([{ from: 1, to: 2, insert: '' }]);
  });

  it('200 seeded random line edits touch only the edited lines', () => {
    const faults: string[] = [];
    for (let seed = 1; seed <= 200; seed++) {
      const next = rng(seed);
      const oldLines = Array.from({ length: 5 + Math.floor(next() * 40) }, (_, i) => `line ${i} ${seed}\n`);
      const newLines = [...oldLines];
      const edited = new Set<string>();
      for (let n = 1 + Math.floor(next() * 6); n > 0; n--) {
        const at = Math.floor(next() * newLines.length);
        const op = next();
        if (op < 0.33) newLines.splice(at, 0, `inserted ${n}\n`);
        else if (op < 0.66 && newLines.length > 1) edited.add(newLines.splice(at, 1)[0]);
        else {
          edited.add(newLines[at]);
          newLines[at] = newLines[at].replace('line', 'LINE');
        }
      }
      const oldText = oldLines.join('');
      const newText = newLines.join('');
      const changes = minimalEdits(oldText, newText);
      expect(apply(oldText, changes), `seed ${seed}`).toBe(newText);
      // Faults are gathered and checked once: an assertion per line and change costs more than
      // the diffs themselves.
      let end = -1;
      for (const c of changes) {
        if (!(c.from > end && c.to >= c.from)) faults.push(`seed ${seed}: ${JSON.stringify(c)} not ascending or overlapping`);
        end = c.to;
      }
      // No change reaches into an old line that is still in the new text unedited.
      let pos = 0;
      for (const line of oldLines) {
        const from = pos;
        pos += line.length;
        if (edited.has(line)) continue;
        if (changes.some((c) => c.from < pos && c.to > from)) faults.push(`seed ${seed}: "${line.trim()}" touched`);
      }
    }
    expect(faults).toEqual([]);
  });

  it('more than 4,000 line edits give one change trimmed to the differing middle', () => {
    const body = (tag: string) => Array.from({ length: 2100 }, (_, i) => `${tag}${i}\n`).join('');
    const oldText = 'head\n' + body('a') + 'tail\n';
    const newText = 'head\n' + body('b') + 'tail\n';
    const changes = minimalEdits(oldText, newText);
    expect(changes).toHaveLength(1);
    expect(changes[0]).toEqual(trimmedChange(oldText, newText, 0));
    expect(changes[0].from).toBe(5);
    expect(changes[0].to).toBe(oldText.length - '2099\ntail\n'.length);
    expect(apply(oldText, changes)).toBe(newText);
  });
});

describe('trimmedChange', () => {
  it('never lets prefix and suffix overlap', () => {
    expect(trimmedChange('aa', 'aaa', 10)).toEqual({ from: 12, to: 12, insert: 'a' });
    expect(trimmedChange('x', 'x', 0)).toBeNull();
  });
});

// The line diff as it was before it left the shared first and last lines out of its search: the
// oracle the current one must answer exactly like.
function oracleMinimalEdits(oldText: string, newText: string): TextChange[] {
  if (oldText === newText) return [];
  const oldLines = splitLinesKeepEnds(oldText);
  const newLines = splitLinesKeepEnds(newText);
  const count = new Map<string, number>();
  for (const line of oldLines) count.set(line, (count.get(line) ?? 0) + 1);
  for (const line of newLines) count.set(line, (count.get(line) ?? 0) - 1);
  let unpaired = 0;
  for (const c of count.values()) unpaired += Math.abs(c);
  const parts = unpaired > MAX_DIFF_STEPS ? undefined : diffArrays(oldLines, newLines, { maxEditLength: MAX_DIFF_STEPS });
  if (!parts) {
    const whole = trimmedChange(oldText, newText, 0);
    return whole ? [whole] : [];
  }
  const changes: TextChange[] = [];
  let offset = 0;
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


describe('minimalEdits against the full line search', () => {
  // Few distinct lines, so the search meets ties; endings with and without a last line feed,
  // CR LF lines, and edits at both ends.
  const pieces = ['a\n', 'b\n', 'a\n', '\n', 'c\r\n', 'a', 'b', 'x\n'];
  const randomText = (next: () => number, n: number) => Array.from({ length: n }, () => pieces[Math.floor(next() * pieces.length)]).join('');
  const edited = (next: () => number, text: string) => {
    const lines = splitLinesKeepEnds(text);
    for (let n = Math.floor(next() * 5); n >= 0; n--) {
      const at = Math.floor(next() * (lines.length + 1));
      const op = next();
      if (op < 0.3) lines.splice(at, 0, pieces[Math.floor(next() * pieces.length)]);
      else if (op < 0.6) lines.splice(at, 1);
      else if (at < lines.length) lines[at] = pieces[Math.floor(next() * pieces.length)];
      else lines.push('tail');
    }
    return lines.join('');
  };

  it('answers the same changes over 3,000 seeded texts and edits', () => {
    const faults: string[] = [];
    for (let seed = 1; seed <= 3000; seed++) {
      const next = rng(seed);
      const oldText = randomText(next, Math.floor(next() * 30));
      const newText = next() < 0.1 ? randomText(next, Math.floor(next() * 30)) : edited(next, oldText);
      const got = minimalEdits(oldText, newText);
      const want = oracleMinimalEdits(oldText, newText);
      if (JSON.stringify(got) !== JSON.stringify(want)) faults.push(`seed ${seed}: ${JSON.stringify([oldText, newText])}`);
      else if (apply(oldText, got) !== newText) faults.push(`seed ${seed}: wrong text`);
    }
    expect(faults.slice(0, 5)).toEqual([]);
  });

  it('answers the same changes over the fixture notes, edited and swapped', () => {
    const notes = fixtureNotes().map((n) => n.text);
    expect(notes.length).toBeGreaterThan(50);
    const faults: string[] = [];
    notes.forEach((text, i) => {
      const next = rng(i + 1);
      // Unrelated texts make the longest searches: a few of them are enough.
      const other = i % 20 === 0 ? [notes[(i + 1) % notes.length]] : [];
      for (const newText of [edited(next, text), edited(next, edited(next, text)), ...other, text + '\n', text.slice(1)]) {
        if (JSON.stringify(minimalEdits(text, newText)) !== JSON.stringify(oracleMinimalEdits(text, newText))) faults.push(`note ${i}`);
      }
    });
    expect(faults).toEqual([]);
  });

  it('answers the same changes for one line changed in a long note and for the step limit', () => {
    const long = Array.from({ length: 10_000 }, (_, i) => (i % 5 === 4 ? '\n' : `note line ${i} with some text ${i * 7}\n`)).join('');
    const cases: [string, string][] = [
      [long, long.replace('note line 5001 ', 'note line 5001 changed ')],
      [long, long.replace('note line 0 ', 'first ')],
      [long, long + 'more'],
      [long, long.slice(0, -1)],
      [long, long.replaceAll('text', 'word')],
      ['', long],
      // A difference on either side of where the shared runs are compared a block at a time.
      ...[1023, 1024, 1025, 2048].flatMap((n): [string, string][] => [
        [long, `${long.slice(0, n)}X${long.slice(n)}`],
        [long, `${long.slice(0, long.length - n)}X${long.slice(long.length - n)}`],
        [long.slice(0, n), long.slice(0, n + 1)],
      ]),
    ];
    for (const [a, b] of cases) expect(minimalEdits(a, b)).toEqual(oracleMinimalEdits(a, b));
  });
});
