import { describe, expect, it } from 'vitest';
import { isLargeNote, LARGE_NOTE_CHARS, LONG_LINE_CHARS } from './large-note';

const lines = (chars: number, width = 80) => ('x'.repeat(width - 1) + '\n').repeat(Math.ceil(chars / width)).slice(0, chars);

describe('isLargeNote', () => {
  it('leaves notes of a mebibyte in short lines, and long lines up to the bound, normal', () => {
    const cases: [string, string, boolean][] = [
      ['a 1 MiB note of short lines', lines(1 << 20), false],
      ['a note of exactly the size bound', lines(LARGE_NOTE_CHARS), false],
      ['one character more', lines(LARGE_NOTE_CHARS + 1), true],
      ['a line of exactly the line bound, then more', 'x'.repeat(LONG_LINE_CHARS) + '\nshort\n', false],
      ['a line one character longer, in the middle', 'a\n' + 'x'.repeat(LONG_LINE_CHARS + 1) + '\nb', true],
      ['a last line without a break, too long', 'a\n' + 'x'.repeat(LONG_LINE_CHARS + 1), true],
    ];
    for (const [name, text, large] of cases) expect(isLargeNote(text), name).toBe(large);
  });
});
