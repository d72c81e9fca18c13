import { describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import { typedOverLineBreaks } from './typed-line-breaks';

describe('a typed change over the line breaks after the cursor', () => {
  const doc = Text.of(['See here', '', '> A quote.']);
  it.each<[string, number, number, number, string, { from: number; insert: string } | null]>([
    ['swallows one break', 8, 8, 9, 'x', { from: 8, insert: 'x' }],
    ['swallows both breaks', 8, 8, 10, 'xy', { from: 8, insert: 'xy' }],
    ['is a plain insertion', 8, 8, 8, 'x', null],
    ['replaces text, not only breaks', 8, 8, 11, 'x', null],
    ['starts away from the cursor', 3, 8, 9, 'x', null],
    ['brings a line break of its own', 8, 8, 9, 'x\n', null],
    ['only deletes', 8, 8, 9, '', null],
  ])('%s', (_name, cursor, from, to, text, want) => {
    expect(typedOverLineBreaks(doc, cursor, from, to, text)).toEqual(want);
  });
});
