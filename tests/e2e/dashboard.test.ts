// The content dashboard on a copy of the dev blog with a tags field: the collection's count, the
// draft badge and bulk tags written into the notes, Ctrl+A and Escape outside text fields, the
// card menu's desktop names, a missing cover image reported as a build error, and the view and
// sort kept across a reload.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage } from './app-page';
import { copyFixture, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let site: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, site]);

const cards = (page: Page) => page.locator('.wx-dash-card .wx-dash-title').allTextContents();
const selectedCards = (page: Page) => page.locator('.wx-dash-card.is-selected .wx-dash-title').allTextContents();
const card = (page: Page, title: string) => page.locator('.wx-dash-card', { has: page.locator('.wx-dash-title', { hasText: title }) });

async function openDashboard(page: Page) {
  await page.keyboard.press('Control+Shift+H');
  await page.waitForSelector('.wx-dash-card');
}

describe('content dashboard', () => {
  it('counts, drafts, tags in bulk, selects with the keys, checks the build and keeps its view', async () => {
    site = await copyFixture('dev-blog');
    const config = join(site.path, 'src/content.config.ts');
    await writeFile(config, (await readFile(config, 'utf8')).replace('draft: z.boolean().default(false),', 'draft: z.boolean().default(false),\n      tags: z.array(z.string()).optional(),'));
    const blog = join(site.path, 'src/content/blog');
    await writeFile(join(blog, 'second.md'), '---\ntitle: Second post\npubDate: 2024-05-01\ntags: [astro]\n---\nBody\n');
    await writeFile(join(blog, 'third.md'), '---\ntitle: Third post\npubDate: 2024-06-01\nheroImage: ./missing.png\n---\nBody\n');
    const prefsDir = join(dirname(site.path), 'config');
    await mkdir(prefsDir, { recursive: true });
    await writeFile(join(prefsDir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
    host = await startHost({ vault: site.path, configDir: prefsDir });
    const { page, errors } = await appPage(browser);
    await page.goto(host.url);
    await waitForTree({ page, calls: [], errors });
    await openDashboard(page);

    expect(await page.textContent('.wx-dash-tab.is-active')).toBe('Blog');
    expect(await page.textContent('.wx-dash-count')).toBe('3 items');
    expect(await cards(page)).toEqual(['First post', 'Third post', 'Second post']);
    await expect.poll(() => card(page, 'Third post').locator('.wx-dash-issue').textContent()).toBe('Build error');
    expect(await card(page, 'Third post').locator('.wx-dash-issue').getAttribute('title')).toBe('heroImage points at ./missing.png, and there is no image there.');

    // The draft badge writes the front matter.
    await card(page, 'Second post').locator('.wx-dash-state').click();
    await expect.poll(() => readFile(join(blog, 'second.md'), 'utf8')).toContain('draft: true');
    await expect.poll(() => card(page, 'Second post').locator('.wx-dash-state').textContent()).toBe('Draft');

    // Two cards chosen with Ctrl, tagged together.
    await card(page, 'First post').click({ modifiers: ['Control'] });
    await card(page, 'Third post').click({ modifiers: ['Control'] });
    await expect.poll(() => page.textContent('.wx-dash-bulk span')).toBe('2 selected');
    await page.fill('.wx-dash-bulk-tags', 'news, #launch');
    await page.locator('.wx-dash-bulk button', { hasText: 'Add tags' }).click();
    await expect.poll(() => readFile(join(blog, 'first-post.md'), 'utf8')).toContain('tags: [news, launch]');
    await expect.poll(() => readFile(join(blog, 'third.md'), 'utf8')).toContain('tags: [news, launch]');
    expect(await readFile(join(blog, 'second.md'), 'utf8')).toContain('tags: [astro]');

    // Ctrl+A outside a text field takes every shown card, Escape lets them go; in the search
    // field Ctrl+A stays the field's own.
    await page.locator('.wx-dash-count').click();
    await page.keyboard.press('Escape');
    await expect.poll(() => selectedCards(page)).toEqual([]);
    await page.keyboard.press('Control+a');
    await expect.poll(() => selectedCards(page)).toEqual(['First post', 'Third post', 'Second post']);
    await page.keyboard.press('Escape');
    await expect.poll(() => selectedCards(page)).toEqual([]);
    await page.fill('.wx-dash-search', 'post');
    await page.keyboard.press('Control+a');
    await expect.poll(() => selectedCards(page)).toEqual([]);
    await page.fill('.wx-dash-search', '');

    // The card menu speaks of this desktop's file manager.
    await card(page, 'First post').click({ button: 'right' });
    const menu = (await page.locator('.wx-context-menu .wx-menu-item').allTextContents()).map((t) => t.trim());
    expect(menu).toEqual(expect.arrayContaining(['Reveal in file manager', 'Rename', 'Move to Trash']));
    await page.keyboard.press('Escape');

    await page.locator('.wx-dash-seg button', { hasText: 'List' }).click();
    await page.selectOption('.wx-dash-sort', 'title');
    await expect.poll(() => cards(page)).toEqual(['First post', 'Second post', 'Third post']);
    await page.reload();
    await waitForTree({ page, calls: [], errors });
    await openDashboard(page);
    expect(await page.locator('.wx-dash-seg button[aria-checked="true"]', { hasText: 'List' }).count()).toBe(1);
    expect(await page.inputValue('.wx-dash-sort')).toBe('title');
    await expect.poll(() => cards(page)).toEqual(['First post', 'Second post', 'Third post']);
    expect(errors).toEqual([]);
  });
});
