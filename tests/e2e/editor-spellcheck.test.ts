// Spelling marks in the editor harness with the page's clock under the test's control: which
// words are checked, when, and how the marks follow the text.

import type { Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { h, openHarness, startHarness, stopHarness, type Harness } from './editor-harness';
import { afterAll } from 'vitest';

let harness: Harness;
let page: Page;
beforeAll(() => startHarness(), 120_000);
afterEach(() => harness?.close());
afterAll(() => stopHarness());

type Mark = { from: number; to: number; word: string };
type Spelling = { marks: Mark[]; drawn: string[]; styles: number };

/// A fresh page whose clock stands still, the checker on, `spell_check` answering `wrong`.
async function start(wrong: number[] | null, delayMs = 0) {
  harness = await openHarness('editor', (p) => p.clock.install());
  page = harness.page;
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  await h(page, 'settings', { spellcheck: true });
  await answer(wrong, delayMs);
}
const answer = (wrong: number[] | null, delayMs = 0) => h(page, 'script', 'spell_check', wrong === null ? null : { answer: wrong, delayMs });
const checks = async () => (await h<{ cmd: string; args: { words: string[] } }[]>(page, 'calls')).filter((c) => c.cmd === 'spell_check').map((c) => c.args.words);
const spelling = () => h<Spelling>(page, 'spelling');
// A scripted answer comes on a timer of its own: one more millisecond lets it in.
const run = async (ms: number) => {
  await page.clock.runFor(ms);
  await page.clock.runFor(1);
};
/// Exactly `ms` of the page's time.
const tick = (ms: number) => page.clock.runFor(ms);

describe('what is checked', () => {
  it('sends only prose words of three letters or more, never code, HTML, URLs, comments or front matter', async () => {
    await start([]);
    const text = [
      '---',
      'title: Frontwrd matter',
      '---',
      'Prose wrold is here, ok: an xy.',
      '',
      'Inline `codewrd` and <span title="htmlwrd">tagged</span> and https://urlwrd.example/path and <https://autowrd.example>.',
      '',
      '```js',
      'const fencewrd = 1;',
      '```',
      '',
      '    indentedwrd block',
      '',
      '<!-- commentwrd -->',
      '',
      '<div class="blockwrd">',
      'htmlblockwrd',
      '</div>',
      '',
      "Don't rock’n’roll abc123def [linked](https://linkwrd.example).",
    ].join('\n');
    await h(page, 'open', '/v/a.md', text);
    await tick(119);
    expect(await checks()).toEqual([]);
    await run(1);
    expect(await checks()).toEqual([['Prose', 'wrold', 'here', 'Inline', 'and', 'tagged', 'and', 'and', "Don't", 'rock’n’roll', 'abc', 'def', 'linked']]);
  });

  it('leaves MDX imports, exports, tags and expressions alone', async () => {
    await start([]);
    await h(page, 'open', '/v/a.mdx', 'import Card from "./cardwrd.astro";\nexport const metawrd = 1;\n\nSome words <Card title="attrwrd" /> {exprwrd}.\n\n<Aside kind="blockwrd">\nInside words\n</Aside>\n');
    await run(120);
    const sent = (await checks())[0];
    expect(sent).toEqual(expect.arrayContaining(['Some', 'words']));
    expect(sent.filter((w) => w.endsWith('wrd'))).toEqual([]);
  });

  it('checks a note whose front matter never closes from its first line', async () => {
    await start([]);
    await h(page, 'open', '/v/a.md', '---\ntitle: Open wrold\nstill going');
    await run(120);
    expect(await checks()).toEqual([['title', 'Open', 'wrold', 'still', 'going']]);
  });
});

describe('marks', () => {
  it('marks the answered words, and a stale answer is dropped', async () => {
    await start([1], 500);
    await h(page, 'open', '/v/a.md', 'Some wrold here');
    await run(120);
    await run(300);
    // The text changes while the answer is on its way: that answer is not drawn.
    await h(page, 'typeAt', 15, ' more');
    await run(200);
    expect((await spelling()).marks).toEqual([]);
    await run(400);
    expect(await checks()).toHaveLength(2);
    await run(500);
    expect((await spelling()).marks).toEqual([{ from: 5, to: 10, word: 'wrold' }]);
    expect((await spelling()).drawn).toEqual(['wrold']);
    expect(await h(page, 'spellAt', 10)).toEqual({ from: 5, to: 10, word: 'wrold' });
    expect(await h(page, 'spellAt', 11)).toBeNull();
  });

  it('stretches a mark over typing inside it until the check 600 ms later', async () => {
    await start([1]);
    await h(page, 'open', '/v/a.md', 'Some wrold here');
    await run(120);
    expect((await spelling()).drawn).toEqual(['wrold']);
    await answer([]);
    await h(page, 'typeAt', 7, 'xx');
    expect((await spelling()).marks).toEqual([{ from: 5, to: 12, word: 'wrold' }]);
    await h(page, 'typeAt', 5, 'a');
    expect((await spelling()).drawn).toEqual(['awrxxold']);
    await tick(598);
    expect((await spelling()).marks).toHaveLength(1);
    await run(2);
    expect((await spelling()).marks).toEqual([]);
  });

  it('a recheck clears every copy at once; with the setting off the next check clears all', async () => {
    await start([0, 2]);
    await h(page, 'open', '/v/a.md', 'wrold and wrold');
    await run(120);
    expect((await spelling()).drawn).toEqual(['wrold', 'wrold']);
    await answer([]);
    await h(page, 'spellRecheck');
    await run(0);
    expect((await spelling()).marks).toEqual([]);

    await answer([0]);
    await h(page, 'typeAt', 0, ' ');
    await run(600);
    expect((await spelling()).marks).toHaveLength(1);
    await h(page, 'settings', { spellcheck: false });
    await h(page, 'typeAt', 0, ' ');
    await run(600);
    expect((await spelling()).marks).toEqual([]);
  });

  it('keeps the old marks when the check fails, and adds its style once per page', async () => {
    await start([0]);
    await h(page, 'open', '/v/a.md', 'wrold here');
    await run(120);
    await h(page, 'script', 'spell_check', { reject: 'dictionary not loaded' });
    await h(page, 'typeAt', 10, '!');
    await run(600);
    expect((await spelling()).drawn).toEqual(['wrold']);
    await h(page, 'open', '/v/b.md', 'other');
    await run(120);
    expect((await spelling()).styles).toBe(1);
    const underline = await page.evaluate(() => {
      const el = document.querySelector('.wx-misspelled') ?? Object.assign(document.body.appendChild(document.createElement('span')), { className: 'wx-misspelled' });
      const s = getComputedStyle(el);
      return [s.textDecorationLine, s.textDecorationStyle, s.textDecorationThickness, s.textUnderlineOffset];
    });
    expect(underline).toEqual(['underline', 'wavy', '1px', '2px']);
  });

  it('asks the real dictionary when nothing is scripted', async () => {
    await start(null);
    await h(page, 'open', '/v/a.md', 'This sentance has one mistake.');
    await run(120);
    await expect.poll(async () => (await spelling()).drawn).toEqual(['sentance']);
  });
});
