// The new-entry dialog in the full app over the real core, on a copy of the blog site whose blog
// collection has order and category fields and beside it an en/fr docs collection: the path and
// address before anything is written, then the file, its tab, its tree row and the order of the
// entries around it on disk.
import { afterEach, describe, expect, it } from 'vitest';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { openVault, type OpenVault } from './entry-ops-page';
import { row } from './vault-page';

let browser: Browser;
let current: OpenVault | undefined;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await current?.close();
  current = undefined;
});

const CONFIG = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';

const blog = defineCollection({
	loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
	schema: z.object({
		title: z.string(),
		description: z.string(),
		pubDate: z.coerce.date(),
		draft: z.boolean().optional(),
		order: z.number().optional(),
		category: z.string().optional(),
	}),
});

const docs = defineCollection({
	loader: glob({ base: './src/content/docs', pattern: '**/*.md' }),
	schema: z.object({ title: z.string() }),
});

export const collections = { blog, docs };
`;

const post = (title: string, order: number) => `---\ntitle: ${title}\ndescription: d\npubDate: 2024-03-01\norder: ${order}\n---\n\nText.\n`;

const openSite = async () => {
  current = await openVault(browser, {
    'src/content.config.ts': CONFIG,
    'src/content/blog/one.md': post('One', 1),
    'src/content/blog/two.md': post('Two', 2),
    'src/content/blog/three.md': post('Three', 3),
    'src/content/docs/en/start.md': '---\ntitle: Start\n---\n',
    'src/content/docs/fr/start.md': '---\ntitle: Début\n---\n',
  }, { fixture: 'blog-site' });
  return current;
};

describe('new entries', () => {
  it('shows the path and address, writes the entry in its order and opens it', async () => {
    const { page, errors } = await openSite();
    const dialog = page.locator('[role="dialog"][aria-label="New entry"]');
    const radio = (name: RegExp) => dialog.locator('[role="radio"]').filter({ hasText: name });
    await page.keyboard.press('Control+n');
    await dialog.waitFor();
    // The collections are learned while the vault loads; the dialog offers both once they are.
    await radio(/^docs$/i).waitFor();
    await radio(/^docs$/i).click();
    const locale = dialog.locator('label', { hasText: 'Locale' }).locator('select');
    expect(await locale.locator('option').allTextContents()).toEqual(['en', 'fr']);
    await dialog.locator('input[placeholder="Title"]').fill('Getting going');
    await expect.poll(() => dialog.locator('[data-testid="planned-path"]').textContent()).toMatch(/docs\/en\/getting-going\.md$/);

    await radio(/^blog$/i).click();
    expect(await dialog.locator('input[placeholder="Append"]').inputValue()).toBe('');
    await dialog.locator('input[placeholder="Title"]').fill('Hello World');
    await dialog.locator('input[placeholder="Append"]').fill('2');
    await expect.poll(() => dialog.locator('[data-testid="planned-path"]').textContent()).toMatch(/blog\/hello-world\.md$/);
    expect(await dialog.locator('[title="The address this page will have on your site"]').textContent()).toMatch(/hello-world\/$/);
    await expect.poll(() => readFile(join(current!.V, 'src/content/blog/hello-world.md'), 'utf8').catch(() => null)).toBeNull();

    await dialog.locator('button', { hasText: /^Create$/ }).click();
    await dialog.waitFor({ state: 'detached' });
    const created = join(current!.V, 'src/content/blog/hello-world.md');
    const text = await readFile(created, 'utf8');
    expect(text).toMatch(/^---\ntitle: "Hello World"\n/);
    expect(text).toMatch(/\norder: 2\n/);
    const orderOf = async (name: string) => /\norder: (\d+)\n/.exec(await readFile(join(current!.V, 'src/content/blog', name), 'utf8'))?.[1];
    expect([await orderOf('one.md'), await orderOf('two.md'), await orderOf('three.md')]).toEqual(['1', '3', '4']);
    await expect.poll(() => page.locator('.wx-tab.is-active .wx-tab-label').textContent()).toBe('Hello World');
    await row(page, created).waitFor();
    expect(errors).toEqual([]);
  });
});
