import { describe, expect, it } from 'vitest';
import { minimalEdits, splitLinesKeepEnds, trimmedChange, type TextChange } from './minimal-edits';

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
