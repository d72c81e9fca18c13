// The "Insert image" dialog in the real app on a copy of the blog site: a file from the page's
// own file picker (the browser's, as the served app has no other), a web address downloaded from a loopback server or linked, stock search through a
// loopback proxy, and the entry's cover field as the destination.

import { readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './support/browser';
import { startHttpServer, type HttpServer } from './support/http-server';
import { tempDir } from './support/host';
import { diskHas, openNote, openSite, type Site } from './properties-page';
import { row } from './vault-page';

// A 2×2 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==', 'base64');

let browser: Browser;
let server: HttpServer;
let site: Site | null = null;
let picks: { path: string; remove: () => Promise<void> };
beforeAll(async () => {
  browser = await launchBrowser();
  server = await startHttpServer();
  server.route('GET', '/photos/harbour%20view.png', { body: PNG, contentType: 'image/png' });
  server.route('GET', '/photos/harbour view.png', { body: PNG, contentType: 'image/png' });
  server.route('GET', '/full/fox.png', { body: PNG, contentType: 'image/png' });
  server.route('GET', '/proxy/search/photos', {
    contentType: 'application/json',
    body: JSON.stringify({
      results: [
        { id: 'f1', urls: { small: server.url('/thumb/fox.png'), regular: server.url('/full/fox.png') }, links: { html: 'https://unsplash.test/p/f1' }, user: { name: 'Ann Lee', links: { html: 'https://unsplash.test/@ann' } }, alt_description: 'a red fox, in snow', width: 4, height: 3 },
      ],
    }),
  });
  picks = await tempDir('wexa-picks-');
  await writeFile(join(picks.path, 'Sea Lion.png'), PNG);
  await writeFile(join(picks.path, 'notes.txt'), 'not a picture');
}, 120_000);
afterEach(async () => {
  await site?.close();
  site = null;
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
  await picks?.remove();
});

const open = async (settings: Record<string, unknown> = {}) => {
  site = await openSite(browser, {}, { args: ['--allow-loopback'], settings: { askAltText: false, ...settings } });
  await openNote(site.page, join(site.blog, 'first-post.md'));
  await site.page.locator('.cm-content').click();
  await site.page.keyboard.press('Control+End');
  await site.page.keyboard.press("Control+'");
  await site.page.locator('.wx-ii').waitFor();
  return site.page;
};

/// "Choose file…", and the file picked in the browser's own picker that opens.
async function pickFile(page: Page, name: string) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('.wx-ii-pick').click()]);
  await chooser.setFiles(join(picks.path, name));
  await page.locator('.wx-ii-picked', { hasText: name }).waitFor();
}

describe('the insert-image dialog', () => {
  it('inserts a picked file as ![alt](link) and shows it in the tree', async () => {
    const page = await open();
    await pickFile(page, 'Sea Lion.png');
    expect(await page.locator('.wx-ii-saves').innerText()).toBe('Saves as sea-lion');
    await page.screenshot({ path: '/tmp/wexa-e2e-insert-image-picked.png' });
    await page.locator('.wx-ii-alt').fill('A sea lion');
    await page.locator('.wx-ii-insert').click();
    await page.locator('.wx-ii').waitFor({ state: 'detached' });
    await diskHas(join(site!.blog, 'first-post.md'), /!\[A sea lion\]\(\.\/a-sea-lion\.png\)/);
    expect(await readdir(site!.blog)).toContain('a-sea-lion.png');
    await row(page, join(site!.blog, 'a-sea-lion.png')).waitFor();
  });

  it('says why a picked file that is no image is not taken', async () => {
    const page = await open();
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('.wx-ii-pick').click()]);
    await chooser.setFiles(join(picks.path, 'notes.txt'));
    await expect.poll(() => page.locator('.wx-ii-error').innerText()).toBe('notes.txt is not an image.');
    expect(await page.locator('.wx-ii-insert').isDisabled()).toBe(true);
  });

  it('downloads an address from the loopback server, or links it as it is', async () => {
    const page = await open();
    await page.locator('.wx-ii-address').fill(server.url('/photos/harbour%20view.png'));
    expect(await page.locator('.wx-ii-saves').innerText()).toBe('Saves as harbour-view');
    await page.locator('.wx-ii-address').press('Enter');
    await page.locator('.wx-ii').waitFor({ state: 'detached' });
    await diskHas(join(site!.blog, 'first-post.md'), /!\[\]\(\.\/harbour-view\.png\)/);
    expect(server.requests().some((r) => r.path === '/photos/harbour view.png')).toBe(true);

    await page.keyboard.press("Control+'");
    await page.locator('.wx-ii-address').fill('https://example.invalid/x');
    await page.getByLabel('Link to it').check();
    await page.locator('.wx-ii-alt').fill('');
    expect(await page.locator('.wx-ii-saves').count()).toBe(0);
    await page.locator('.wx-ii-insert').click();
    await diskHas(join(site!.blog, 'first-post.md'), /!\[\]\(https:\/\/example\.invalid\/x\)/);
  });

  it('searches Unsplash through a proxy with an empty key; a picked photo keeps typed alt text', async () => {
    const page = await open({ stockProvider: 'unsplash', unsplashProxy: server.url('/proxy/'), unsplashKey: '' });
    await page.locator('.wx-ii-alt').fill('Fox at dawn');
    await page.locator('.wx-ii-query').fill('fox');
    await page.locator('.wx-ii-query').press('Enter');
    await page.locator('.wx-ii-photo').first().click();
    expect(await page.locator('.wx-ii-photo').first().getAttribute('title')).toBe('a red fox, in snow by Ann Lee');
    expect(await page.locator('.wx-ii-alt').inputValue()).toBe('Fox at dawn');
    const search = server.requests().find((r) => r.path === '/proxy/search/photos')!;
    expect([search.query.get('query'), search.query.get('page'), search.headers.authorization]).toEqual(['fox', '1', undefined]);
    await page.locator('.wx-ii-insert').click();
    await diskHas(join(site!.blog, 'first-post.md'), /!\[Fox at dawn\]\(\.\/fox-at-dawn\.png\)/);
  });

  it('Pexels without a key shows the key hint and opens its settings', async () => {
    const page = await open({ stockProvider: 'pexels', pexelsKey: '' });
    await expect.poll(() => page.locator('.wx-ii-message').innerText()).toBe('Pexels needs a free API key. Open settings');
    expect(await page.locator('.wx-ii-query').isDisabled()).toBe(true);
    expect(await page.locator('.wx-ii-query').getAttribute('placeholder')).toBe('Add an API key in Settings first');
    await page.getByRole('button', { name: 'Open settings' }).click();
    await page.locator('.wx-set-dialog').waitFor();
  });

  it('sets the cover field and says so', async () => {
    const page = await open();
    expect(await page.locator('.wx-ii-dest-field').getAttribute('title')).toBe('Set the cover field');
    await page.locator('.wx-ii-dest-field').click();
    await pickFile(page, 'Sea Lion.png');
    await page.locator('.wx-ii-insert').click();
    await page.locator('.wx-ii').waitFor({ state: 'detached' });
    await expect.poll(() => page.locator('.notice-text').allInnerTexts()).toContain('Set cover');
    await diskHas(join(site!.blog, 'first-post.md'), /^---\n[\s\S]*cover: \.\/sea-lion\.png\n[\s\S]*---\n/);
  });
});
