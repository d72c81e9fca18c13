// Registry commands in the real app against the real core, on a copy of the blog site: the
// configuration key, a text snippet from the palette, Tab moving the focus, and the update check
// asking a loopback release server through the host.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { startHttpServer, type HttpServer } from './support/http-server';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage, type AppPage } from './app-page';
import { copyFixture, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let site: TempVault | undefined;
let server: HttpServer | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => {
  const s = server;
  server = undefined;
  return [host, site, s ? { stop: () => s.close() } : undefined];
});

async function openSite(): Promise<AppPage> {
  site = await copyFixture('blog-site');
  server = await startHttpServer();
  // The check at start finds no manifest, silently.
  server.route('GET', '/app/latest.json', { status: 404, body: 'no' });
  host = await startHost({
    vault: join(site.path, 'src/content'),
    args: ['--allow-loopback'],
    env: { ...process.env, WEXA_UPDATE_URL: server.url('/app/latest.json') },
  });
  const app = await appPage(browser);
  await app.page.addInitScript(() => {
    if (localStorage.getItem('wexa.settings') === null)
      localStorage.setItem('wexa.settings', JSON.stringify({ devServerPolicy: 'manual', defaultView: 'editor' }));
  });
  await app.page.goto(host.url);
  await waitForTree(app);
  return app;
}

async function runFromPalette(page: Page, title: string) {
  await page.keyboard.press('Control+p');
  const input = page.locator('.wx-cp-input');
  await input.waitFor();
  await input.fill(title);
  await expect.poll(() => page.textContent('.wx-cp-row.is-selected .wx-cp-name')).toBe(title);
  await page.keyboard.press('Enter');
}

const activeTab = (page: Page) => page.locator('.wx-tab.is-active .wx-tab-label').textContent();

describe('registry commands', () => {
  it('inserts a snippet from the palette, lets Tab leave the editor, and opens the Astro configuration with Ctrl+Shift+,', async () => {
    const { page, errors } = await openSite();
    const note = join(site!.path, 'src/content/blog/first-post.md');
    await row(page, note).click();
    await expect.poll(() => activeTab(page)).toBe('First post');
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await runFromPalette(page, 'Insert: Callout: warning');
    await expect.poll(() => page.locator('.cm-content').textContent()).toContain('[!warning]');

    // With Tab moving the focus, Tab leaves the editor and types nothing. (Where the caret was,
    // the quote marks show; without the focus they hide.)
    const lines = async () => (await page.locator('.cm-line').allTextContents()).map((l) => l.replace(/^> /, ''));
    await runFromPalette(page, 'Toggle Tab moving focus');
    const inText = () => page.evaluate(() => document.activeElement?.classList.contains('cm-content') === true);
    await page.locator('.cm-line', { hasText: 'The first words.' }).click();
    await expect.poll(inText).toBe(true);
    const before = await lines();
    await page.keyboard.press('Tab');
    await expect.poll(inText).toBe(false);
    expect(await lines()).toEqual(before);

    await page.keyboard.press('Control+Shift+Comma');
    await expect.poll(() => activeTab(page)).toBe('astro.config.mjs');
    await expect.poll(() => page.locator('.cm-content').textContent()).toContain('defineConfig');
    expect(errors).toEqual([]);
  });

  it('checks for updates through the host and shows the banner', async () => {
    const { page } = await openSite();
    await expect.poll(() => server!.requests().length).toBe(1);
    server!.route('GET', '/app/latest.json', {
      contentType: 'application/json',
      body: JSON.stringify({ version: '99.0.0', date: '2031-01-01', notes: 'Faster saves.' }),
    });
    await page.locator('.wx-tree').click();
    await runFromPalette(page, 'Check for updates');
    const banner = page.getByRole('dialog', { name: 'Update available' });
    await banner.waitFor();
    expect(await banner.textContent()).toContain('Wexa 99.0.0 is available');
    expect(await banner.textContent()).toContain('Faster saves.');
    expect(await banner.textContent()).toContain('Installed from a package, so the update comes from the download page.');
    expect(server!.requests().length).toBe(2);
    await banner.getByRole('button', { name: 'Later' }).click();
    await banner.waitFor({ state: 'detached' });
  });
});
