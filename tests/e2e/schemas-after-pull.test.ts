// The field types after a pull that changes the content configuration, in Chromium over the real
// core, git and Astro: a clone of the dev blog synced with the old configuration pulls a new one
// (a required author, a new role, a removed collection) pushed from a second clone. The stale
// generated schemas give way to the configuration's own reading, the posts that lack the author
// are marked, a new post gets it, and "Update field types" goes away once astro sync has run,
// even though that sync fails on the old posts; the site's own sync is the judge.

import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { repoRoot, startHost, tempDir, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage } from './app-page';

let browser: Browser;
let host: Host | undefined;
let dir: Awaited<ReturnType<typeof tempDir>> | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, dir]);

const fixture = join(repoRoot, 'tests/fixtures/dev-blog');
const env = { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' };
const git = (cwd: string, ...args: string[]) => execFileSync('git', args, { cwd, encoding: 'utf8' }).trim();
const astroSync = (site: string) => spawnSync(join(site, 'node_modules/.bin/astro'), ['sync'], { cwd: site, env, encoding: 'utf8', timeout: 120_000 });

const config = (blogFields: string, roles: string, tags: boolean) => `import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

export const collections = {
  blog: defineCollection({
    loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
    schema: z.object({
      title: z.string(),${blogFields}
      pubDate: z.coerce.date(),
      tags: z.array(z.string()).default([]),
    }),
  }),
  authors: defineCollection({
    loader: file('src/data/authors.json'),
    schema: z.object({ name: z.string(), role: z.enum([${roles}]) }),
  }),${tags ? "\n  tags: defineCollection({ loader: file('src/data/tags.json'), schema: z.object({ label: z.string() }) })," : ''}
};
`;
const BEFORE = config('', "'editor', 'writer'", true);
const AFTER = config('\n      author: z.string(),', "'editor', 'writer', 'admin'", false);

/// A bare remote holding the dev blog, this computer's clone synced with the old configuration
/// (the vault, with the fixture's packages), and a second clone that pushes the new one.
function sites(at: string) {
  const remote = join(at, 'remote.git');
  const seed = join(at, 'seed');
  const mine = join(at, 'mine');
  const other = join(at, 'other');
  git(at, 'init', '-q', '--bare', '-b', 'main', remote);
  mkdirSync(seed);
  for (const name of readdirSync(fixture)) if (name !== 'node_modules') execFileSync('cp', ['-a', join(fixture, name), seed]);
  writeFileSync(join(seed, '.gitignore'), 'node_modules/\n.astro/\ndist/\n');
  writeFileSync(join(seed, 'src/content.config.ts'), BEFORE);
  mkdirSync(join(seed, 'src/data'));
  writeFileSync(join(seed, 'src/data/authors.json'), '[\n  { "id": "ann", "name": "Ann", "role": "writer" }\n]\n');
  writeFileSync(join(seed, 'src/data/tags.json'), '[\n  { "id": "astro", "label": "Astro" }\n]\n');
  git(at, 'init', '-q', '-b', 'main', seed);
  git(seed, 'add', '-A');
  git(seed, '-c', 'user.name=Seed', '-c', 'user.email=seed@example.org', 'commit', '-qm', 'Start');
  git(seed, 'remote', 'add', 'origin', remote);
  git(seed, 'push', '-q', 'origin', 'main');
  for (const clone of [mine, other]) {
    git(at, 'clone', '-q', remote, clone);
    git(clone, 'config', 'user.name', 'Writer');
    git(clone, 'config', 'user.email', 'writer@example.org');
  }
  execFileSync('cp', ['-al', join(fixture, 'node_modules'), mine]);
  const synced = astroSync(mine);
  expect(synced.status, synced.stdout + synced.stderr).toBe(0);
  expect(readdirSync(join(mine, '.astro/collections')).sort()).toEqual(['authors.schema.json', 'blog.schema.json', 'tags.schema.json']);
  return { mine, other };
}

async function openApp(vault: string, configDir: string): Promise<Page> {
  mkdirSync(configDir, { recursive: true });
  writeFileSync(join(configDir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }));
  host = await startHost({ vault, configDir });
  const { page } = await appPage(browser);
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
  return page;
}

const card = (page: Page, title: string) => page.locator('.wx-dash-card', { has: page.locator('.wx-dash-title', { hasText: title }) });
const issueOf = (page: Page, title: string) => card(page, title).locator('.wx-dash-issue').getAttribute('title');
const home = (page: Page) => page.getByRole('tab', { name: 'Home' }).click();
const notices = (page: Page) => page.locator('.notice-text').allTextContents();

describe('field types after a pull that changes the content configuration', () => {
  it('learns the new configuration, marks the posts without the new field and writes it into new ones', { timeout: 300_000 }, async () => {
    dir = await tempDir('wexa-e2e-schemas-pull-');
    expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/fetch-fixtures.sh for the dev-blog fixture').toBe(true);
    const { mine, other } = sites(dir.path);
    const page = await openApp(mine, join(dir.path, 'config'));
    await home(page);
    await card(page, 'First post').waitFor();
    await expect.poll(() => page.locator('.wx-dash-sync').count()).toBe(0);

    git(other, 'rm', '-q', 'src/data/tags.json');
    writeFileSync(join(other, 'src/content.config.ts'), AFTER);
    git(other, 'commit', '-qam', 'Posts have authors');
    git(other, 'push', '-q', 'origin', 'main');

    const dialog = page.getByRole('dialog', { name: 'Publish' });
    await page.keyboard.press('Control+Shift+S');
    await dialog.getByRole('button', { name: 'Pull 1 commit' }).click();
    await dialog.getByText('Pulled 1 commit from origin/main.').waitFor();
    await dialog.getByRole('button', { name: 'Close' }).click();
    expect(readFileSync(join(mine, 'src/content.config.ts'), 'utf8')).toBe(AFTER);

    // The generated schemas still say the old fields; the configuration is read instead.
    await home(page);
    await expect.poll(() => issueOf(page, 'First post')).toBe('author is required, and this page does not have it.');
    await page.locator('.wx-dash-sync', { hasText: 'Update field types' }).waitFor();

    // The data editor offers the new role and saves it.
    await page.locator('.wx-dash-tab', { hasText: /^Authors$/ }).click();
    await page.getByRole('button', { name: /Ann/ }).click();
    const role = page.getByLabel('role');
    await expect.poll(() => role.evaluate((el) => [...((el as HTMLInputElement).list?.options ?? [])].map((o) => o.value))).toEqual(['editor', 'writer', 'admin']);
    await role.click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('admin', { delay: 15 });
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => page.locator('.wx-data-status').textContent()).toBe('Saved ann.');
    expect(readFileSync(join(mine, 'src/data/authors.json'), 'utf8')).toBe('[\n  { "id": "ann", "name": "Ann", "role": "admin" }\n]\n');
    await page.locator('.wx-dash-tab', { hasText: /^Blog$/ }).click();

    // A new post gets the author the build now needs.
    const entry = page.locator('[role="dialog"][aria-label="New entry"]');
    await page.locator('.wx-dash-new').click();
    await entry.locator('input[placeholder="Title"]').waitFor();
    await entry.locator('input[placeholder="Title"]').click();
    await page.keyboard.type('By Ann', { delay: 15 });
    await entry.locator('button', { hasText: /^Create$/ }).click();
    await entry.waitFor({ state: 'detached' });
    const created = join(mine, 'src/content/blog/by-ann.md');
    await expect.poll(() => existsSync(created)).toBe(true);
    expect(readFileSync(created, 'utf8')).toMatch(/\nauthor: ""\n/);

    // The sync stops at the old post, having written the new schemas: the button goes, with the
    // removed collection's schema still left behind, and the old post stays marked.
    await home(page);
    await page.locator('.wx-dash-sync', { hasText: 'Update field types' }).click();
    await expect.poll(() => notices(page), { timeout: 120_000 }).toEqual(expect.arrayContaining([expect.stringMatching(/^astro sync failed: ./)]));
    await expect.poll(() => page.locator('.wx-dash-sync').count()).toBe(0);
    expect(existsSync(join(mine, '.astro/collections/tags.schema.json'))).toBe(true);
    await expect.poll(() => issueOf(page, 'First post')).toBe('author is required, and this page does not have it.');
    expect(await card(page, 'By Ann').locator('.wx-dash-issue').count()).toBe(0);

    // With the old post given its author, the site's own sync accepts every entry.
    const first = join(mine, 'src/content/blog/first-post.md');
    writeFileSync(first, readFileSync(first, 'utf8').replace('title: First post\n', 'title: First post\nauthor: Ann\n'));
    const judged = astroSync(mine);
    expect(judged.status, judged.stdout + judged.stderr).toBe(0);
  });
});
