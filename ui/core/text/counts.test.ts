import { describe, expect, it } from 'vitest';
import { countWords, noteCharCount, noteWordCount } from './counts';
import { splitNoteFrontmatter } from './frontmatter-split';

describe('countWords', () => {
  it.each([
    ['well-known', 1],
    [' - ', 0],
    ['---', 0],
    ['snake_case __init__', 2],
    ['[text](other-note.md)', 1],
    ['[text](other-note.md "A title") more', 2],
    ['![alt text](pic.png)', 2],
    ['before\n```js\nlet a = 1\n```\nafter', 2],
    ['before\n~~~\ncode here\n', 1],
    ['日本語', 3],
    ['日本語 text', 4],
    ['**bold** text', 2],
    ['a = b', 2],
    ['<span class="x">hi</span> there', 2],
    ['import X from "./x.astro"\nexport const a = 1\nimportant words', 2],
    ['', 0],
    // Fences by CommonMark's rule: only at a line's start, closed by a run as long or longer.
    ['An inline <code>```</code> stays prose, as do these words', 8],
    ['one `` ``` `` two\n\nthree ``` four', 4],
    ['a\n   ```\ncode\n   ```\nb', 2],
    ['a\n    ```\nindented code block\n', 4],
    ['a\n~~~js\ncode\n~~~\nb', 2],
    ['a\n~~~\ncode\n```\nstill code\n~~~\nb', 2],
    ['a\n````\ncode\n```\nstill code\n````\nb', 2],
    ['a\n```\ncode\n``` not a close\nmore code', 1],
    ['a\n```js\nnever closed\n\nall of this hides', 1],
  ])('%j → %i', (text, want) => {
    expect(countWords(text)).toBe(want);
  });
});

describe('a page with inline backticks', () => {
  it('counts its prose: no fence pairs the inline runs', () => {
    const para = 'Wrap code in <code>```</code> fences, or type ``` `` ``` `` inline, and keep writing prose here.';
    const page = `---\ntitle: Code\n---\n\n${Array(40).fill(para).join('\n\n')}\n\n\`\`\`js\nconst x = 1;\n\`\`\`\n\nThe end.`;
    expect(noteWordCount(page)).toBe(40 * countWords(para) + 2);
    expect(countWords(para)).toBe(12);
  });
});

describe('note counts', () => {
  it.each([
    ['LF', '---\ntitle: Many words here\n---\nTwo words', 'Two words'],
    ['CR LF', '---\r\ntitle: Many words here\r\n---\r\nTwo words', 'Two words'],
    ['closing line last', '---\ntitle: x\n---', ''],
    ['no closing line', '---\ntitle: x\nBody', '---\ntitle: x\nBody'],
    ['not at the start', '\n---\na: 1\n---\nBody', '\n---\na: 1\n---\nBody'],
  ])('%s', (_, text, body) => {
    expect(splitNoteFrontmatter(text).body).toBe(body);
    expect(noteCharCount(text)).toBe(body.length);
    expect(noteWordCount(text)).toBe(countWords(body));
  });

  it('gives the front-matter lines without their endings', () => {
    expect(splitNoteFrontmatter('---\r\na: 1\r\nb: 2\r\n---\r\nx').frontmatter).toEqual(['a: 1', 'b: 2']);
    expect(splitNoteFrontmatter('Body').frontmatter).toBeNull();
  });
});
