// Paste in a note: rich HTML as Markdown, plain where Markdown would be wrong, the plain-paste
// shortcut, addresses over selections as links, and markup whose addresses the engine took out.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const doc = async () => (await info(page)).doc;
const rich = { 'text/html': '<p>Hello <b>bold</b> world</p>', 'text/plain': 'Hello bold world' };

async function openAt(text: string, ranges: [number, number][]) {
  await h(page, 'open', '/v/a.md', text);
  await h(page, 'select', ranges);
}

describe('rich paste', () => {
  it('converts rich HTML to Markdown in one undo step', async () => {
    await openAt('start\n', [[5, 5]]);
    await h(page, 'paste', rich);
    expect(await doc()).toBe('startHello **bold** world\n');
    await h(page, 'undo');
    expect(await doc()).toBe('start\n');
  });

  const blocks = { 'text/html': '<h2>How to brew</h2><p>Grind <b>fine</b>.</p><p>Last one.</p>', 'text/plain': 'x' };
  const pasted = '## How to brew\n\nGrind **fine**.\n\nLast one.';
  it.each([
    ['at the start of a heading', '# T\n\n## Where to go\n', 5, `# T\n\n${pasted}\n\n## Where to go\n`],
    ['at the end of a paragraph line', 'Intro.\n\nMore.\n', 6, `Intro.\n\n${pasted}\n\nMore.\n`],
    ['on a line right under a paragraph, above another', 'Intro.\n\nMore.\n', 7, `Intro.\n\n${pasted}\n\nMore.\n`],
    ['between blank lines', 'Intro.\n\n\n\nMore.\n', 8, `Intro.\n\n${pasted}\n\nMore.\n`],
    ['at the end of the note', 'Intro.\n\n', 8, `Intro.\n\n${pasted}`],
  ])('pasted blocks %s keep a blank line from the text around them', async (_name, text, at, want) => {
    await openAt(text, [[at, at]]);
    await h(page, 'paste', blocks);
    expect(await doc()).toBe(want);
    expect((await info(page)).cursor.pos).toBe(want.indexOf('Last one.') + 'Last one.'.length);
  });

  it.each([
    ['a fence', '```\ncode\n```\n', 6],
    ['the front matter', '---\ntitle: a\n---\nbody\n', 8],
  ])('pastes plain text in %s', async (_name, text, at) => {
    await openAt(text, [[at, at]]);
    await h(page, 'paste', rich);
    expect(await doc()).toBe(text.slice(0, at) + 'Hello bold world' + text.slice(at));
  });

  it('pastes plain after Ctrl+Shift+V, and converts the next paste again', async () => {
    await openAt('x\n', [[1, 1]]);
    // The key alone, as a synthetic press: a real one would also make the browser paste.
    await page.evaluate(() =>
      document.querySelector('.cm-content')!.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'V', ctrlKey: true, shiftKey: true, bubbles: true }),
      ),
    );
    await h(page, 'paste', rich);
    expect(await doc()).toBe('xHello bold world\n');
    await h(page, 'paste', rich);
    expect(await doc()).toBe('xHello bold worldHello **bold** world\n');
  });
});

describe('addresses over selections', () => {
  it('makes a link of the selection', async () => {
    await openAt('see docs here\n', [[4, 8]]);
    await h(page, 'paste', { 'text/plain': ' https://example.com/a ' });
    expect(await doc()).toBe('see [docs](https://example.com/a) here\n');
    expect(await h(page, 'selection')).toEqual([[33, 33]]);
  });

  it('links three words to three addresses', async () => {
    await openAt('a b c\n', [
      [0, 1],
      [2, 3],
      [4, 5],
    ]);
    await h(page, 'paste', { 'text/plain': 'https://x.org/1\nhttps://x.org/2\nmailto:c@x.org' });
    expect(await doc()).toBe('[a](https://x.org/1) [b](https://x.org/2) [c](mailto:c@x.org)\n');
  });

  it.each([
    ['two addresses over three selections', 'https://x.org/1\nhttps://x.org/2'],
    ['a script address', 'javascript:alert(1)'],
  ])('pastes %s as ordinary text', async (_name, clip) => {
    await openAt('a b c\n', [
      [0, 1],
      [2, 3],
      [4, 5],
    ]);
    await h(page, 'paste', { 'text/plain': clip });
    expect(await doc()).not.toContain('](');
  });
});

describe('markup whose addresses the engine took out', () => {
  // What the desktop window's engine hands the page for a copied paragraph with a site-relative
  // link and image: the element kept, its address gone.
  const stripped = { 'text/html': '<p>See <a>the first post</a> and <img alt="a cup">.</p>', 'text/plain': 'See the first post and .' };
  const copied = '<p>See <a href="/blog/first-post/">the first post</a> and <img src="/images/cup.png" alt="a cup">.</p>';

  it.each([
    ['the clipboard\'s own markup', copied, 'Start.See [the first post](/blog/first-post/) and ![a cup](/images/cup.png).\n'],
    ['no markup of the host\'s (the pasted markup as it came)', null, 'Start.See the first post and .\n'],
  ])('pastes with %s', async (_name, answer, want) => {
    await openAt('Start.\n', [[6, 6]]);
    await h(page, 'script', 'plugin:clipboard|pasted_markup', { answer });
    await h(page, 'paste', stripped);
    await expect.poll(doc).toBe(want);
    expect(await h(page, 'calls')).toEqual([{ cmd: 'plugin:clipboard|pasted_markup', args: {} }]);
  });

  it('asks nothing for markup that kept its addresses', async () => {
    await openAt('Start.\n', [[6, 6]]);
    await h(page, 'script', 'plugin:clipboard|pasted_markup', { answer: '<p>other</p>' });
    await h(page, 'paste', { 'text/html': copied, 'text/plain': 'x' });
    expect(await doc()).toBe('Start.See [the first post](/blog/first-post/) and ![a cup](/images/cup.png).\n');
    expect(await h(page, 'calls')).toEqual([]);
  });
});
