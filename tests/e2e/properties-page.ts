// The blog site fixture opened in the real app for the properties panel: a copy whose schema has
// an `image()` cover field, a host on it, and helpers to find rows and wait for the disk.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { startHost, type Host, type HostOptions } from './support/host';
import { appPage, type AppPage } from './app-page';
import { copyFixture, row, waitForTree, type TempVault } from './vault-page';

export type Site = AppPage & { host: Host; site: TempVault; blog: string; close: () => Promise<void> };

const SCHEMA_WITH_COVER = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';

const blog = defineCollection({
	loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
	schema: ({ image }) =>
		z.object({
			title: z.string(),
			description: z.string(),
			pubDate: z.coerce.date(),
			draft: z.boolean().optional(),
			cover: image().optional(),
		}),
});

export const collections = { blog };
`;

/// A copy of the blog site with the cover field and `files` (relative to its blog folder) added,
/// open in the app with the tree shown; `more` adds settings, another content configuration, and
/// arguments and environment to the host's start.
export async function openSite(
  browser: Browser,
  files: Record<string, string | Buffer> = {},
  more: Pick<HostOptions, 'args' | 'env'> & { settings?: Record<string, unknown>; config?: string } = {},
): Promise<Site> {
  const { settings, config: contentConfig, ...host } = more;
  const site = await copyFixture('blog-site');
  await writeFile(join(site.path, 'src/content.config.ts'), contentConfig ?? SCHEMA_WITH_COVER);
  const blog = join(site.path, 'src/content/blog');
  for (const [name, content] of Object.entries(files)) {
    await mkdir(dirname(join(blog, name)), { recursive: true });
    await writeFile(join(blog, name), content);
  }
  const config = join(dirname(site.path), 'config');
  await mkdir(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, autosaveMs: 300, devServerPolicy: 'manual', ...settings } }));
  const started = await startHost({ vault: site.path, configDir: config, ...host });
  const app = await appPage(browser);
  await app.page.goto(started.url);
  await waitForTree(app);
  return {
    ...app,
    host: started,
    site,
    blog,
    close: async () => {
      await app.page.close();
      await started.stop();
      await site.remove();
    },
  };
}

/// Opens a note of the blog folder from the tree and waits for its panel.
export async function openNote(page: Page, path: string) {
  await row(page, path).click();
  await page.locator('.cm-content').waitFor();
  await page.waitForFunction((p) => document.querySelector('.wx-tab.is-active')?.textContent !== undefined && p !== '', path);
}

export const field = (page: Page, key: string) => page.locator(`.wx-fm-field[data-field-key="${key}"]`);
export const rowKeys = (page: Page) => page.$$eval('.wx-fm-field', (els) => els.map((e) => (e as HTMLElement).dataset.fieldKey));
export const focusedKey = (page: Page) =>
  page.evaluate(() => (document.activeElement?.closest('.wx-fm-field') as HTMLElement | null)?.dataset.fieldKey ?? null);

/// Waits until the file holds text matching `want`.
export async function diskHas(path: string, want: RegExp) {
  await expect.poll(() => readFile(path, 'utf8'), { timeout: 15_000 }).toMatch(want);
}
