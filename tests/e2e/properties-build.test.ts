// What the properties panel writes passes the site's own schema: dates typed into a picker one
// key at a time, and optional fields cleared or added empty, in a copy of the dev blog whose
// `astro sync` checks the note after each step.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { repoRoot, startHost, tempDir, type Host } from './support/host';
import { browserPerFile } from './support/suites';
import { diskHas, field, openNote, rowKeys } from './properties-page';
import { loadEnded } from './app-page';

let browser: Browser;
browserPerFile((b) => (browser = b));

const fixture = join(repoRoot, 'tests/fixtures/dev-blog');
const env = { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' };
let dir: Awaited<ReturnType<typeof tempDir>>;
let site: string;
let host: Host | null = null;
let page: Page | null = null;
const astro = (...args: string[]) => spawnSync(join(site, 'node_modules/.bin/astro'), args, { cwd: site, env, encoding: 'utf8', timeout: 120_000 });
const blog = () => join(site, 'src/content/blog');
const post = () => join(blog(), 'first-post.md');

const CONFIG = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';

const blog = defineCollection({
  loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
  schema: ({ image }) =>
    z.object({
      title: z.string(),
      description: z.string(),
      pubDate: z.coerce.date(),
      updatedDate: z.coerce.date().optional(),
      heroImage: image().optional(),
      template: z.enum(['doc', 'splash']).default('doc'),
    }),
});

export const collections = { blog };
`;
const POST = '---\ntitle: First post\ndescription: The one note.\npubDate: 2022-07-15\nheroImage: ./hero.png\n---\n\nThe first words.\n';
// A one-pixel PNG, enough for the image field's check.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

function expectSyncPasses(step: string) {
  const synced = astro('sync');
  expect(synced.status, `${step}: ${synced.stdout}${synced.stderr}`).toBe(0);
}

beforeAll(async () => {
  expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/setup.sh for the dev-blog fixture').toBe(true);
  dir = await tempDir('wexa-props-build-');
  site = join(dir.path, 'dev-blog');
  mkdirSync(site);
  for (const name of readdirSync(fixture)) execFileSync('cp', name === 'node_modules' ? ['-al', join(fixture, name), site] : ['-a', join(fixture, name), site]);
  await writeFile(join(site, 'src/content.config.ts'), CONFIG);
}, 120_000);
afterAll(async () => dir?.remove());
afterEach(async () => {
  await page?.close();
  await host?.stop();
  page = null;
  host = null;
});

// The note as the step starts, the schema as astro sync writes it, and the app open on the site.
async function openPost(text = POST, userAgent?: string): Promise<Page> {
  await writeFile(post(), text);
  await writeFile(join(blog(), 'hero.png'), PNG);
  expectSyncPasses('the fixture');
  const config = join(dir.path, 'config');
  mkdirSync(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, autosaveMs: 300, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: site, configDir: config });
  page = await browser.newPage();
  if (userAgent) await page.addInitScript((ua) => Object.defineProperty(navigator, 'userAgent', { get: () => ua }), userAgent);
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
  await loadEnded(page);
  await openNote(page, post());
  await field(page, 'title').waitFor();
  return page;
}

/// Waits out the autosave and then reads the note.
async function settledText(page: Page): Promise<string> {
  await page.waitForFunction(() => !document.querySelector('.wx-tab.is-active.is-dirty'));
  await new Promise((r) => setTimeout(r, 600));
  return readFile(post(), 'utf8');
}

describe('dates typed into a picker', () => {
  it('writes a year typed digit by digit only once it is whole and the field is left', async () => {
    const page = await openPost();
    const picker = field(page, 'pubDate').locator('input[type="date"]');
    // The month part, then two steps right to the year.
    const box = (await picker.boundingBox())!;
    await page.mouse.click(box.x + 12, box.y + box.height / 2);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    for (const digit of '2023') {
      await page.keyboard.press(digit);
      await new Promise((r) => setTimeout(r, 400));
      expect(await readFile(post(), 'utf8'), `after ${digit}`).toContain('\npubDate: 2022-07-15\n');
      expect(await picker.count(), `after ${digit}`).toBe(1);
    }
    // Leaving the field writes the date.
    await page.click('.cm-line >> text=The first words.');
    await diskHas(post(), /^pubDate: 2023-07-15$/m);
    expect(await picker.inputValue()).toBe('2023-07-15');
    expectSyncPasses('the typed year');

    // A new date field, typed as a person does, month, day and year.
    await page.locator('.wx-fm-add').click();
    await page.keyboard.type('updatedDate', { delay: 30 });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    const updated = field(page, 'updatedDate').locator('input[type="date"]');
    await updated.waitFor();
    await expect.poll(() => page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type)).toBe('date');
    await page.keyboard.type('08012024', { delay: 80 });
    await page.keyboard.press('Enter');
    await diskHas(post(), /^updatedDate: 2024-08-01$/m);
    expect(await readFile(post(), 'utf8')).not.toMatch(/\b000\d-/);
    expectSyncPasses('the new date');
  });
});

// What the desktop window's engine calls itself: its own date input misreads typed digits there.
const WEBKIT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';

describe('dates typed into the text form of an engine whose date input misreads them', () => {
  it('writes month, day and year as typed, Tab goes from part to part, and Escape restores', async () => {
    const page = await openPost(POST, WEBKIT);
    const form = field(page, 'pubDate').locator('input.wx-fm-date-text');
    expect(await form.inputValue()).toBe('07/15/2022');
    const box = (await form.boundingBox())!;
    // The month part, then the date typed a key at a time: the field shows each key as typed
    // and moves on to the day and the year by itself; nothing is written while typing.
    await page.mouse.click(box.x + 8, box.y + box.height / 2);
    const seen: string[] = [];
    for (const key of '07192024') {
      await page.keyboard.press(key);
      seen.push(await form.inputValue());
    }
    expect(seen).toEqual(['00/15/2022', '07/15/2022', '07/01/2022', '07/19/2022', '07/19/2', '07/19/20', '07/19/202', '07/19/2024']);
    await page.screenshot({ path: '/tmp/wexa-e2e-date-text.png' });
    expect(await readFile(post(), 'utf8')).toContain('\npubDate: 2022-07-15\n');
    await page.click('.cm-line >> text=The first words.');
    await diskHas(post(), /^pubDate: 2024-07-19$/m);
    expectSyncPasses('the typed date');

    // Tab to the year, a year typed, Tab out.
    await page.mouse.click(box.x + 8, box.y + box.height / 2);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    for (const key of '2025') await page.keyboard.press(key);
    await page.keyboard.press('Tab');
    await diskHas(post(), /^pubDate: 2025-07-19$/m);

    // Escape drops what was typed: the field shows the row's date again and nothing is written.
    await page.mouse.click(box.x + 8, box.y + box.height / 2);
    for (const key of '1231') await page.keyboard.press(key);
    expect(await form.inputValue()).toBe('12/31/2025');
    await page.keyboard.press('Escape');
    expect(await form.inputValue()).toBe('07/19/2025');
    await page.click('.cm-line >> text=The first words.');
    await new Promise((r) => setTimeout(r, 600));
    expect(await settledText(page)).toContain('\npubDate: 2025-07-19\n');
    expectSyncPasses('the date after Escape');
  });
});

describe('adding a field', () => {
  it('Enter takes the one key suggested for the typed letters', async () => {
    const page = await openPost();
    await page.locator('.wx-fm-add').click();
    await page.keyboard.type('upd', { delay: 30 });
    await expect.poll(() => page.locator('.wx-fm-suggest [role="option"]').allTextContents()).toEqual([' updatedDate']);
    await page.keyboard.press('Enter');
    await field(page, 'updatedDate').waitFor();
    await expect.poll(() => page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type)).toBe('date');
    await page.keyboard.type('08012024', { delay: 80 });
    await page.keyboard.press('Enter');
    await diskHas(post(), /^updatedDate: 2024-08-01$/m);
    expect(await readFile(post(), 'utf8')).not.toMatch(/^upd:/m);
    expectSyncPasses('the suggested key');
  });
});

describe('clearing fields', () => {
  it('removes the line of a cleared or newly added optional field, and marks a required one', async () => {
    const page = await openPost();
    const hero = field(page, 'heroImage').locator('textarea');
    await hero.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await diskHas(post(), /^---\ntitle: First post\ndescription: The one note\.\npubDate: 2022-07-15\n---\n/);
    expectSyncPasses('heroImage cleared');

    // An optional date added and left without a value writes nothing.
    await page.locator('.wx-fm-add').click();
    await page.keyboard.type('updatedDate', { delay: 30 });
    await page.keyboard.press('Enter');
    await field(page, 'updatedDate').waitFor();
    await page.click('.cm-line >> text=The first words.');
    await expect.poll(() => rowKeys(page)).toEqual(['title', 'description', 'pubDate']);
    expect(await settledText(page)).not.toContain('updatedDate');
    expectSyncPasses('updatedDate added empty');

    // A required field keeps its line, marked, with the schema's sentence.
    const description = field(page, 'description').locator('textarea');
    await description.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await diskHas(post(), /^description:$/m);
    await expect.poll(() => field(page, 'description').getAttribute('class')).toContain('is-missing-required');
    expect(await field(page, 'description').getAttribute('title')).toContain('Required by the collection schema.');
  });

  it('marks a value outside the schema enum with the allowed values', async () => {
    const page = await openPost(POST.replace('heroImage: ./hero.png\n', 'template: splash\n'));
    await writeFile(post(), POST.replace('heroImage: ./hero.png\n', 'template: fancy\n'));
    await expect.poll(() => field(page, 'template').getAttribute('class')).toContain('is-invalid');
    const title = await field(page, 'template').getAttribute('title');
    expect(title).toContain('Allowed: doc, splash');
    expect(title).toContain('template is "fancy", which is not one of the values the schema allows: doc, splash.');
  });

  it('marks a value typed outside the schema enum with the allowed values, and writes it as typed', async () => {
    const page = await openPost(POST.replace('heroImage: ./hero.png\n', 'template: splash\n'));
    const input = field(page, 'template').locator('textarea');
    await input.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('fancy', { delay: 30 });
    await page.keyboard.press('Enter');
    await diskHas(post(), /^template: fancy$/m);
    // The site's own check refuses it, as the row says.
    const synced = astro('sync');
    expect(synced.status).not.toBe(0);
    expect(`${synced.stdout}${synced.stderr}`).toMatch(/template/);
    await expect.poll(() => field(page, 'template').getAttribute('class')).toContain('is-invalid');
    const title = await field(page, 'template').getAttribute('title');
    expect(title).toContain('Allowed: doc, splash');
    expect(title).toContain('template is "fancy", which is not one of the values the schema allows: doc, splash.');
  });
});
