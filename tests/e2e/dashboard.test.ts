// The content dashboard on a copy of the dev blog with a tags field: the collection's count, the
// draft badge and bulk tags written into the notes, Ctrl+A and Escape outside text fields, the
// card menu's desktop names, a missing cover image reported as a build error until the picture
// is put in place, and the view and sort kept across a reload; the list grouped by a docs site's
// sidebar, and card fields drawn as nested values and pictures.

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

/// A tags field, an image list and a nested object in the blog's config, with the field types
/// as astro sync writes them, newer than the config.
async function addCardSchema(root: string) {
  const config = join(root, 'src/content.config.ts');
  const fields = 'tags: z.array(z.string()).optional(),\n      gallery: z.array(image()).optional(),\n      meta: z.record(z.string()).optional(),';
  await writeFile(config, (await readFile(config, 'utf8')).replace('draft: z.boolean().default(false),', `draft: z.boolean().default(false),\n      ${fields}`));
  const text = { type: 'string' };
  const properties = {
    title: text,
    description: text,
    pubDate: { anyOf: [{ type: 'string', format: 'date-time' }, { type: 'string', format: 'date' }, { type: 'integer', format: 'unix-time' }] },
    heroImage: text,
    draft: { type: 'boolean', default: false },
    tags: { type: 'array', items: text },
    gallery: { type: 'array', items: text },
    meta: { type: 'object', additionalProperties: text },
    $schema: text,
  };
  const schema = { $ref: '#/definitions/blog', definitions: { blog: { type: 'object', properties, required: ['title', 'pubDate'], additionalProperties: false } } };
  await mkdir(join(root, '.astro/collections'), { recursive: true });
  await writeFile(join(root, '.astro/collections/blog.schema.json'), JSON.stringify(schema));
}

async function openSite(vault: string, files: Record<string, string>) {
  for (const [rel, text] of Object.entries(files)) {
    await mkdir(dirname(join(vault, rel)), { recursive: true });
    await writeFile(join(vault, rel), text);
  }
  const prefsDir = join(dirname(vault), 'config');
  await mkdir(prefsDir, { recursive: true });
  await writeFile(join(prefsDir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  host = await startHost({ vault, configDir: prefsDir });
  const { page, errors } = await appPage(browser);
  await page.goto(host.url);
  await waitForTree({ page, calls: [], errors });
  await openDashboard(page);
  return { page, errors };
}

describe('content dashboard', () => {
  it('counts, drafts, tags in bulk, selects with the keys, checks the build and keeps its view', async () => {
    site = await copyFixture('dev-blog');
    const config = join(site.path, 'src/content.config.ts');
    await writeFile(config, (await readFile(config, 'utf8')).replace('draft: z.boolean().default(false),', 'draft: z.boolean().default(false),\n      tags: z.array(z.string()).optional(),'));
    const blog = join(site.path, 'src/content/blog');
    await writeFile(join(blog, 'second.md'), '---\ntitle: Second post\npubDate: 2024-05-01\ntags: [astro]\n---\nBody\n');
    await writeFile(join(blog, 'third.md'), '---\ntitle: Third post\npubDate: 2024-06-01\nheroImage: ./missing.png\n---\nBody\n');
    const { page, errors } = await openSite(site.path, {});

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

describe('the dashboard list and cards', () => {
  it('takes back a missing image once the picture is put in place', async () => {
    site = await copyFixture('dev-blog');
    const blog = join(site.path, 'src/content/blog');
    await writeFile(join(blog, 'third.md'), '---\ntitle: Third post\npubDate: 2024-06-01\nheroImage: ./later.png\n---\nBody\n');
    const { page, errors } = await openSite(site.path, {});
    const issue = card(page, 'Third post').locator('.wx-dash-issue');
    await expect.poll(() => issue.getAttribute('title')).toBe('heroImage points at ./later.png, and there is no image there.');
    // Another program saves the picture: no note changes, only the folder.
    await writeFile(join(blog, 'later.png'), Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));
    await expect.poll(() => issue.count(), { timeout: 10_000 }).toBe(0);
    expect(errors).toEqual([]);
  });

  it('groups a docs site by its sidebar and shows where each page sits in it', async () => {
    site = await copyFixture('starlight-site');
    const { page, errors } = await openSite(site.path, {
      'src/content/docs/guides/deep/extra.md': '---\ntitle: Extra page\nsidebar:\n  label: Extra label\n  badge:\n    text: Fresh\n    variant: tip\n---\nBody\n',
      'src/content/docs/guides/hidden.md': '---\ntitle: Hidden page\nsidebar:\n  hidden: true\n---\nBody\n',
    });
    expect(await page.locator('.wx-dash-group').allTextContents()).toEqual(['Guides', 'Other']);
    expect(await page.locator('.wx-dash-subgroup').allTextContents()).toEqual(['deep']);
    const extra = card(page, 'Extra page');
    expect(await extra.locator('.wx-dash-sidebar-label').textContent()).toBe('Sidebar: Extra label');
    expect(await extra.locator('.wx-dash-badge').textContent()).toBe('Fresh');
    const hidden = card(page, 'Hidden page').locator('.wx-dash-pill', { hasText: 'Hidden from sidebar' });
    expect(await hidden.getAttribute('title')).toBe('sidebar.hidden is set, so the page is published but not listed in the sidebar');
    expect(await page.getAttribute('.wx-dash-count', 'title')).toBe('Items in this collection matching the current filters');
    expect(await page.getAttribute('.wx-dash-new', 'title')).toBe('New entry (Ctrl+N)');

    await page.fill('.wx-dash-search', 'extra label');
    await expect.poll(() => cards(page)).toEqual(['Extra page']);
    await page.fill('.wx-dash-search', 'fresh');
    await expect.poll(() => cards(page)).toEqual(['Extra page']);
    expect(errors).toEqual([]);
  });

  it('draws nested fields and pictures on the cards, marks a missing one, and edits from the card', async () => {
    site = await copyFixture('dev-blog');
    const blog = join(site.path, 'src/content/blog');
    // A one-pixel picture; the tags field makes the bulk bar offer tags.
    await writeFile(join(blog, 'shot.png'), Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));
    await addCardSchema(site.path);
    const meta = Array.from({ length: 9 }, (_, i) => `  m${i + 1}: v${i + 1}`).join('\n');
    const { page, errors } = await openSite(site.path, {
      'src/content/.wexa/config.json': JSON.stringify({ cardFields: { blog: ['meta', 'gallery'] } }),
      'src/content/blog/second.md': `---\ntitle: Second post\npubDate: 2024-05-01\nmeta:\n${meta}\ngallery: [./shot.png, ./gone.png]\n---\nBody\n`,
      'src/content/blog/guides/one.md': '---\ntitle: Guide one\npubDate: 2023-01-01\n---\n',
      'src/content/blog/tips/two.md': '---\ntitle: Tip two\npubDate: 2025-01-01\n---\n',
    });
    const second = card(page, 'Second post');
    expect(await second.locator('.wx-dash-nested dt').allTextContents()).toEqual(['m1', 'm2', 'm3', 'm4']);
    expect(await second.locator('.wx-dash-more').textContent()).toBe('5 more');
    await second.locator('img.wx-dash-image').waitFor();
    expect(await second.locator('.wx-dash-image.is-missing').getAttribute('title')).toBe('No image at ./gone.png, so the build will fail.');
    // The build check reads every image field of the schema, not only the cover.
    await expect.poll(() => second.locator('.wx-dash-issue').getAttribute('title')).toBe('gallery points at ./gone.png, and there is no image there.');
    // Sub-sections come newest first, and by name for the title sort.
    expect(await page.locator('.wx-dash-folder-name').allTextContents()).toEqual(['Tips', 'Guides']);
    expect(await page.getAttribute('.wx-dash-count', 'title')).toBe("Items in this collection, its sections' pages included");
    await page.selectOption('.wx-dash-sort', 'title');
    await expect.poll(() => page.locator('.wx-dash-folder-name').allTextContents()).toEqual(['Guides', 'Tips']);
    await page.locator('.wx-dash-folder', { hasText: 'Tips' }).click();
    expect(await page.getAttribute('.wx-dash-count', 'title')).toBe('Pages in this section, at any depth, of 4 in Blog');
    await page.locator('.wx-dash-trail button').first().click();

    // No tag on the selection yet.
    await second.click({ modifiers: ['Control'] });
    expect(await page.textContent('.wx-dash-bulk-note')).toBe('Nothing selected carries a tag yet.');

    await second.getByRole('button', { name: 'Edit Second post' }).click();
    await expect.poll(() => page.locator('.cm-content').innerText().catch(() => '')).toContain('Body');
    expect(errors).toEqual([]);
  });
});

