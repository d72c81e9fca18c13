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
  it('keeps project folders by their rules and marks a Markdown feature supported', async () => {
    const site = await copyFixture('blog-site');
    vaults.push(site);
    const vault = join(site.path, 'src/content');
    host = await startHost({ vault });
    const app = await appPage(browser);
    const { page } = app;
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
