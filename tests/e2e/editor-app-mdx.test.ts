// An MDX note in the app over the real core and a real vault: its chip, import strip and marks,
// a component from the slash menu written by autosave, and source mode without any of it.

import { describe, expect, it } from 'vitest';
import { readFile } from 'node:fs/promises';
import { openFromTree, openTabs, tabOf, until, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const POST = `---
title: Post
---

import { Image } from 'astro:assets';

<Image src="./a.png" alt="A" />

Some text.

<Foo />
`;

describe('an MDX note', () => {
  it('shows chips, the strip and the marks, inserts from the slash menu, and autosaves', async () => {
    t = await openTabs({ 'post.mdx': POST });
    const path = `${t.V}/post.mdx`;
    const page = t.page;
    await openFromTree(page, path);
    await page.locator('.wx-chip[data-name="Image"]').waitFor();
    expect(await page.locator('.wx-import-strip-label').textContent()).toBe('1 import');
    // The marks sit in the raw text, shown while the cursor is on the tag.
    await page.evaluate((at) => window.wexaTabs.select(at), POST.indexOf('<Foo'));
    await expect.poll(() => page.locator('.cm-mdx-diag').evaluateAll((els) => els.map((e) => e.className).sort())).toEqual([
      'cm-mdx-diag cm-mdx-diag-missing',
      'cm-mdx-diag cm-mdx-diag-unknown',
    ]);
    await page.evaluate((at) => window.wexaTabs.select(at), POST.indexOf('Some text.') + 'Some text.'.length);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('/ima');
    await page.locator('.wx-slash-menu .wx-slash-selected').waitFor();
    expect(await page.locator('.wx-slash-selected .wx-slash-label').textContent()).toBe('Image');
    await page.keyboard.press('Enter');
    const written = POST.replace('Some text.\n', 'Some text.\n\n<Image src="" alt="" />\n');
    await until(page, (s) => !tabOf(s, path)!.dirty, 'the autosave');
    expect(await readFile(path, 'utf8')).toBe(written);

    await page.evaluate(() => window.wexaTabs.toggleSource());
    await expect.poll(() => page.locator('.wx-chip, .wx-import-strip').count()).toBe(0);
    expect(await page.locator('.cm-line', { hasText: "import { Image } from 'astro:assets';" }).count()).toBe(1);
    await page.keyboard.press('Control+End');
    await page.keyboard.type('/ima');
    expect(await page.locator('.wx-slash-menu').count()).toBe(0);
  });
});
