// On a copy of the Starlight fixture: sibling rows that read the same are told apart by their
// names, every row's tooltip holds its whole label and path; with 30 tabs the active one lies
// inside the strip, and the wheel scrolls the strip.

import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { repoRoot } from './support/host';
import { openTabs, state, until, type Tabs, tabsPagePerTest } from './tabs-page';
import { row } from './vault-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const site = join(repoRoot, 'tests/fixtures/starlight-site');

function fixtureFiles(dir = site): Record<string, string> {
  const out: Record<string, string> = {};
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    if (e.name === 'node_modules') continue;
    const full = join(dir, e.name);
    if (e.isDirectory()) Object.assign(out, fixtureFiles(full));
    else out[relative(site, full)] = readFileSync(full, 'utf8');
  }
  return out;
}

/// Opens the folders from `root` down to `rel` by their chevrons (a folder with an index page
/// opens the page on a click of its row).
async function expand(page: Page, root: string, rel: string) {
  const parts = rel.split('/');
  for (let i = 1; i <= parts.length; i++) {
    const r = row(page, `${root}/${parts.slice(0, i).join('/')}`);
    await r.waitFor();
    if ((await r.getAttribute('aria-expanded')) === 'false') await r.locator('.wx-tree-chevron').click();
  }
}

type Box = { left: number; right: number; top: number; bottom: number };
const box = (page: Page, selector: string) =>
  page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  }) as Promise<Box>;

describe('tree labels', () => {
  it('tells the language folders apart and gives each row its path', async () => {
    t = await openTabs(fixtureFiles());
    // The vault is the site's content folder.
    await until(t.page, (s) => s.contentRoot === `${t!.V}/src/content`, 'the content folder');
    const docs = `${t.V}/src/content/docs`;
    await expand(t.page, `${t.V}/src/content`, 'docs/guides');
    await row(t.page, `${docs}/pt-br`).waitFor();
    // The folders read by their index pages' titles once the notes index is in.
    await expect.poll(() => row(t!.page, `${docs}/pt-br`).locator('.wx-tree-label').textContent()).toContain('Starlight');
    const shown = async (lang: string) => (await row(t!.page, `${docs}/${lang}`).innerText()).replace(/\s+/g, ' ').trim();
    const [br, pt, de] = [await shown('pt-br'), await shown('pt-pt'), await shown('de')];
    expect(br).not.toBe(pt);
    expect(br).toContain('pt-br');
    expect(pt).toContain('pt-pt');
    expect(de).not.toContain('de '); // a title no sibling shares gets no name after it
    expect(await row(t.page, `${docs}/pt-br`).getAttribute('title')).toBe(
      'Starlight 🌟 Construa sites de documentação com Astro\ndocs/pt-br',
    );
    expect(await row(t.page, `${docs}/guides/first.md`).getAttribute('title')).toBe('First guide\ndocs/guides/first.md');
  });
});

describe('the tab strip', () => {
  it('keeps the active tab inside the strip with 30 tabs, and scrolls with the wheel', async () => {
    const files: Record<string, string> = {};
    for (let i = 1; i <= 30; i++) files[`notes/card-grids-${String(i).padStart(2, '0')}.md`] = `# Card Grids ${i}\n`;
    t = await openTabs(files);
    for (let i = 1; i <= 30; i++) await t.page.evaluate((p) => window.wexaTabs.openFile(p), `${t.V}/notes/card-grids-${String(i).padStart(2, '0')}.md`);
    await until(t.page, (s) => s.tabs.length === 30 && s.active?.endsWith('card-grids-30.md') === true, '30 tabs');
    const inside = async () => {
      const strip = await box(t!.page, '.wx-tabs');
      const tab = await box(t!.page, '.wx-tab.is-active');
      return tab.left >= strip.left - 0.5 && tab.right <= strip.right + 0.5;
    };
    await expect.poll(inside).toBe(true);
    const scrolled = () => t!.page.$eval('.wx-tabs', (el) => el.scrollLeft);
    expect(await scrolled()).toBeGreaterThan(0);

    // The first tab again, far to the left: the strip follows.
    await t.page.evaluate((p) => window.wexaTabs.openFile(p), `${t.V}/notes/card-grids-01.md`);
    await until(t.page, (s) => s.active?.endsWith('card-grids-01.md') === true, 'the first tab');
    await expect.poll(inside).toBe(true);

    const strip = await box(t.page, '.wx-tabs');
    await t.page.mouse.move((strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2);
    const before = await scrolled();
    await t.page.mouse.wheel(0, 400);
    await expect.poll(scrolled).toBeGreaterThan(before);
    expect((await state(t.page)).active).toBe(`${t.V}/notes/card-grids-01.md`);
  });
});
