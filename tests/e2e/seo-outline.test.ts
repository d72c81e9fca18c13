// The Outline and SEO tabs of the right panel in the whole app over the real core and a
// temporary vault, in Chromium.

import { readFile } from 'node:fs/promises';
import { describe, expect, it } from 'vitest';
import { openFromTree, openTabs, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const page = () => t!.page;
const edit = (find: string, insert: string) => page().evaluate(([f, i]) => window.wexaTabs.edit(f, i), [find, insert]);
const titleDetail = () => page().locator('[data-check="title"] .check-detail').innerText();
const outlineTexts = () => page().locator('.outline').innerText();

const prose = (n: number) => Array.from({ length: n }, (_v, i) => `Line ${i} of the prose that fills the page.`).join('\n\n');

describe('SEO tab', () => {
  it('opens on Ctrl+Shift+A, follows the front matter as typed, and checks web links for the links it was made for', async () => {
    const note = `---\ntitle: Hello\n---\n# Hello\n\nSee [a](https://example.invalid/a) and [b](http://127.0.0.1:9/) for more.\n`;
    t = await openTabs({ 'post.md': note });
    await page().evaluate(() => (window.wexaTabs as unknown as { holdSaves: (h: boolean) => void }).holdSaves(true));
    await openFromTree(page(), `${t.V}/post.md`);
    await page().click('.cm-content');
    await page().keyboard.press('Control+Shift+A');
    await page().locator('svg[aria-label^="SEO score"]').waitFor();
    expect(await page().locator('.seo-group .group-label').allInnerTexts()).toEqual(['FAILURES', 'WARNINGS', 'PASSED', 'NOT CHECKED', 'EXTERNAL LINKS']);
    expect(await page().locator('.seo-mapping').innerText()).toContain('keyword → (none)');
    await page().locator('[data-check="title"]').waitFor();
    expect(await titleDetail()).toBe('Title too short: 5 characters. Aim for 30 to 60.');

    await edit('title: Hello', 'title: A title typed into the front matter block');
    // A passed title moves to the closed "Passed" group.
    await expect.poll(() => page().locator('[data-check="title"]').count()).toBe(0);
    await page().getByText('PASSED').click();
    expect(await titleDetail()).toBe('Good title length: 41 characters.');
    expect(await readFile(`${t.V}/post.md`, 'utf8')).toBe(note);

    await page().getByText('External links').click();
    await page().getByText('Check external links for broken ones').click();
    await page().getByText('2 broken of 2').waitFor({ timeout: 30_000 });
    // The core's own reasons: no such host, and a loopback address it refuses to probe.
    expect(await page().locator('.link .hint').allInnerTexts()).toEqual(['could not connect', 'a local or private address, not checked']);

    // An edit away from the links keeps the answers; editing a link makes them stale.
    const length = () => page().locator('[data-check="content-length"] .check-detail').innerText();
    const before = await length();
    await edit('for more.', 'for more words here.');
    await expect.poll(length).not.toBe(before);
    expect(await page().getByText('2 broken of 2').count()).toBe(1);
    await edit('https://example.invalid/a', 'https://example.invalid/b');
    await expect.poll(() => page().locator('.link .hint').count()).toBe(0);
    expect(await page().locator('.seo-links .group-count').innerText()).toBe('2');
  });
});

describe('Outline tab', () => {
  it('lists equal headings apart and jumps to each; says why it is empty; follows typing', async () => {
    const body = `## Intro\n\n${prose(60)}\n\n## Intro\n\n${prose(60)}\n`;
    t = await openTabs(
      { 'long.md': body, 'fence.md': '```\n# Not a heading\n```\n', 'empty.md': '---\ntitle: T\n---\n' },
      { rightOpen: true, rightTab: 'outline', showOutlineHeadingLabels: true },
    );
    expect(await outlineTexts()).toBe('Open an entry to see its outline.');
    await openFromTree(page(), `${t.V}/long.md`);
    const items = page().locator('.outline-item');
    await expect.poll(() => items.count()).toBe(2);
    expect(await items.allInnerTexts()).toEqual(['H2Intro', 'H2Intro']);
    const second = body.split('\n').indexOf('## Intro', 1) + 1;
    for (const [i, line] of [[1, second], [0, 1]] as const) {
      await items.nth(i).click();
      await expect.poll(() => page().evaluate(() => window.wexaTabs.cursorLine())).toBe(line);
      const offset = await page().evaluate(() => {
        const scroller = document.querySelector('.cm-scroller')!;
        const active = document.querySelector('.cm-activeLine') ?? document.querySelector('.cm-line')!;
        return active.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
      });
      expect(offset).toBeLessThan(100);
    }

    await openFromTree(page(), `${t.V}/fence.md`);
    await expect.poll(outlineTexts).toBe('No headings in this entry.');
    await openFromTree(page(), `${t.V}/empty.md`);
    await expect.poll(outlineTexts).toBe('This entry has no body yet.');
    await page().evaluate(() => window.wexaTabs.type('\n## Typed heading\n'));
    await expect.poll(() => items.allInnerTexts()).toEqual(['H2Typed heading']);
  });
});
