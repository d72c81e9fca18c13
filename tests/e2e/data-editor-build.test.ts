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
  crew: defineCollection({
    loader: file('src/data/crew.json'),
    schema: z.object({
      name: z.string(),
      bio: z.string().optional(),
      address: z.object({ city: z.string(), zip: z.string() }).optional(),
      links: z.array(z.object({ label: z.string(), url: z.string() })).default([]),
      meta: z.object({ status: z.enum(['draft', 'done']), score: z.number().int().optional() }).optional(),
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
// One entry a line, with an escape and a text of two lines.
const ANN = '  { "id": "ann", "name": "Ann", "bio": "line one\\nline two", "meta": { "status": "draft" } },';
const BO = '  { "id": "bo", "name": "Caf\\u00e9" }';
const CREW = `[\n${ANN}\n${BO}\n]\n`;
const crewFile = () => join(site, 'src/data/crew.json');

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
  writeFileSync(crewFile(), CREW);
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

/// "New entry" with its id typed into the question.
async function addEntryNamed(page: Page, collection: string, id: string) {
  await page.getByRole('button', { name: 'New entry' }).click();
  const ask = page.getByRole('dialog', { name: `New entry in ${collection}` });
  await ask.getByRole('textbox').click();
  await page.keyboard.type(id, { delay: 15 });
  await ask.getByRole('button', { name: 'Add' }).click();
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
    await addEntryNamed(tags, 'tags', 'svelte');
    await expect.poll(() => status(tags).textContent()).toBe('color is required.');
    expect(readFileSync(tagsFile(), 'utf8')).toBe('astro:\n  label: Astro\n  color: blue\n  lead: ann\n');
    await typeInto(tags, 'label', 'Svelte');
    await typeInto(tags, 'color', 'green');
    await saveSays(tags, 'Added svelte.');
    expect(readFileSync(tagsFile(), 'utf8')).toBe('astro:\n  label: Astro\n  color: blue\n  lead: ann\nsvelte:\n  label: Svelte\n  color: green\n');
    synced();
  });

  it('keeps line breaks, checks values inside objects and lists, and adds and edits one line alone', { timeout: 300_000 }, async () => {
    const page = await openCollection('crew');
    await page.getByRole('button', { name: /Ann/ }).click();
    const bio = page.getByLabel('bio');
    expect(await bio.evaluate((el) => el.tagName)).toBe('TEXTAREA');
    expect(await bio.inputValue()).toBe('line one\nline two');
    await bio.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(', more', { delay: 15 });

    // Values inside an object or a list of objects are checked as the site checks them.
    for (const [label, text, sentence, fixed] of [
      ['meta', '{"status": "wip"}', 'meta.status has to be one of draft, done.', '{"status": "done", "score": 2}'],
      ['address', '{"city": "Paris"}', 'address.zip is required.', '{"city": "Paris", "zip": "75001"}'],
      ['links', '[{"label": "x"}]', 'links.0.url is required.', '[{"label": "x", "url": "https://x.example"}]'],
    ]) {
      await typeInto(page, label, text);
      await saveSays(page, sentence);
      expect(await page.getByLabel(label).getAttribute('aria-invalid')).toBe('true');
      expect(readFileSync(crewFile(), 'utf8')).toBe(CREW);
      await typeInto(page, label, fixed);
    }
    await saveSays(page, 'Saved ann.');
    // Only Ann's line changed, and it stays one line.
    expect(readFileSync(crewFile(), 'utf8')).toBe(
      `[\n  { "id": "ann", "name": "Ann", "bio": "line one\\nline two, more", "meta": { "status": "done", "score": 2 }, ` +
        `"address": { "city": "Paris", "zip": "75001" }, "links": [{ "label": "x", "url": "https://x.example" }] },\n${BO}\n]\n`,
    );
    synced();

    await addEntryNamed(page, 'crew', 'cy');
    await expect.poll(() => status(page).textContent()).toBe('Added cy.');
    const lines = readFileSync(crewFile(), 'utf8').split('\n');
    expect(lines.slice(2)).toEqual([`${BO},`, '  { "id": "cy", "name": "" }', ']', '']);
    synced();
  });
});
