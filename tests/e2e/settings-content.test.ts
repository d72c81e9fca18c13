// The Settings screen's Content tab on a copy of the blog site in Chromium: project folders kept
// per computer by their rules, and a Markdown feature marked supported in .wexa/config.json.

import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { openHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage } from './app-page';
import { copyFixture, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let vaults: TempVault[] = [];
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, ...vaults.splice(0)]);

describe('the Content tab', () => {
  it('keeps project folders by their rules, corrects a collection, refuses bad addresses and marks a Markdown feature supported', async () => {
    const site = await copyFixture('blog-site');
    vaults.push(site);
    const vault = join(site.path, 'src/content');
    host = await startHost({ vault });
    const app = await appPage(browser);
    const { page } = app;
    // The site's dev server stays off: these tests are about the settings, not the preview.
    await page.addInitScript(() => {
      if (localStorage.getItem('wexa.settings') === null) localStorage.setItem('wexa.settings', JSON.stringify({ devServerPolicy: 'manual' }));
    });
    await openHarness(page, host.url, 'settings');
    await waitForTree(app);
    await page.locator('.wx-tree-row').first().click();
    await page.evaluate(() => window.wexaSettings.open('content', 'project'));
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await dialog.waitFor();

    const stored = async () => {
      const prefs = (await host!.call('prefs_get')) as { ok: { projectSettings?: Record<string, { contentDir?: string }> } };
      return prefs.ok.projectSettings?.[vault]?.contentDir ?? null;
    };
    const contentDir = page.getByRole('textbox', { name: 'Content directory' });
    await contentDir.fill('../x');
    await contentDir.press('Enter');
    expect(await contentDir.inputValue()).toBe('');
    await contentDir.fill('a\\b');
    await contentDir.press('Enter');
    expect(await contentDir.inputValue()).toBe('a/b');
    await expect.poll(stored).toBe('a/b');
    await page.getByRole('button', { name: 'Learn now' }).click();
    await expect.poll(() => page.getByText('Learned 1 content type').count()).toBeGreaterThan(0);

    // The collection card and its URL, kept as this machine's correction of the type.
    await page.locator('.wx-set-cgroup-head', { hasText: 'Collections' }).scrollIntoViewIfNeeded();
    const card = page.locator('.wx-set-card', { hasText: 'blog' }).first();
    expect(await card.locator('.wx-set-card-where').innerText()).toBe('blog/');
    await card.locator('.wx-set-card-toggle').click();
    await card.getByRole('button', { name: 'More: URLs, languages, images and new entries' }).click();
    const overrides = () =>
      page.evaluate((v) => JSON.parse(localStorage.getItem(`wexa.typeOverrides.${v}`) ?? '{}'), vault) as Promise<Record<string, { linkBasePath?: string }>>;
    const url = card.getByRole('textbox', { name: /^URL of / });
    await url.fill('/writing/');
    await url.press('Enter');
    await expect.poll(async () => Object.values(await overrides()).map((o) => o.linkBasePath)).toContain('/writing/');
    await url.fill('');
    await url.press('Enter');
    await expect.poll(async () => Object.values(await overrides()).map((o) => o.linkBasePath)).toContain('');

    // Live site address and page title refuse what they cannot use, with a sentence.
    await page.locator('.wx-set-cgroup-head', { hasText: 'Links and addresses' }).click();
    const live = page.getByRole('textbox', { name: 'Live site address' });
    await live.fill('not a url');
    await live.press('Enter');
    await expect.poll(() => page.getByText('not a url is not a web address.').count()).toBeGreaterThan(0);
    expect(await live.inputValue()).toBe('');
    await page.locator('.wx-set-cgroup-head', { hasText: 'SEO checks' }).click();
    const pageTitle = page.getByRole('textbox', { name: 'Page title' });
    await pageTitle.fill('My site');
    await pageTitle.press('Enter');
    await expect.poll(() => page.getByText('Put %s where the page title goes.').count()).toBeGreaterThan(0);
    expect(await pageTitle.inputValue()).toBe('');

    await page.locator('.wx-set-cgroup-head', { hasText: 'Markdown your site renders' }).click();
    const math = page.getByRole('combobox', { name: 'Math', exact: true });
    expect(await math.locator('option').first().innerText()).toBe('Auto: not supported');
    await math.selectOption({ label: 'Supported' });
    const config = join(vault, '.wexa/config.json');
    await expect.poll(() => readFile(config, 'utf8').then(JSON.parse, () => null)).toMatchObject({ markdownFeatures: { math: true } });
    const row = page.locator('.wx-set-row', { has: math });
    expect(await row.locator('.wx-set-help').innerText()).toMatch(/ You marked it supported\.$/);
  });
});
