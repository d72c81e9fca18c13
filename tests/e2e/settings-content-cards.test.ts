// The collection cards of the Settings screen's Content tab on a copy of the blog site in
// Chromium, with a page in a folder and a data collection added: the draft word, a card field
// picked from the notes, the sections switch, the front-matter image path and kept folders.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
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

const CONFIG = `import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

const blog = defineCollection({
	loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
	schema: z.object({ title: z.string(), description: z.string(), pubDate: z.coerce.date(), draft: z.boolean().optional(), author: z.string().optional() }),
});
const authors = defineCollection({ loader: file('src/data/authors.json'), schema: z.object({ name: z.string() }) });

export const collections = { blog, authors };
`;

describe('the collection cards', () => {
  it('store draft words, card fields, the section listing and URL corrections where each belongs', async () => {
    const site = await copyFixture('blog-site');
    vaults.push(site);
    await writeFile(join(site.path, 'src/content.config.ts'), CONFIG);
    await mkdir(join(site.path, 'src/data'));
    await writeFile(join(site.path, 'src/data/authors.json'), '[{ "id": "ann", "name": "Ann" }]\n');
    await mkdir(join(site.path, 'src/content/blog/guides'));
    await writeFile(join(site.path, 'src/content/blog/guides/setup.md'), '---\ntitle: Setup\ndescription: How.\npubDate: 2024-04-01\nauthor: ann\n---\n\nSteps.\n');
    const vault = join(site.path, 'src/content');
    host = await startHost({ vault });
    const app = await appPage(browser);
    const { page } = app;
    await page.addInitScript(() => {
      if (localStorage.getItem('wexa.settings') === null) localStorage.setItem('wexa.settings', JSON.stringify({ devServerPolicy: 'manual' }));
    });
    await openHarness(page, host.url, 'settings');
    await waitForTree(app);
    await page.evaluate(() => window.wexaSettings.open('content', 'collections'));
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();

    const data = page.locator('.wx-set-row', { has: page.getByRole('switch', { name: 'Show authors on the dashboard' }) });
    await expect.poll(() => data.locator('.wx-set-help').innerText().catch(() => '')).toBe('Data  ·  src/data/authors.json');

    const card = page.locator('.wx-set-card[data-scope="Blog"]');
    await card.locator('.wx-set-card-toggle').click();
    const overrides = () =>
      page.evaluate((v) => JSON.parse(localStorage.getItem(`wexa.typeOverrides.${v}`) ?? '{}'), vault) as Promise<Record<string, Record<string, unknown>>>;
    const blogOverride = async () => Object.values(await overrides())[0] ?? {};
    const settingsFile = () => readFile(join(vault, '.wexa/config.json'), 'utf8').then(JSON.parse, () => ({}));

    // The draft written as a word.
    await card.getByRole('combobox', { name: 'A draft of Blog has' }).selectOption({ label: 'draft: draft, a word' });
    const published = card.getByRole('textbox', { name: 'Published word of Blog' });
    await published.fill('live');
    await published.press('Enter');
    await expect.poll(async () => (await blogOverride()).draftValues).toEqual({ draft: 'draft', published: 'live', missing: 'published' });

    // A card field picked from the notes' front matter, then its wrap switch.
    const add = card.getByRole('combobox', { name: 'Add a field to the cards of Blog' });
    await expect.poll(() => add.locator('option').allInnerTexts()).toContain('author');
    await add.selectOption('author');
    await expect.poll(settingsFile).toMatchObject({ cardFields: { blog: ['author'] } });
    // The file is written before the host answers; the card follows the answer.
    await expect.poll(() => card.getByRole('textbox', { name: 'Card fields of Blog' }).inputValue()).toBe('author');
    await card.getByRole('switch', { name: 'Wrap field text of Blog' }).waitFor();

    // The folder of pages listed flat.
    const sections = card.getByRole('switch', { name: 'Show folders of Blog as sections' });
    expect(await sections.isChecked()).toBe(true);
    await sections.click();
    await expect.poll(settingsFile).toMatchObject({ flatCollections: ['blog'] });

    await card.getByRole('button', { name: 'More: URLs, languages, images and new entries' }).click();
    await card.getByRole('combobox', { name: 'Frontmatter image path of Blog' }).selectOption({ label: './cover.png' });
    await card.getByRole('switch', { name: 'Keep folders in URLs of Blog' }).click();
    await expect.poll(blogOverride).toMatchObject({ imagePathStyle: 'dot', keepFoldersInUrl: true });
    expect(await card.getByRole('textbox', { name: 'New page layout of Blog' }).count()).toBe(0);
  });
});
