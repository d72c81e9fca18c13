// The Settings screen in the whole app over the real core, in Chromium: the frame's keys and
// closing, Restore defaults, text snippets, About, and the Site tab's fields written back into a
// marked site config of a copy of the blog site.

import { readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage, argsOf, callsOf, type AppPage } from './app-page';
import { copyFixture, makeVault, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let vaults: TempVault[] = [];
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, ...vaults.splice(0)]);

async function openApp(vault: TempVault, vaultPath = vault.path): Promise<AppPage> {
  vaults.push(vault);
  host = await startHost({ vault: vaultPath });
  const app = await appPage(browser);
  // The site's dev server stays off: these tests are about the settings, not the preview.
  await app.page.addInitScript(() => {
    if (localStorage.getItem('wexa.settings') === null) localStorage.setItem('wexa.settings', JSON.stringify({ devServerPolicy: 'manual' }));
  });
  await openHarness(app.page, host.url, 'settings');
  await waitForTree(app);
  return app;
}

async function openSettings(page: Page) {
  await page.locator('.wx-tree-row').first().click();
  await page.keyboard.press('Control+,');
  await page.getByRole('dialog', { name: 'Settings' }).waitFor();
}

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Settings' });
const railLabels = (page: Page) => page.locator('.wx-set-rail button').allInnerTexts();
const currentTab = (page: Page) => page.locator('.wx-set-rail button[aria-current="page"]').innerText();
const focusedLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? '');

describe('the settings frame', () => {
  it('takes its keys, closes on Escape and the backdrop, and sends a Site request to Content', async () => {
    const { page } = await openApp(await makeVault({ 'note.md': '# Note\n' }));
    await openSettings(page);
    expect(await railLabels(page)).toEqual(['Style', 'Usability', 'Content', 'Features', 'Hotkeys', 'About']);

    const search = page.getByRole('searchbox', { name: 'Search settings' });
    await search.fill('line');
    await page.locator('.wx-set-tab').first().focus();
    await page.keyboard.press('Control+f');
    expect(await focusedLabel(page)).toBe('Search settings');
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).selectionEnd! - (document.activeElement as HTMLInputElement).selectionStart!)).toBe(4);
    await search.fill('');

    // Tab from the last control wraps to the first.
    await page.getByRole('button', { name: 'Done' }).focus();
    await page.keyboard.press('Tab');
    expect(await focusedLabel(page)).toBe('Search settings');
    await page.keyboard.press('Shift+Tab');
    expect(await focusedLabel(page)).toBe('Done');

    await page.getByRole('button', { name: 'Style', exact: true }).focus();
    await page.keyboard.press('ArrowDown');
    expect(await currentTab(page)).toBe('Usability');
    expect(await focusedLabel(page)).toBe('Usability');
    await page.keyboard.press('z');
    expect(await search.inputValue()).toBe('z');
    expect(await focusedLabel(page)).toBe('Search settings');

    await page.keyboard.press('Escape');
    expect(await search.inputValue()).toBe('');
    expect(await dialog(page).count()).toBe(1);
    await page.keyboard.press('Escape');
    expect(await dialog(page).count()).toBe(0);

    await page.keyboard.press('Control+,');
    await dialog(page).waitFor();
    await page.mouse.click(5, 5);
    expect(await dialog(page).count()).toBe(0);

    // No markers, no Site tab: asking for it shows Content.
    await page.evaluate(() => window.wexaSettings.open('site'));
    await dialog(page).waitFor();
    expect(await currentTab(page)).toBe('Content');
  });

  it('restores defaults after the question, keeping snippets and stock keys', async () => {
    const app = await openApp(await makeVault({ 'note.md': '# Note\n' }));
    const { page } = app;
    await openSettings(page);
    await page.getByRole('button', { name: 'Light', exact: true }).click();
    await page.getByRole('button', { name: 'Content', exact: true }).click();
    await page.getByRole('button', { name: 'Stock photos' }).click();
    await page.getByRole('textbox', { name: 'Unsplash access key' }).fill('secret-key');
    await page.getByRole('textbox', { name: 'Unsplash access key' }).press('Enter');
    await page.getByRole('button', { name: 'Usability', exact: true }).click();
    await page.getByRole('textbox', { name: 'Date format' }).fill('DD.MM.YYYY');
    const snippetCalls = callsOf(app.calls, 'list_css_snippets').length;

    await page.getByRole('button', { name: 'Restore defaults' }).click();
    const question = page.getByRole('alertdialog', { name: 'Restore defaults' });
    expect(await question.locator('.wx-modal-detail').innerText()).toBe(
      'Reset every setting to its default, including which CSS snippets are on? This cannot be undone. Your hotkeys, text snippets, stock photo API keys, content, and vaults are kept.',
    );
    const confirmButton = question.getByRole('button', { name: 'Restore defaults' });
    expect(await confirmButton.getAttribute('class')).toContain('wx-btn-danger');
    await confirmButton.click();

    await expect.poll(() => page.getByRole('textbox', { name: 'Date format' }).inputValue()).toBe('YYYY-MM-DD');
    await expect.poll(() => callsOf(app.calls, 'list_css_snippets').length).toBe(snippetCalls + 1);
    const local = await page.evaluate(() => JSON.parse(localStorage.getItem('wexa.settings') ?? '{}'));
    expect(local.scheme).toBe('system');
    expect(local.textSnippets.length).toBe(3);
    expect(JSON.stringify(local)).not.toContain('secret-key');
    const prefs = (await host!.call('prefs_get')) as { ok: { settings: Record<string, unknown> } };
    expect(prefs.ok.settings.unsplashKey).toBe('secret-key');
  });

  it('adds and removes text snippets for good, and shows the version and a newer one', async () => {
    const app = await openApp(await makeVault({ 'note.md': '# Note\n' }));
    const { page } = app;
    await openSettings(page);
    await page.getByRole('button', { name: 'Features', exact: true }).click();
    for (;;) {
      const remove = page.getByRole('button', { name: /^Delete / });
      if ((await remove.count()) === 0) break;
      await remove.first().click();
    }
    await page.getByRole('button', { name: 'Add snippet' }).click();
    expect(await page.getByRole('textbox', { name: 'Snippet name' }).inputValue()).toBe('New snippet');
    expect(await page.getByRole('textbox', { name: 'Body of New snippet' }).inputValue()).toBe('{{selection}}{{cursor}}');
    await page.getByRole('button', { name: 'Delete New snippet' }).click();

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.harness === 'ready');
    await waitForTree(app);
    await openSettings(page);
    await page.getByRole('button', { name: 'Features', exact: true }).click();
    await page.getByRole('button', { name: 'Add snippet' }).waitFor();
    expect(await page.getByRole('textbox', { name: 'Snippet name' }).count()).toBe(0);

    await page.getByRole('button', { name: 'About', exact: true }).click();
    const version = String(((await host!.call('plugin:app|version')) as { ok: string }).ok);
    await expect.poll(() => page.getByTestId('about-version').innerText()).toBe(version);
    expect(await page.locator('.wx-about-update').innerText()).toBe('Wexa checks for updates when it starts, at most once a day.');
    await page.evaluate(() => window.wexaSettings.setUpdate({ available: '9.9.9', canInstall: false }));
    expect(await page.locator('.wx-about-update').innerText()).toBe('Wexa 9.9.9 is available. This install updates from the download page.');
    // The update banner offers the same page, as a link.
    await dialog(page).getByRole('button', { name: 'Download the new version' }).click();
    await expect.poll(() => argsOf(app.calls, 'open_url')).toEqual([{ url: 'https://wexa.app/download' }]);
  });
});

const MARKED_CONFIG = `export const SITE = {
  // [CONFIG:SITE_TITLE]
  title: 'Acme',
  // [CONFIG:FEATURE_TOC]
  toc: true,
};
`;

// Tolvo's config marks its font source, which is how the site is known for one.
const TOLVO_CONFIG = `export const SITE = {
  // [CONFIG:THEME]
  theme: 'nord',
  // [CONFIG:FONTS_SOURCE]
  fontsSource: 'local',
};
`;

describe('the Spellcheck switch', () => {
  it('clears the open note\'s marks at once, and checks it again when turned back on', async () => {
    const vault = await makeVault({ 'note.md': 'A wrold here.\n' });
    const { page } = await openApp(vault);
    await page.locator(`.wx-tree-row[data-path="${vault.path}/note.md"]`).click();
    const marks = page.locator('.cm-content .wx-misspelled');
    await expect.poll(() => marks.allTextContents()).toEqual(['wrold']);
    const flip = async () => {
      await page.locator('.wx-sidebar-foot').getByRole('button', { name: 'Settings', exact: true }).click();
      await page.locator('.wx-set-rail button', { hasText: 'Usability' }).click();
      await page.getByRole('switch', { name: 'Spellcheck', exact: true }).click();
      await page.keyboard.press('Escape');
      await dialog(page).waitFor({ state: 'detached' });
    };
    await flip();
    await expect.poll(() => marks.count()).toBe(0);
    await flip();
    await expect.poll(() => marks.allTextContents()).toEqual(['wrold']);
  });
});

describe('the Site tab', () => {
  it('writes marked values back into the config, debounced for text and at once for switches', async () => {
    const site = await copyFixture('blog-site');
    const config = join(site.path, 'src/config.ts');
    await writeFile(config, MARKED_CONFIG);
    const app = await openApp(site, join(site.path, 'src/content'));
    const { page } = app;
    await openSettings(page);
    expect((await railLabels(page)).at(-1)).toBe('Site');
    await page.getByRole('button', { name: 'Site', exact: true }).click();
    const title = page.getByRole('textbox', { name: 'Site title' });
    await title.waitFor();
    expect(await title.inputValue()).toBe('Acme');

    // The page's own clock times the last key and the patch call.
    await page.evaluate(() => {
      const times: number[] = [];
      (window as unknown as { patchTimes: number[] }).patchTimes = times;
      const send = window.fetch.bind(window);
      window.fetch = (input, init) => {
        if (typeof init?.body === 'string' && init.body.includes('"patch_site_config"')) times.push(performance.now());
        return send(input, init);
      };
      document.querySelector('input[aria-label="Site title"]')!.addEventListener('input', () => {
        (window as unknown as { lastKey: number }).lastKey = performance.now();
      });
    });
    await title.press('End');
    await title.pressSequentially(' Docs');
    await expect.poll(() => callsOf(app.calls, 'patch_site_config').length).toBeGreaterThan(0);
    const { lastKey, patchTimes } = await page.evaluate(() => {
      const w = window as unknown as { lastKey: number; patchTimes: number[] };
      return { lastKey: w.lastKey, patchTimes: w.patchTimes };
    });
    expect(patchTimes.at(-1)! - lastKey).toBeGreaterThanOrEqual(300);
    expect(argsOf(app.calls, 'patch_site_config').at(-1)).toMatchObject({ key: 'SITE_TITLE', value: 'Acme Docs', valueKind: 'string' });
    // The log holds the request as sent: the file is written when the host answers.
    await expect.poll(() => readFile(config, 'utf8')).toBe(MARKED_CONFIG.replace("'Acme'", "'Acme Docs'"));

    const before = callsOf(app.calls, 'patch_site_config').length;
    await page.getByRole('switch', { name: 'Table of contents' }).click();
    await expect.poll(() => callsOf(app.calls, 'patch_site_config').length).toBe(before + 1);
    await expect.poll(() => readFile(config, 'utf8')).toContain('toc: false,');

    // A write to a file that is gone replaces the list with the error until the tab reads again.
    await rm(config);
    await page.getByRole('switch', { name: 'Table of contents' }).click();
    await expect.poll(() => page.locator('.wx-site-error').innerText().catch(() => '')).toBe('site config not found');
    await writeFile(config, MARKED_CONFIG);
    await page.getByRole('button', { name: 'Usability', exact: true }).click();
    await page.getByRole('button', { name: 'Site', exact: true }).click();
    await title.waitFor();

    // The config open and clean in a tab follows the write; with unsaved edits it asks.
    await page.evaluate(() => window.wexaSettings.holdSaves());
    await page.getByRole('button', { name: 'Open', exact: true }).last().click();
    await expect.poll(() => page.locator('.cm-content').innerText().catch(() => '')).toContain("title: 'Acme'");
    await page.keyboard.press('Control+,');
    await page.getByRole('button', { name: 'Site', exact: true }).click();
    await title.fill('Acme Site');
    await expect.poll(() => page.locator('.cm-content').innerText()).toContain("title: 'Acme Site'");
    await page.keyboard.press('Escape');
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('// mine\n');
    await page.keyboard.press('Control+,');
    await page.getByRole('button', { name: 'Site', exact: true }).click();
    await title.fill('Acme Two');
    await page.getByRole('dialog', { name: 'File changed on disk' }).waitFor();
    expect(await readFile(config, 'utf8')).toContain("title: 'Acme Two'");
  });

  it('offers a Tolvo site its own colour theme and font source, and writes a choice at once', async () => {
    const site = await copyFixture('blog-site');
    const config = join(site.path, 'src/config.ts');
    await writeFile(config, TOLVO_CONFIG);
    const app = await openApp(site, join(site.path, 'src/content'));
    const { page } = app;
    await openSettings(page);
    await page.getByRole('button', { name: 'Site', exact: true }).click();
    const theme = page.getByRole('combobox', { name: 'Color theme' });
    await theme.waitFor();
    expect((await theme.locator('option').allInnerTexts())[0]).toBe('tolvo');
    const fonts = page.getByRole('combobox', { name: 'Font source' });
    expect(await fonts.locator('option').allInnerTexts()).toEqual(['Local (@fontsource)', 'Google Fonts CDN', 'Astro Font API']);

    // The choice goes into the config file.
    await fonts.selectOption('astro');
    await page.keyboard.press('Escape');
    await expect.poll(() => readFile(config, 'utf8')).toBe(TOLVO_CONFIG.replace("'local'", "'astro'"));
  });
});
