// The link picker, the Links tab and the component builder in the whole app over the real core: links written in the
// chosen format into a real note of the blog fixture, and the Links tab's one scan per save,
// its failure sentence and its broken rows.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, callsOf, routeCommands, type AppPage } from './app-page';
import { copyFixture, makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

async function openApp(folder: TempVault): Promise<AppPage> {
  const config = join(dirname(folder.path), 'config');
  await mkdir(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: folder.path, configDir: config });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  return app;
}

/// Opens a note and clicks its body line holding `line` (the middle of the editor may be the
/// properties form).
async function openNote(page: Page, path: string, line: string) {
  await row(page, path).click();
  await page.waitForSelector('.wx-tab.is-active');
  await page.locator('.cm-line', { hasText: line }).first().click();
}

describe('link picker', () => {
  it('links the selection to a post by page address or by path, and says when nothing matches', async () => {
    vault = await copyFixture('blog-site');
    const { page, errors } = await openApp(vault);
    const note = join(vault.path, 'src/content/blog/first-post.md');
    await openNote(page, note, 'The first words.');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\nsee here');
    await page.keyboard.press('Shift+Home');
    await page.keyboard.press('Control+Shift+K');
    const input = page.locator('.wx-lp-input');
    await input.waitFor();
    expect(await input.getAttribute('placeholder')).toBe('Link "see here" to content');
    expect(await page.isChecked('.wx-lp input[value="url"]')).toBe(true);
    await input.fill('first');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.wx-lp', { state: 'detached' });

    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+Shift+K');
    await input.waitFor();
    expect(await input.getAttribute('placeholder')).toBe('Link to content');
    await page.check('.wx-lp input[value="path"]');
    await input.fill('zzz');
    expect(await page.textContent('.wx-lp-list')).toBe('No matching content.');
    await input.fill('second');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.wx-lp', { state: 'detached' });
    await page.keyboard.press('Control+s');
    await expect.poll(() => readFile(note, 'utf8')).toContain('[see here](/blog/first-post/)\n[Second](second.mdx)');
    expect(errors).toEqual([]);
  });
});

describe('Links tab', () => {
  const linksTab = (page: Page) => page.locator('.wx-right-tab[data-tab="links"]');
  const rows = (page: Page, section: string) =>
    page.locator(`.links [data-section="${section}"] .links-row`).evaluateAll((els) =>
      els.map((e) => [e.querySelector('.links-title')?.textContent ?? '', e.querySelector('.links-where')?.textContent ?? '']),
    );

  it('scans once until a save, and lists broken links by their text and line', async () => {
    vault = await makeVault({
      'a.md': '# A\n\nto [[missing]] and [[README]]\n\nmore\n',
      'README.md': '---\ntitle: Upper\n---\nsee [[a]]\n',
    });
    const { page, calls } = await openApp(vault);
    await openNote(page, `${vault.path}/a.md`, 'more');
    await page.keyboard.press('Control+Alt+X');
    await linksTab(page).click();
    await expect.poll(() => rows(page, 'broken')).toEqual([['missing', 'wikilink · L3']]);
    expect(await rows(page, 'outgoing')).toEqual([['Upper', 'wikilink · L3']]);
    expect(await rows(page, 'backlinks')).toEqual([['Upper', 'wikilink · L4']]);
    await page.locator('.wx-right-tab[data-tab="outline"]').click();
    await linksTab(page).click();
    await page.waitForSelector('.links [data-section="broken"]');
    expect(callsOf(calls, 'scan_links')).toHaveLength(1);

    // The row puts the cursor at the start of line 3: what is typed next lands there.
    await page.locator('.links [data-section="broken"] .links-row').click();
    await page.keyboard.type('x');
    await page.keyboard.press('Control+s');
    await expect.poll(() => readFile(`${vault.path}/a.md`, 'utf8')).toBe('# A\n\nxto [[missing]] and [[README]]\n\nmore\n');
    await page.locator('.wx-right-tab[data-tab="outline"]').click();
    await linksTab(page).click();
    await expect.poll(() => callsOf(calls, 'scan_links').length).toBe(2);
  });

  it('says why it could not read the links, and scans again when opened next', async () => {
    vault = await makeVault({ 'a.md': 'to [[b]]\n', 'b.md': 'B\n' });
    const { page, calls } = await openApp(vault);
    let failures = 1;
    await routeCommands(page, async (cmd, _args, route) => {
      if (cmd !== 'scan_links' || failures === 0) return false;
      failures--;
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: 'The scan broke.' }) });
      return true;
    });
    await openNote(page, `${vault.path}/a.md`, 'to');
    await page.keyboard.press('Control+Alt+X');
    await linksTab(page).click();
    await expect.poll(() => page.textContent('.links-error')).toBe('Could not read links: The scan broke.');
    await page.locator('.wx-right-tab[data-tab="outline"]').click();
    await linksTab(page).click();
    await expect.poll(() => rows(page, 'outgoing')).toEqual([['B', 'wikilink · L1']]);
    expect(callsOf(calls, 'scan_links')).toHaveLength(2);
  });
});

describe('component builder in the app', () => {
  it('inserts a site component without props in one step, with its import', async () => {
    vault = await copyFixture('blog-site');
    const { page, errors } = await openApp(vault);
    const note = join(vault.path, 'src/content/blog/second.mdx');
    await row(page, note).click();
    await page.waitForSelector('.wx-tab.is-active');
    // The component block draws as a widget in the live view: the caret goes below it.
    await page.locator('.cm-content .cm-line').last().click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+Alt+C');
    const input = page.locator('.wx-cb-input');
    await input.waitFor();
    await input.fill('note');
    await expect.poll(() => page.locator('.wx-cb-row .wx-cb-name').allTextContents()).toEqual(['Note']);
    await page.keyboard.press('Enter');
    await page.locator('.wx-cb-modal').waitFor({ state: 'detached' });
    await page.keyboard.press('Control+s');
    await expect.poll(() => readFile(note, 'utf8')).toMatch(/<Note>Written in MDX\.<\/Note>\n+<Note>\n+<\/Note>$/);
    // The note imported the component already: the import stays one.
    expect((await readFile(note, 'utf8')).split("import Note from '~/components/Note.astro';")).toHaveLength(2);
    expect(errors).toEqual([]);
  });
});
