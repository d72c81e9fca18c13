// What the data-collection editor writes passes the site's own schema: JSON and YAML data
// collections with required text, boolean, number, enum and reference keys, edited and added to
// in Chromium against the real core, are checked with the site's real `astro sync` after each
// write.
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
const authorsFile = () => join(site, 'src/data/authors.json');
const tagsFile = () => join(site, 'src/data/tags.yaml');

const CONFIG = `import { defineCollection, reference, z } from 'astro:content';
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
  authors: defineCollection({
    loader: file('src/data/authors.json'),
    schema: z.object({
      name: z.string(),
      role: z.enum(['editor', 'writer', 'guest']),
      posts: z.number().int().min(0),
      featured: z.boolean().default(true),
    }),
  }),
  tags: defineCollection({
    loader: file('src/data/tags.yaml'),
    schema: z.object({ label: z.string(), color: z.enum(['red', 'green', 'blue']), lead: reference('authors').optional() }),
  }),
};
`;
const AUTHORS = '[\n  { "id": "ann", "name": "Ann", "role": "writer", "posts": 3 }\n]\n';
const TAGS = 'astro:\n  label: Astro\n  color: blue\n';

beforeAll(async () => {
  expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/setup.sh for the dev-blog fixture').toBe(true);
  dir = await tempDir('wexa-data-build-');
  site = join(dir.path, 'dev-blog');
  mkdirSync(site);
  for (const name of readdirSync(fixture)) execFileSync('cp', name === 'node_modules' ? ['-al', join(fixture, name), site] : ['-a', join(fixture, name), site]);
  writeFileSync(join(site, 'src/content.config.ts'), CONFIG);
  mkdirSync(join(site, 'src/data'));
  writeFileSync(peopleFile(), '[\n  { "id": "grace", "name": "Grace", "bio": "Compilers.", "posts": 2, "active": true }\n]\n');
  writeFileSync(authorsFile(), AUTHORS);
  writeFileSync(tagsFile(), TAGS);
  // The generated schemas tell the form which keys are required.
  const synced = astro('sync');
  expect(synced.status, synced.stderr).toBe(0);
});
afterAll(async () => dir?.remove());

const status = (page: Page) => page.locator('.wx-data-status');

async function openCollection(name: string, shown?: Page): Promise<Page> {
  let page = shown;
  if (!page) {
    host = await startHost({ vault: site });
    page = await browser.newPage();
    await openHarness(page, host.url, 'data-editor');
  }
  await page.evaluate(
    ([root, n]) => (window as unknown as { wexaData: { open(r: string, n: string): Promise<void> } }).wexaData.open(root, n),
    [join(site, 'src/content'), name],
  );
  return page;
}

/// Replaces a field's text as a person does: select it all, then type one key at a time.
async function typeInto(page: Page, label: string, text: string) {
  const field = page.getByLabel(label);
  await field.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text, { delay: 15 });
}

async function saveSays(page: Page, sentence: string) {
  await page.getByRole('button', { name: 'Save' }).click();
  await expect.poll(() => status(page).textContent()).toBe(sentence);
}

function synced() {
  const run = astro('sync');
  expect(run.status, run.stdout + run.stderr).toBe(0);
}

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

  it('refuses values outside the schema and adds no empty choice, so astro sync passes', { timeout: 300_000 }, async () => {
    const page = await openCollection('authors');
    await page.getByRole('button', { name: /Ann/ }).click();
    // A key the entry lacks shows the schema's default.
    expect(await page.getByLabel('featured').isChecked()).toBe(true);
    for (const [label, text, sentence] of [
      ['role', 'wizard', 'role has to be one of editor, writer, guest.'],
      ['posts', '-1', 'posts has to be at least 0.'],
      ['posts', '1.5', 'posts has to be a whole number.'],
    ]) {
      await typeInto(page, label, text);
      await saveSays(page, sentence);
      expect(await page.getByLabel(label).getAttribute('aria-invalid')).toBe('true');
      expect(readFileSync(authorsFile(), 'utf8')).toBe(AUTHORS);
      await typeInto(page, label, label === 'role' ? 'editor' : '4');
    }
    await page.getByLabel('featured').uncheck();
    await saveSays(page, 'Saved ann.');
    expect(JSON.parse(readFileSync(authorsFile(), 'utf8'))).toEqual([{ id: 'ann', name: 'Ann', role: 'editor', posts: 4, featured: false }]);
    synced();

    const tags = await openCollection('tags', page);
    await tags.getByRole('button', { name: /Astro/ }).click();
    await typeInto(tags, 'lead', 'nobody');
    await saveSays(tags, 'No entry in authors has the id "nobody".');
    expect(readFileSync(tagsFile(), 'utf8')).toBe(TAGS);
    await typeInto(tags, 'lead', 'ann');
    await saveSays(tags, 'Saved astro.');
    synced();

    // The new entry's choice has no value yet: nothing is written until it has one.
    await tags.getByRole('button', { name: 'New entry' }).click();
    const ask = tags.getByRole('dialog', { name: 'New entry in tags' });
    await ask.getByRole('textbox').click();
    await tags.keyboard.type('svelte', { delay: 15 });
    await ask.getByRole('button', { name: 'Add' }).click();
    await expect.poll(() => status(tags).textContent()).toBe('color is required.');
    expect(readFileSync(tagsFile(), 'utf8')).toBe('astro:\n  label: Astro\n  color: blue\n  lead: ann\n');
    await typeInto(tags, 'label', 'Svelte');
    await typeInto(tags, 'color', 'green');
    await saveSays(tags, 'Added svelte.');
    expect(readFileSync(tagsFile(), 'utf8')).toBe('astro:\n  label: Astro\n  color: blue\n  lead: ann\nsvelte:\n  label: Svelte\n  color: green\n');
    synced();
  });
});
