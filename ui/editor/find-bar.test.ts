import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { SearchQuery } from '@codemirror/search';
import { findCountText } from './find-bar';

const count = (doc: string, spec: ConstructorParameters<typeof SearchQuery>[0], sel: [number, number] = [0, 0]) =>
  findCountText({ state: EditorState.create({ doc, selection: { anchor: sel[0], head: sel[1] } }) }, new SearchQuery(spec)).text;

describe('findCountText', () => {
  it.each([
    ['empty search', 'a', { search: '' }, [0, 0], ''],
    ['no match', 'a', { search: 'b' }, [0, 0], 'No results'],
    ['one match', 'a b', { search: 'b' }, [0, 0], '1 result'],
    ['on a match', 'a b b', { search: 'b' }, [4, 5], '2 of 2'],
    ['case blind by default', 'A a', { search: 'a' }, [0, 0], '2 results'],
    ['match case', 'A a', { search: 'a', caseSensitive: true }, [0, 0], '1 result'],
    ['pattern characters are plain text', 'a.c abc (x) [y] \\d', { search: '.', literal: true }, [0, 0], '1 result'],
    ['brackets and backslashes are plain text', '(x) [y] \\d', { search: '\\d', literal: true }, [0, 0], '1 result'],
    ['whole word', 'cat concat cat', { search: 'cat', wholeWord: true }, [0, 0], '2 results'],
    ['a bad pattern', 'x', { search: '(', regexp: true }, [0, 0], 'Invalid pattern'],
    ['the cap', 'x '.repeat(1001), { search: 'x' }, [0, 1], '1 of 1000+'],
    ['exactly the cap', 'x '.repeat(1000), { search: 'x' }, [3, 3], '1000 results'],
  ] as const)('%s', (_n, doc, spec, sel, want) => expect(count(doc, spec, sel as [number, number])).toBe(want));
});
