import { describe, expect, it } from 'vitest';
import {
  applyMatches,
  breaksFrontmatter,
  buildPattern,
  findInNotes,
  findMatches,
  frontmatterSpan,
  moreText,
  previewLine,
  replacementFor,
  rowBudget,
  type ReplaceOptions,
} from './replace';

const plain: ReplaceOptions = { matchCase: false, wholeWord: false, regex: false, frontmatter: true };

function found(text: string, find: string, options: Partial<ReplaceOptions> = {}) {
  const o = { ...plain, ...options };
  const re = buildPattern(find, o);
  if (!(re instanceof RegExp)) throw new Error('no pattern');
  return findMatches(text, re, o);
}

function replaced(text: string, find: string, replacement: string, options: Partial<ReplaceOptions> = {}) {
  const o = { ...plain, ...options };
  return applyMatches(text, found(text, find, o), (m) => replacementFor(replacement, m, o.regex));
}

describe('matching', () => {
  it('takes whole words only where no letter, digit or underscore touches them', () => {
    const text = 'cats. bobcats (cats) cats_home Cats; 2cats ünicats café';
    expect(found(text, 'cats', { wholeWord: true }).map((m) => [m.from, text.slice(m.from, m.to)])).toEqual([
      [0, 'cats'],
      [15, 'cats'],
      [31, 'Cats'],
    ]);
    expect(found('une café', 'caf', { wholeWord: true })).toEqual([]);
  });

  it('finds in the front matter only with the option, and tags those matches', () => {
    const text = '\uFEFF---\ntitle: cats\n---\ncats here\n';
    expect(found(text, 'cats', { frontmatter: false }).map((m) => [m.line, m.inFrontmatter])).toEqual([[4, false]]);
    expect(found(text, 'cats').map((m) => [m.line, m.column, m.lineText, m.inFrontmatter])).toEqual([
      [2, 7, 'title: cats', true],
      [4, 0, 'cats here', false],
    ]);
    expect(frontmatterSpan('---\na: 1\n...\nbody')).toMatchObject({ from: 0, to: 13 });
    expect(frontmatterSpan('---\na: 1\nbody')).toBeNull();
  });

  it('reads the find text literally without the option, and lists only non-empty matches', () => {
    expect(found('a.b axb', 'a.b').map((m) => m.from)).toEqual([0]);
    expect(found('axb', 'a.b', { regex: true }).map((m) => m.from)).toEqual([0]);
    expect(found('ab xx c x', 'x*', { regex: true }).map((m) => [m.from, m.to])).toEqual([
      [3, 5],
      [8, 9],
    ]);
    expect(found('Cats', 'cats', { matchCase: true })).toEqual([]);
    expect(buildPattern('(', { matchCase: false, regex: true })).toEqual({ error: expect.stringContaining('Invalid regular expression') });
    expect(buildPattern('', plain)).toBeNull();
  });
});

describe('replacement sequences', () => {
  it.each([
    ['(\\w+)-old', '$1-new', 'word-old x-old', 'word-new x-new'],
    ['(a)', '$10', 'a', 'a0'],
    ['(a)', '$$', 'a', '$'],
    ['(a)', '[$&]', 'a', '[a]'],
    ['(a)', '$<x>!', 'a', '!'],
    ['(?<x>a)', '$<x>$<y>', 'a', 'a'],
    ['(a)', '$2 $0', 'a', '$2 $0'],
    ['(a)(b)?', '[$2]', 'a', '[]'],
    ['(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)', '$10', 'abcdefghij', 'j'],
  ])('%s with %s over %s gives %s', (find, replacement, text, result) => {
    expect(replaced(text, find, replacement, { regex: true })).toBe(result);
  });

  it('inserts the field as typed without the option', () => {
    expect(replaced('a.b', 'a.b', '$1 $$')).toBe('$1 $$');
  });
});

describe('preview rows', () => {
  it('shows 600 rows of 700 matches, says how many more a note holds, and replaces them all', () => {
    const notes = [
      { path: '/v/a.md', relPath: 'a.md', text: 'x '.repeat(500) },
      { path: '/v/b.md', relPath: 'b.md', text: 'x\n'.repeat(103) },
      { path: '/v/c.md', relPath: 'c.md', text: 'y' },
    ];
    const re = buildPattern('x', plain) as RegExp;
    const results = findInNotes(notes, re, plain, (n) => n.relPath);
    expect(results.map((r) => r.matches.length)).toEqual([500, 103]);
    expect(rowBudget(results)).toEqual([
      { shown: 500, more: 0 },
      { shown: 100, more: 3 },
    ]);
    expect(moreText(3)).toBe('3 more matches in this file, included.');
    expect(moreText(1)).toBe('1 more match in this file, included.');
    const after = results.map((r) => applyMatches(r.note.text, r.matches, () => 'z'));
    expect(after.join('').split('z').length - 1).toBe(603);
  });

  it('cuts the line around the match', () => {
    const line = 'b'.repeat(60) + 'MATCH' + 'a'.repeat(80);
    const [m] = found(line, 'match');
    expect(previewLine(m)).toEqual({ before: '…' + 'b'.repeat(48), matched: 'MATCH', after: 'a'.repeat(72) + '…' });
    const [multi] = found('one two\nthree', 'two\\nthr', { regex: true });
    expect(previewLine(multi)).toEqual({ before: 'one ', matched: 'two', after: '' });
  });
});

describe('front matter safety', () => {
  it.each([
    ['---\ntitle: a\n---\nbody', '---\ntitle: a: b: [\n---\nbody', true],
    ['---\ntitle: a\n---\nbody', '---\ntitle: a\nbody', true],
    ['---\ntitle: a\n---\nbody', '---\ntitle: b\n---\nbody', false],
    ['---\ntitle: [\n---\nbody', '---\ntitle: [[\n---\nbody', false],
    ['no front matter', '---\ntitle: [\n---\n', true],
    ['no front matter', 'none still', false],
  ])('%j to %j breaks it: %s', (before, after, breaks) => {
    expect(breaksFrontmatter(before, after)).toBe(breaks);
  });
});
