import { describe, expect, it } from 'vitest';
import { fuzzyFilter, fuzzyScore } from './fuzzy';

describe('fuzzy scorer', () => {
  const names = ['Open the pipeline panel', 'New page', 'Zoom in'];

  it.each([['np'], ['n p'], [' N P ']])('%s ranks "New page" above a longer scattered name', (query) => {
    expect(fuzzyFilter(names, query, (n) => n)).toEqual(['New page', 'Open the pipeline panel']);
  });

  it('scores word starts and runs, and drops names without the letters in order', () => {
    // n at 0 (+2), p right after a space (+2) with a gap of 3 (−0.3), minus 0.08 for the length.
    expect(fuzzyScore('np', 'New page')).toBeCloseTo(3.62, 10);
    expect(fuzzyScore('zo', 'Zoom in')).toBeCloseTo(2 + 3 - 0.07, 10);
    expect(fuzzyScore('pn', 'New page')).toBeNull();
    expect(fuzzyScore('   ', 'anything')).toBe(0);
    expect(fuzzyFilter(names, '  ', (n) => n)).toEqual(names);
  });

  it('keeps list order for equal scores', () => {
    expect(fuzzyFilter(['blog/a', 'blog/b'], 'blog', (n) => n)).toEqual(['blog/a', 'blog/b']);
  });
});
