import { describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import { noteCharCount, noteWordCount } from './counts';
import { noteCounts } from './doc-counts';

// Lines that change what the lines after them count: fences opened in one piece and closed in a
// later one, link addresses whose title runs over lines, front matter, imports, wide scripts.
const fragments = [
  'Plain words in a line.',
  '- Fixes the [router](https://r.org/a "A title") and `code`',
  'A link whose title [goes](https://x.org "over',
  'two lines") and on.',
  'Ends in a link address [x](https://y.org',
  '"with a title on the next line") words',
  '[ends](right/at/the/end)',
  '```js',
  'const inCode = "not words";',
  '```',
  '~~~~',
  '```',
  '~~~~',
  '   ```',
  '``` not a close',
  'import X from "./x.astro"',
  '日本語 text',
  '<span class="x">hi</span> well-known snake_case',
  '',
  '---',
];

function lcg(seed: number) {
  let s = seed >>> 0;
  return (n: number) => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return Math.floor((s / 2 ** 32) * n);
  };
}

function generated(int: (n: number) => number, lines: number): string {
  const out = int(3) === 0 ? ['---', 'title: Words in the front matter', '---'] : [];
  while (out.length < lines) out.push(fragments[int(fragments.length)]);
  return out.join('\n');
}

const plain = (text: string) => ({ words: noteWordCount(text), chars: noteCharCount(text) });

describe('the counts of a document read by pieces', () => {
  it.each([
    ['front matter only', '---\ntitle: x\n---'],
    ['front matter never closed', `---\ntitle: x\n${'words here\n'.repeat(80)}`],
    ['front matter closed in a later piece', `---\n${'key: value\n'.repeat(70)}---\nBody words`],
    ['a fence never closed', `before\n\`\`\`\n${'hidden words\n'.repeat(70)}`],
    ['a link title over a piece boundary', `${'line\n'.repeat(31)}[a](b "title\n${'in the title\n'.repeat(40)}") after`],
    ['no front matter, a rule first', `---\n${'words\n'.repeat(50)}`],
    ['empty', ''],
  ])('equal the counts of the text: %s', (_, text) => {
    expect(noteCounts(Text.of(text.split('\n')))).toEqual(plain(text));
  });

  it('equal the counts of the text over generated notes and edits', () => {
    for (let seed = 1; seed <= 40; seed++) {
      const int = lcg(seed);
      let doc = Text.of(generated(int, 40 + int(400)).split('\n'));
      for (let step = 0; step < 25; step++) {
        expect(noteCounts(doc), `seed ${seed}, step ${step}`).toEqual(plain(doc.toString()));
        const from = int(doc.length + 1);
        const to = Math.min(doc.length, from + int(3) * int(40));
        const insert = int(2) ? fragments[int(fragments.length)] + (int(2) ? '\n' : '') : '';
        doc = doc.replace(from, to, Text.of(insert.split('\n')));
      }
    }
  });
});
