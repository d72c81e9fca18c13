import { describe, expect, it } from 'vitest';
import { filterValues, rankKeys, SuggestState } from './suggest';

describe('suggestions', () => {
  it('moves from none to the first or the last, and wraps', () => {
    const s = new SuggestState();
    const items = ['a', 'b', 'c'].map((v) => ({ label: v, value: v }));
    s.open(items);
    expect(s.selected).toBeNull();
    s.down();
    expect(s.selected).toBe(0);
    s.up();
    s.up();
    expect(s.selected).toBe(1);
    s.open(items);
    s.up();
    expect(s.picked()?.value).toBe('c');
    s.down();
    expect(s.selected).toBe(0);
    s.open(items, true); // a closed set opens with the first selected
    expect(s.selected).toBe(0);
  });

  it('offers at most 20 keys, those beginning with the text first', () => {
    const keys = ['subtitle', 'title', 'Titles', 'other'].map((key) => ({ key }));
    expect(rankKeys(keys, 'TIT').map((k) => k.key)).toEqual(['title', 'Titles', 'subtitle']);
    expect(rankKeys(Array.from({ length: 30 }, (_, i) => ({ key: `k${i}` })), '')).toHaveLength(20);
  });

  it('filters values, leaving out the typed text itself while it is new', () => {
    expect(filterValues(['News', 'news', 'Tips', 'News'], 'new', 'old')).toEqual(['News', 'news']);
    expect(filterValues(['News', 'Newsletter'], 'News', 'old')).toEqual(['Newsletter']);
    expect(filterValues(['News', 'Newsletter'], 'News', 'News')).toEqual(['News', 'Newsletter']);
  });
});
