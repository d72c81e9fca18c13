// What the data-collection editor writes passes the site's own schema: a JSON data collection
// with required text, boolean and number keys, edited and added to in Chromium against the real
// core, is checked with the site's real `astro sync` after each write.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type Browser } from './support/browser';
import { repoRoot, startHost, tempDir, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';

let browser: Browser;
let host: Host | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host]);

const fixture = join(repoRoot, 'tests/fixtures/dev-blog');
const env = { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' };
let dir: Awaited<ReturnType<typeof tempDir>>;
let site: string;
const astro = (...args: string[]) => spawnSync(join(site, 'node_modules/.bin/astro'), args, { cwd: site, env, encoding: 'utf8', timeout: 120_000 });
const peopleFile = () => join(site, 'src/data/people.json');

const CONFIG = `import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

export const collections = {
  blog: defineCollection({
    loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
    schema: z.object({ title: z.string() }).passthrough(),
  }),
  people: defineCollection({
    loader: file('src/data/people.json'),
    schema: z.object({ name: z.string(), bio: z.string(), active: z.boolean(), posts: z.number() }),
  }),
};
`;

beforeAll(async () => {
  expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/setup.sh for the dev-blog fixture').toBe(true);
  dir = await tempDir('wexa-data-build-');
  site = join(dir.path, 'dev-blog');
  mkdirSync(site);
  for (const name of readdirSync(fixture)) execFileSync('cp', name === 'node_modules' ? ['-al', join(fixture, name), site] : ['-a', join(fixture, name), site]);
  writeFileSync(join(site, 'src/content.config.ts'), CONFIG);
  mkdirSync(join(site, 'src/data'));
  writeFileSync(peopleFile(), '[\n  { "id": "grace", "name": "Grace", "bio": "Compilers.", "posts": 2, "active": true }\n]\n');
  // The generated schemas tell the form which keys are required.
  const synced = astro('sync');
  expect(synced.status, synced.stderr).toBe(0);
});
afterAll(async () => dir?.remove());

const status = (page: Page) => page.locator('.wx-data-status');

describe('data entries against the site schema', () => {
  it('adds and saves entries that astro sync accepts', { timeout: 300_000 }, async () => {
    // An entry that lacks its required box, as a hand edit leaves it (the schema stays generated).
    writeFileSync(peopleFile(), '[\n  { "id": "grace", "name": "Grace", "bio": "Compilers.", "posts": 2 }\n]\n');
    host = await startHost({ vault: site });
    const page = await browser.newPage();
    await openHarness(page, host.url, 'data-editor');
    await page.evaluate(
      (root) => (window as unknown as { wexaData: { open(r: string, n: string): Promise<void> } }).wexaData.open(root, 'people'),
      join(site, 'src/content'),
    );
    await page.getByRole('button', { name: /Grace/ }).click();

    // The box never touched is written as false.
    await page.getByLabel('bio').fill('Compilers and ships.');
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => status(page).textContent()).toBe('Saved grace.');
    expect(JSON.parse(readFileSync(peopleFile(), 'utf8'))[0]).toMatchObject({ active: false });
    const afterSave = astro('sync');
    expect(afterSave.status, afterSave.stdout + afterSave.stderr).toBe(0);

    // A new entry whose required number has no value stays open, marked, and unwritten.
    const before = readFileSync(peopleFile(), 'utf8');
    await page.getByRole('button', { name: 'New entry' }).click();
    const ask = page.getByRole('dialog', { name: 'New entry in people' });
    await ask.getByRole('textbox').fill('hedy');
    await ask.getByRole('button', { name: 'Add' }).click();
    await expect.poll(() => status(page).textContent()).toBe('posts is required.');
    expect(await page.locator('.wx-data-heading').textContent()).toContain('hedy');
    expect(await page.getByLabel('posts').getAttribute('aria-invalid')).toBe('true');
    expect(readFileSync(peopleFile(), 'utf8')).toBe(before);

    await page.getByLabel('name').fill('Hedy');
    await page.getByLabel('posts').fill('4');
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => status(page).textContent()).toBe('Added hedy.');
    expect(JSON.parse(readFileSync(peopleFile(), 'utf8'))[1]).toEqual({ id: 'hedy', name: 'Hedy', bio: '', active: false, posts: 4 });
    const afterAdd = astro('sync');
    expect(afterAdd.status, afterAdd.stdout + afterAdd.stderr).toBe(0);
  });
});
