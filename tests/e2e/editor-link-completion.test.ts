// Link autocomplete: "[[" and "](" offer the site's pages, "](#" the note's headings; nothing in
// code, front matter, schemes or images.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const pages = [
  { relPath: 'guides/hello-world.md', title: 'Hello world', url: '/guides/hello-world/', dest: '/guides/hello-world/' },
  { relPath: 'guides/help.md', title: 'Help [beta]', url: '/guides/help/', dest: '/guides/help/' },
  { relPath: 'notes/hidden.md', title: 'Hello hidden', url: '', dest: 'notes/hidden.md' },
  { relPath: 'zz.md', title: 'Zebra', url: '/zz/', dest: '/zz/' },
];
const doc = async () => (await info(page)).doc;
const list = () => h<string[]>(page, 'completions');

async function typeIn(text: string, typed: string) {
  await h(page, 'open', '/v/a.md', text);
  await h(page, 'linkCandidates', pages);
  await h(page, 'select', [[text.length, text.length]]);
  await page.keyboard.type(typed);
}

// The library takes Enter only some time after the list opened.
const settled = () => page.waitForTimeout(150);

describe('link autocomplete', () => {
  it('"[[hel" lists routed pages by rank, and Enter over the pairing\'s "]]" leaves one link', async () => {
    await typeIn('See ', '[[hel');
    expect(await doc()).toBe('See [[hel]]');
    // Equal ranks and lengths: locale order.
    await expect.poll(list).toEqual(['Hello world', 'Help [beta]']);
    await settled();
    await page.keyboard.press('Enter');
    expect(await doc()).toBe('See [Hello world](/guides/hello-world/)');
  });

  it('escapes brackets in a title, and Tab accepts', async () => {
    await typeIn('', '[[help');
    await expect.poll(list).toEqual(['Help [beta]']);
    await settled();
    await page.keyboard.press('Tab');
    expect(await doc()).toBe('[Help \\[beta\\]](/guides/help/)');
  });

  it('keeps an existing ")" single when a destination is applied', async () => {
    await typeIn('a ', '[x](/zz');
    expect(await doc()).toBe('a [x](/zz)');
    await expect.poll(list).toEqual(['Zebra']);
    await settled();
    await page.keyboard.press('Enter');
    expect(await doc()).toBe('a [x](/zz/)');
    expect(await h(page, 'selection')).toEqual([[11, 11]]);
  });

  it('offers the note\'s headings after "](#" and inserts the anchor', async () => {
    await typeIn('# Top\n\n## Second part\n\nsee ', '[x](#sec');
    await expect.poll(list).toEqual(['Second part']);
    await settled();
    await page.keyboard.press('Enter');
    expect(await doc()).toBe('# Top\n\n## Second part\n\nsee [x](#second-part)');
  });

  it.each([
    ['a scheme', 'x ', '[x](https:'],
    ['"//"', 'x ', '[x](//he'],
    ['an image', 'x ', '![x]('],
    ['inline code', 'x `a', '[[he', '` y'],
    // A front matter that parses is the properties form; one that does not stays text.
    ['the front matter', '---\n- x\ntitle: ', '[[he', '\n---\nbody'],
    ['a query with "|"', 'x ', '[[he|'],
  ])('lists nothing for %s', async (_name, text, typed, after = '') => {
    await h(page, 'open', '/v/a.md', text + after);
    await h(page, 'linkCandidates', pages);
    await h(page, 'select', [[text.length, text.length]]);
    await page.keyboard.type(typed);
    await page.waitForTimeout(300);
    expect(await list()).toEqual([]);
  });
});
