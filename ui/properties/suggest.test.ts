import { describe, expect, it } from 'vitest';
import { enteredItem, filterValues, moveDown, moveUp, openList, pickedItem, rankKeys } from './suggest';

describe('suggestions', () => {
  it('moves from none to the first or the last, and wraps', () => {
    const items = ['a', 'b', 'c'].map((v) => ({ label: v, value: v }));
    let list = openList(items);
    expect(list.selected).toBeNull();
    list = moveDown(list);
    expect(list.selected).toBe(0);
    list = moveUp(moveUp(list));
    expect(list.selected).toBe(1);
    list = moveUp(openList(items));
    expect(pickedItem(list)?.value).toBe('c');
    expect(moveDown(list).selected).toBe(0);
    expect(openList(items, true).selected).toBe(0); // a closed set opens with the first selected
    expect(openList(Array.from({ length: 30 }, (_, i) => ({ label: `${i}`, value: `${i}` }))).items).toHaveLength(20);
  });

  it.each([
    ['the selected item', ['title', 'tags'], 1, 't', 'tags'],
    ['the only item, nothing selected', ['updatedDate'], null, 'upd', 'updatedDate'],
    ['nothing of several, nothing selected', ['title', 'tags'], null, 't', null],
    ['nothing when the only item is the typed text', ['updatedDate'], null, 'updatedDate', null],
  ])('Enter takes %s', (_name, values, selected, typed, want) => {
    const list = { items: values.map((v) => ({ label: v, value: v })), selected };
    expect(enteredItem(list, typed)?.value ?? null).toBe(want);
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
