// Following links with the mouse in Chromium: plain clicks in live mode, Ctrl+click in every
// mode, heading jumps, web and mail links, and the status for a note that is not there.

import { beforeEach, describe, expect, it, onTestFinished } from 'vitest';
import type { Page } from 'playwright-core';
import { h, harnessPerTest, info, openHarness } from './editor-harness';
import { routeCommands } from './app-page';

let page: Page;
let urls: string[];
/// The web addresses the page hands to the browser, answered here.
async function catchUrls(p: Page) {
  urls = [];
  await routeCommands(p, async (cmd, args, route) => {
    if (cmd !== 'open_url') return false;
    urls.push(args.url as string);
    await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: null }) });
    return true;
  });
}
// One test opens a page of its own with a fake clock.
harnessPerTest((harness) => (page = harness.page));
beforeEach(() => catchUrls(page));

const filler = (n: number, tag: string) => Array.from({ length: n }, (_, i) => `${tag} ${i + 1}`).join('\n\n');
const POST = `[t](#intro) and [u](post.md#Intro) and [w](page.md#H)\n\n${filler(40, 'before')}\n\n## Intro\n\n${filler(40, 'after')}\n`;
const NOTES: Record<string, string> = {
  'post.md': POST,
  'other.md': 'Other note',
  'Page.md': `# Page\n\n${filler(40, 'p')}\n\n## H\n\nend`,
};

const opened = () => page.evaluate(() => (window as unknown as { wxHarness: { opened: string[] } }).wxHarness.opened.slice());
type Point = { x: number; y: number };
const coords = (pos: number) => h<Point>(page, 'coords', pos);
const openNote = async (text: string, cursor = text.length, path = '/v/note.md') => {
  await h(page, 'linkVault', '/v', { ...NOTES, [path.slice(3)]: text });
  await h(page, 'open', path, text);
  await h(page, 'select', [[cursor, cursor]]);
  await h(page, 'painted');
};
/// Clicks the drawn text at a document position (its middle).
const clickAt = async (pos: number, modifiers: ('Control' | 'Shift' | 'Alt')[] = []) => {
  const at = await coords(pos);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.mouse.click(at.x, at.y);
  for (const m of modifiers) await page.keyboard.up(m);
};
/// How far below the scroller's top edge a line's top is drawn.
const lineTopInScroller = (pos: number) =>
  page.evaluate((p) => {
    const v = (window as unknown as { wxHarness: { view(): import('@codemirror/view').EditorView } }).wxHarness.view();
    return v.coordsAtPos(p)!.top - v.scrollDOM.getBoundingClientRect().top;
  }, pos);

describe('following links', () => {
  it('a plain click in live mode opens the note; a drag over the link selects and opens nothing', async () => {
    const text = 'see [x link](other.md) here\n\nend';
    await openNote(text);
    const start = text.indexOf('x link');
    const from = await coords(start);
    const to = await coords(start + 5);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
    expect(await opened()).toEqual([]);
    expect((await h<number[][]>(page, 'selection'))[0][0]).not.toBe((await h<number[][]>(page, 'selection'))[0][1]);

    await h(page, 'select', [[text.length, text.length]]);
    await h(page, 'painted');
    await clickAt(start + 2);
    await expect.poll(opened).toEqual(['/v/other.md']);
  });

  it('a click inside a link whose markup shows only moves the cursor', async () => {
    const text = 'see [x link](other.md) here';
    const inside = text.indexOf('link');
    await openNote(text, inside);
    await clickAt(inside + 2);
    expect((await info(page)).cursor.pos).toBe(inside + 2);
    expect(await opened()).toEqual([]);
  });

  it('in source mode a plain click never opens; Ctrl+click does, in every mode', async () => {
    const text = 'see [x link](other.md) here\n\nend';
    await openNote(text);
    await h(page, 'mode', 'source');
    await clickAt(text.indexOf('x link') + 2);
    expect(await opened()).toEqual([]);
    await h(page, 'select', [[text.length, text.length]]);
    await clickAt(text.indexOf('other.md') + 2, ['Control']);
    await expect.poll(opened).toEqual(['/v/other.md']);
  });

  it('"#intro" and "post.md#Intro" jump to the heading, its line at the top', async () => {
    await openNote(POST, POST.length, '/v/post.md');
    const heading = POST.indexOf('## Intro');
    for (const link of ['[t](#intro)', '[u](post.md#Intro)']) {
      await h(page, 'select', [[POST.length, POST.length]]);
      await h(page, 'scrollTo', 0);
      await h(page, 'painted');
      await h(page, 'painted');
      await clickAt(POST.indexOf(link) + 1);
      await expect.poll(async () => (await info(page)).cursor.pos).toBe(heading);
      await h(page, 'painted');
      expect(Math.round(await lineTopInScroller(heading))).toBeGreaterThanOrEqual(22);
      expect(Math.round(await lineTopInScroller(heading))).toBeLessThanOrEqual(26);
    }
    expect(await opened()).toEqual([]);
  });

  it('another note with an anchor opens and jumps; a wiki link with a heading part opens without a jump', async () => {
    await openNote(POST, POST.length, '/v/post.md');
    await clickAt(POST.indexOf('[w](page.md#H)') + 1);
    await expect.poll(opened).toEqual(['/v/Page.md']);
    const page1 = NOTES['Page.md'];
    await expect.poll(async () => (await info(page)).cursor.pos).toBe(page1.indexOf('## H'));

    const wiki = 'go [[Page#H]] now\n\nend';
    await openNote(wiki, wiki.length, '/v/wiki.md');
    await h(page, 'close', '/v/Page.md');
    await clickAt(wiki.indexOf('Page') + 1);
    await expect.poll(opened).toEqual(['/v/Page.md', '/v/Page.md']);
    await h(page, 'painted');
    expect((await info(page)).path).toBe('/v/Page.md');
    expect((await info(page)).cursor.pos).toBe(0);
  });

  it('a mail link does nothing; a web link goes to the browser', async () => {
    const text = '[m](mailto:a@b)\n\n[web](https://example.com/x)\n\nend';
    await openNote(text);
    await clickAt(1);
    expect([await opened(), urls]).toEqual([[], []]);
    await h(page, 'select', [[text.length, text.length]]);
    await h(page, 'painted');
    await clickAt(text.indexOf('web') + 1);
    await expect.poll(() => urls).toEqual(['https://example.com/x']);
    expect(await opened()).toEqual([]);
  });

  it('a missing note sets the status, cleared after 4,000 ms', async () => {
    const clocked = await openHarness('editor', (p) => p.clock.install());
    onTestFinished(() => clocked.close());
    page = clocked.page;
    const text = '[x](missing)\n\nend';
    await openNote(text);
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await clickAt(1);
    expect(await h(page, 'status')).toBe('No note found for "missing"');
    await page.clock.runFor(3999);
    expect(await h(page, 'status')).toBe('No note found for "missing"');
    await page.clock.runFor(1);
    expect(await h(page, 'status')).toBe('');
    expect(await opened()).toEqual([]);
  });
});
