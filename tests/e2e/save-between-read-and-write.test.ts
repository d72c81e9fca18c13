// The UI's writes that read a note first (find and replace across the site, the paths inside a
// moved note that is not open, the publish date stamped on publishing) never overwrite a save
// another program lands between their read and their write: each write carries what was read,
// and the core refuses it when the file holds something else.

import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { callsOf, routeCommands, type AppPage } from './app-page';
import { clickRow, openVault, pickFolderRow, rowAction, type OpenVault } from './entry-ops-page';

let browser: Browser;
let current: OpenVault | undefined;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await current?.close();
  current = undefined;
});

async function open(files: Record<string, string>, opts: Parameters<typeof openVault>[2] = {}) {
  current = await openVault(browser, files, opts);
  return current;
}

/// Lets another program save `path` (appending `line`) just before the page's first
/// `write_note` of it reaches the core.
async function saveBeforeFirstWrite(app: AppPage, path: string, line: string) {
  let landed = false;
  await routeCommands(app.page, async (cmd, args) => {
    if (cmd !== 'write_note' || args.path !== path || landed) return;
    landed = true;
    await writeFile(path, (await readFile(path, 'utf8')) + line);
  });
  return () => landed;
}

describe('a save that lands between the read and the write', () => {
  it('is left alone by find and replace across the site, which says so', async () => {
    const { page, V, ...app } = await open({ 'a.md': 'cats\n', 'b.md': 'cats\n' });
    const landed = await saveBeforeFirstWrite({ page, ...app }, `${V}/a.md`, 'saved elsewhere\n');
    const dialog = '[aria-label="Find and replace across the site"]';
    await page.locator('.wx-tree').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+Shift+F');
    await page.locator(`${dialog} .wx-rp-find`).fill('cats');
    await page.locator(`${dialog} .wx-rp-replace`).fill('dogs');
    await expect.poll(() => page.locator(`${dialog} .wx-rp-counts`).textContent()).toBe('2 matches in 2 files');
    await page.keyboard.press('Control+Enter');
    await expect
      .poll(async () => (await page.locator(`${dialog} .wx-rp-results`).innerText()).replace(/\n+/g, '\n').trim())
      .toBe('Replaced 1 match in 1 file.\nLeft alone:\na.md, because it changed after the preview.');
    expect(landed()).toBe(true);
    expect(await readFile(`${V}/a.md`, 'utf8')).toBe('cats\nsaved elsewhere\n');
    expect(await readFile(`${V}/b.md`, 'utf8')).toBe('dogs\n');
  });

  it('is kept when a moved note that is not open has its own paths rewritten, which are rewritten over it', async () => {
    const { page, V, ...app } = await open({ 'blog/post.md': '# Post\n\n![](img/a.png)\n', 'blog/img/a.png': 'png', 'notes/': '', 'other.md': 'x\n' });
    const moved = `${V}/notes/post.md`;
    const landed = await saveBeforeFirstWrite({ page, ...app }, moved, 'saved elsewhere\n');
    await clickRow(page, V, `${V}/blog/post.md`);
    await clickRow(page, V, `${V}/other.md`);
    await page.locator(`.wx-tab[data-path="${V}/blog/post.md"] .wx-tab-close`).click();
    await rowAction(page, `${V}/blog/post.md`, 'Move entry to...');
    await pickFolderRow(page, 'notes');
    await expect.poll(() => readFile(moved, 'utf8').catch(() => '')).toBe('# Post\n\n![](../blog/img/a.png)\nsaved elsewhere\n');
    expect(landed()).toBe(true);
    expect(callsOf(app.calls, 'write_note').filter((c) => (c.args as { path: string }).path === moved)).toHaveLength(2);
  });

  it('is kept when publishing stamps the date, which is written over it', async () => {
    const post = 'src/content/blog/first-post.md';
    const { page, V, ...app } = await open(
      { [post]: '---\ntitle: First post\ndescription: Where it starts.\npubDate: 2024-03-01\ndraft: true\n---\n\nThe first words.\n' },
      { fixture: 'blog-site', settings: { syncDateOnPublish: true } },
    );
    const path = join(V, post);
    const landed = await saveBeforeFirstWrite({ page, ...app }, path, 'saved elsewhere\n');
    await page.locator(`.wx-dash-card[data-path="${path}"] .wx-dash-state`).click();
    const today = new Date();
    const stamp = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    await expect
      .poll(() => readFile(path, 'utf8'))
      .toBe(`---\ntitle: First post\ndescription: Where it starts.\npubDate: ${stamp}\ndraft: false\n---\n\nThe first words.\nsaved elsewhere\n`);
    expect(landed()).toBe(true);
  });
});
