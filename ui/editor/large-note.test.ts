import { describe, expect, it } from 'vitest';
import { DENSE_PARAGRAPH_BRACKETS, isLargeNote, LARGE_FRONT_MATTER_CHARS, LARGE_NOTE_CHARS, LONG_LINE_CHARS } from './large-note';

const lines = (chars: number, width = 80) => ('x'.repeat(width - 1) + '\n').repeat(Math.ceil(chars / width)).slice(0, chars);

// Front matter of tag lines whose closing line starts `chars` characters in, or a few after.
const fm = (chars: number, closing = '---') => {
  let block = '---\ntags:\n';
  for (let i = 0; block.length < chars; i++) block += `  - tag-${i}\n`;
  return `${block}${closing}\n`;
};

describe('isLargeNote', () => {
  it('leaves notes of a mebibyte in short lines, and long lines up to the bound, normal', () => {
    const cases: [string, string, boolean][] = [
      ['a 1 MiB note of short lines', lines(1 << 20), false],
      ['a note of exactly the size bound', lines(LARGE_NOTE_CHARS), false],
      ['one character more', lines(LARGE_NOTE_CHARS + 1), true],
      ['a line of exactly the line bound, then more', 'x'.repeat(LONG_LINE_CHARS) + '\nshort\n', false],
      ['a line one character longer, in the middle', 'a\n' + 'x'.repeat(LONG_LINE_CHARS + 1) + '\nb', true],
      ['a last line without a break, too long', 'a\n' + 'x'.repeat(LONG_LINE_CHARS + 1), true],
      ['a paragraph of 100,000 characters', '# Note\n\n' + 'Some words of a long paragraph. '.repeat(3200), false],
      ['front matter up to its bound', fm(LARGE_FRONT_MATTER_CHARS - 20) + lines(100_000), false],
      ['front matter past its bound', fm(LARGE_FRONT_MATTER_CHARS + 200) + 'Body\n', true],
      ['front matter closed by dots past its bound', fm(LARGE_FRONT_MATTER_CHARS + 200, '...') + 'Body\n', true],
      ['a rule first and never a closing one', '---\n' + lines(LARGE_FRONT_MATTER_CHARS * 2), false],
    ];
    for (const [name, text, large] of cases) expect(isLargeNote(text), name).toBe(large);
  });

  it('makes a note large by a paragraph of thousands of links, not by links spread out, in code or in a table', () => {
    // Three closing brackets in each: a link, a wiki link.
    const marks = '**b** [[x]] #t `c` [l](x.md) ';
    const perLine = 3 * 3;
    // After a page of plain lines: a short note is never large.
    const paragraphLines = (brackets: number) =>
      lines(LARGE_FRONT_MATTER_CHARS) + '\n' + Array.from({ length: Math.ceil(brackets / perLine) }, () => marks.repeat(3)).join('\n');
    const over = paragraphLines(DENSE_PARAGRAPH_BRACKETS + perLine);
    const under = paragraphLines(DENSE_PARAGRAPH_BRACKETS - perLine);
    const cases: [string, string, boolean][] = [
      ['one paragraph of 15 lines at the line bound', Array.from({ length: 15 }, () => marks.repeat(LONG_LINE_CHARS / marks.length)).join('\n'), true],
      ['one paragraph of short lines, past the bound', over, true],
      ['one paragraph of short lines, under the bound', under, false],
      ['the same lines, a paragraph each', over.replace(/\n/g, '\n\n'), false],
      ['the same lines in fenced code', '```md\n' + over + '\n```\n', false],
      ['in code fenced by tildes, a shorter fence inside', '~~~~\n```\n' + over + '\n~~~~\n', false],
      ['after code that closed', '```\ncode\n```\n' + over, true],
      ['a list of them, a link an item', lines(LARGE_FRONT_MATTER_CHARS) + '\n' + '- [A post](post.md) and [[another]]\n'.repeat(DENSE_PARAGRAPH_BRACKETS), false],
      ['numbered, in a quote', lines(LARGE_FRONT_MATTER_CHARS) + '\n' + '> 1. [A post](post.md) and [[another]]\n'.repeat(DENSE_PARAGRAPH_BRACKETS), false],
      ['under headings', lines(LARGE_FRONT_MATTER_CHARS) + '\n' + '## [A post](post.md) and [[another]]\n'.repeat(DENSE_PARAGRAPH_BRACKETS), false],
      ['in a table', '| a | b |\n|---|---|\n' + over.replace(/^/gm, '| ').replace(/$/gm, ' |'), false],
    ];
    for (const [name, text, large] of cases) expect(isLargeNote(text), name).toBe(large);
  });
});
