// Find and replace across the site over the real core: notes changed by another program after
// the preview and changes that would break a front matter are left alone, a byte-order mark
// survives, Undo puts back only what nothing touched since, and the search dialog hands its
// query over.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, type AppPage } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

async function openApp(files: Record<string, string>): Promise<AppPage> {
  vault = await makeVault(files);
  const config = join(dirname(vault.path), 'config');
  await mkdir(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: vault.path, configDir: config });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  return app;
}

const dialog = '[aria-label="Find and replace across the site"]';
const message = async (page: Page) => (await page.locator(`${dialog} .wx-rp-results`).innerText()).replace(/\n+/g, '\n').trim();
const file = (rel: string) => readFile(join(vault.path, rel), 'utf8');

async function openReplace(page: Page, find: string, replaceWith: string) {
  await page.locator('.wx-tree').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Control+Shift+F');
  await page.locator(`${dialog} .wx-rp-find`).fill(find);
  await page.locator(`${dialog} .wx-rp-replace`).fill(replaceWith);
}

describe('find and replace across the site', () => {
  it('leaves alone notes changed since the preview and front matters it would break, and keeps a byte-order mark', async () => {
    const { page, errors } = await openApp({
      'a.md': 'cats and cats\n',
      'b.md': '\uFEFF---\ntitle: cats\n---\ncats\n',
      'c.md': 'more cats\n',
      'd.md': '---\ntitle: x\nzap: 1\n---\nbody\n',
    });
    await openReplace(page, 'cats', 'dogs');
    await expect.poll(() => page.locator(`${dialog} .wx-rp-counts`).textContent()).toBe('5 matches in 3 files');
    await writeFile(join(vault.path, 'c.md'), 'more cats, edited elsewhere\n');
    await page.keyboard.press('Control+Enter');
    await expect.poll(() => message(page)).toBe('Replaced 4 matches in 2 files.\nLeft alone:\nc.md, because it changed after the preview.');
    expect(await file('a.md')).toBe('dogs and dogs\n');
    expect(await file('b.md')).toBe('\uFEFF---\ntitle: dogs\n---\ndogs\n');
    expect(await file('c.md')).toBe('more cats, edited elsewhere\n');
    await page.locator(`${dialog} .wx-rp-done`).click();

    // Taking away d.md's closing line would turn its front matter into body text.
    await openReplace(page, 'zap: 1\\n---\\n', '');
    await page.locator(`${dialog} .wx-rp-opt[title="Regular expression"]`).click();
    await expect.poll(() => page.locator(`${dialog} .wx-rp-counts`).textContent()).toBe('1 match in 1 file');
    await page.keyboard.press('Control+Enter');
    await expect.poll(() => message(page)).toBe('Nothing was replaced.\nLeft alone:\nd.md, because the change would break its frontmatter.');
    expect(await file('d.md')).toBe('---\ntitle: x\nzap: 1\n---\nbody\n');
    expect(errors).toEqual([]);
  });

  it('puts back what it wrote, except a note edited in between', async () => {
    const { page } = await openApp({ 'a.md': 'old\n', 'b.md': 'old\n', 'c.md': 'old\n' });
    await openReplace(page, 'old', 'new');
    await expect.poll(() => page.locator(`${dialog} .wx-rp-go`).textContent()).toContain('Replace 3');
    await page.locator(`${dialog} .wx-rp-go`).click();
    await expect.poll(() => message(page)).toBe('Replaced 3 matches in 3 files.');
    await page.locator(`${dialog} .wx-rp-undo`).click();
    await expect.poll(() => message(page)).toBe('Put back 3 files.');
    expect([await file('a.md'), await file('b.md'), await file('c.md')]).toEqual(['old\n', 'old\n', 'old\n']);
    await page.locator(`${dialog} .wx-rp-done`).click();

    await openReplace(page, 'old', 'new');
    await expect.poll(() => page.locator(`${dialog} .wx-rp-go`).textContent()).toContain('Replace 3');
    await page.locator(`${dialog} .wx-rp-go`).click();
    await expect.poll(() => message(page)).toBe('Replaced 3 matches in 3 files.');
    await writeFile(join(vault.path, 'b.md'), 'new, and edited\n');
    await page.locator(`${dialog} .wx-rp-undo`).click();
    await expect.poll(() => message(page)).toBe('Put back 2 files.\nNot put back:\nb.md, because it changed after the preview.');
    expect([await file('a.md'), await file('b.md'), await file('c.md')]).toEqual(['old\n', 'new, and edited\n', 'old\n']);
  });

  it('opens with an empty find for a multi-line selection, and takes the search query over', async () => {
    const { page } = await openApp({ 'a.md': 'first line\nsecond line\n' });
    await row(page, `${vault.path}/a.md`).click();
    await page.locator('.cm-line', { hasText: 'second line' }).click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+Shift+F');
    expect(await page.locator(`${dialog} .wx-rp-find`).inputValue()).toBe('');
    await page.keyboard.press('Escape');
    await page.locator(dialog).waitFor({ state: 'detached' });

    await page.keyboard.press('Control+Shift+O');
    await page.locator('.wx-search-input').fill('second');
    await expect.poll(() => page.locator('.wx-search-hit').allTextContents()).toEqual(['second line']);
    await page.locator('.wx-search-replace').click();
    expect(await page.locator(`${dialog} .wx-rp-find`).inputValue()).toBe('second');
  });
});
