// Renames, moves and copies in the full app over the real core: unsaved edits and links follow a
// renamed note, a moved note's own relative links are re-based, a moved or renamed folder takes
// its open tabs and the links to its notes along, the properties slug row renames the file, a
// copy opens, and two spellings of one name stay two notes.
import { afterEach, describe, expect, it } from 'vitest';
import { readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { answerPrompt, clickRow, confirmWith, openVault, pickFolderRow, rowAction, runCommand, statusText, tabPaths, type OpenVault } from './entry-ops-page';
import { openNote, openSite, type Site } from './properties-page';

let browser: Browser;
let current: OpenVault | Site | undefined;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await current?.close();
  current = undefined;
});

const TWO_COLLECTIONS = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';

const blog = defineCollection({
	loader: glob({ base: './src/content/blog', pattern: '**/*.{md,mdx}' }),
	schema: z.object({ title: z.string(), description: z.string(), pubDate: z.coerce.date() }),
});
const notes = defineCollection({
	loader: glob({ base: './src/content/notes', pattern: '**/*.md' }),
	schema: z.object({ title: z.string() }),
});

export const collections = { blog, notes };
`;

const exists = (p: string) =>
  stat(p).then(
    () => true,
    () => false,
  );

async function open(files: Record<string, string>) {
  // A long autosave delay keeps an edit unsaved until the operation saves it.
  const v = await openVault(browser, files, { settings: { autosaveMs: 5000 } });
  current = v;
  return v;
}

async function typeInEditor(page: OpenVault['page'], text: string) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

describe('renaming', () => {
  it('a linked note keeps its unsaved edit under the new slug, and the link follows on disk', async () => {
    const { page, V } = await open({ 'notes/idea.md': '# Idea\n', 'notes/linker.md': 'See [the idea](idea.md).\n' });
    await clickRow(page, V, `${V}/notes/idea.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/notes/idea.md"]`).waitFor();
    await typeInEditor(page, 'more');
    await page.keyboard.press('F2');
    await answerPrompt(page, 'big-idea');
    await page.locator(`.wx-tab.is-active[data-path="${V}/notes/big-idea.md"]`).waitFor();
    expect(await readFile(`${V}/notes/big-idea.md`, 'utf8')).toBe('# Idea\nmore');
    expect(await exists(`${V}/notes/idea.md`)).toBe(false);
    // The tab follows the rename before the links are rewritten: the rewrite is waited for.
    await expect.poll(() => readFile(`${V}/notes/linker.md`, 'utf8')).toBe('See [the idea](big-idea.md).\n');
    await expect.poll(() => statusText(page)).toBe('Updated links in 1 file. This site keeps no redirects, so the old address will stop working.');
  });

  it('README.md and readme.md: renaming one leaves the other tab and file alone', async () => {
    const { page, V } = await open({ 'README.md': '# Upper\n', 'readme.md': '# Lower\n' });
    await clickRow(page, V, `${V}/README.md`);
    await clickRow(page, V, `${V}/readme.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/readme.md"]`).waitFor();
    await runCommand(page, 'Rename entry');
    await answerPrompt(page, 'lower');
    await page.locator(`.wx-tab.is-active[data-path="${V}/lower.md"]`).waitFor();
    expect(await tabPaths(page)).toEqual([`${V}/README.md`, `${V}/lower.md`]);
    expect(await readFile(`${V}/README.md`, 'utf8')).toBe('# Upper\n');
    expect(await readFile(`${V}/lower.md`, 'utf8')).toBe('# Lower\n');
  });

  it('a new slug in the properties slug row renames the file', async () => {
    const s = await openSite(browser, { 'plain-post.md': '---\ntitle: Plain post\ndescription: d\npubDate: 2024-03-02\n---\nText\n' });
    current = s;
    const path = join(s.blog, 'plain-post.md');
    await openNote(s.page, path);
    const input = s.page.locator('.mod-slug input');
    await expect.poll(() => input.inputValue()).toBe('plain-post');
    await input.fill('renamed-post');
    await input.press('Enter');
    await expect.poll(() => exists(join(s.blog, 'renamed-post.md'))).toBe(true);
    expect(await exists(path)).toBe(false);
    await s.page.locator(`.wx-tab.is-active[data-path="${join(s.blog, 'renamed-post.md')}"]`).waitFor();
    await expect.poll(() => statusText(s.page)).toBe('Renamed. This site keeps no redirects, so the old address will stop working.');
  });
});

describe('moving and copying', () => {
  it.each([
    // A new folder beside the collection's: the post is no longer one of its pages.
    ['a new folder outside its collection', '2024', ['In 2024 it leaves the blog collection, and the site loses its page /blog/first-post/.'], 'src/content/2024/first-post.md'],
    ['a new folder inside its collection', 'blog/2024', [], 'src/content/blog/2024/first-post.md'],
    ['the folder of another collection', 'notes', ['In notes it leaves the blog collection for notes, and the site loses its page /blog/first-post/.'], 'src/content/notes/first-post.md'],
  ])('moving a post to %s: the question says what it does to the page', async (_name, folder, words, moved) => {
    const s = await openSite(browser, { '../notes/kept.md': '---\ntitle: Kept\n---\n' }, { config: TWO_COLLECTIONS });
    current = s;
    const path = join(s.blog, 'first-post.md');
    await openNote(s.page, path);
    await runCommand(s.page, 'Move current entry to another folder');
    const picker = s.page.locator('.wx-folder-picker');
    await picker.waitFor();
    await s.page.keyboard.type(folder, { delay: 30 });
    await expect.poll(() => picker.locator('.wx-folder-words').allTextContents()).toEqual(words);
    await s.page.keyboard.press('Shift+Enter');
    await picker.waitFor({ state: 'detached' });
    await expect.poll(() => exists(join(s.site.path, moved))).toBe(true);
  });

  it('a moved note re-bases its own image path', async () => {
    const { page, V } = await open({ 'blog/post.md': '# Post\n\n![](img/a.png)\n', 'blog/img/a.png': 'png', 'notes/': '' });
    await clickRow(page, V, `${V}/blog/post.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/blog/post.md"]`).waitFor();
    await runCommand(page, 'Move current entry to another folder');
    await pickFolderRow(page, 'notes');
    await page.locator(`.wx-tab.is-active[data-path="${V}/notes/post.md"]`).waitFor();
    await expect.poll(() => statusText(page)).toBe('Moved to notes. Updated links in 1 file');
    // The open note was changed in its editor, as one edit the next save writes.
    await page.keyboard.press('Control+s');
    await expect.poll(() => readFile(`${V}/notes/post.md`, 'utf8')).toBe('# Post\n\n![](../blog/img/a.png)\n');
  });

  it('a moved folder takes its open tabs along, and the links to and inside its notes follow', async () => {
    const { page, V } = await open({
      'trips/rome.md': '# Rome\n',
      'trips/oslo.md': '# Oslo\n[home](../top.md)\n',
      'archive/': '',
      'top.md': '# Top\n[Rome](trips/rome.md) [[trips/oslo]]\n',
    });
    await clickRow(page, V, `${V}/trips/rome.md`);
    await clickRow(page, V, `${V}/top.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/top.md"]`).waitFor();
    await rowAction(page, `${V}/trips`, 'Move folder to...');
    await pickFolderRow(page, 'archive');
    // A plain vault's folders are its collections, so the question comes first.
    expect(await confirmWith(page, 'Move anyway')).toMatch(/^Trips loads its pages from this folder/);
    await expect.poll(() => statusText(page)).toBe('Moved to archive. Updated links in 2 files');
    expect(await tabPaths(page)).toEqual([`${V}/archive/trips/rome.md`, `${V}/top.md`]);
    expect(await readFile(`${V}/top.md`, 'utf8')).toBe('# Top\n[Rome](archive/trips/rome.md) [[archive/trips/oslo]]\n');
    expect(await readFile(`${V}/archive/trips/oslo.md`, 'utf8')).toBe('# Oslo\n[home](../../top.md)\n');
  });

  it('a renamed folder takes the links to its notes along', async () => {
    const { page, V } = await open({ 'trips/rome.md': '# Rome\n', 'trips/far/oslo.md': '# Oslo\n', 'top.md': '[Rome](trips/rome.md) [[trips/far/oslo]]\n' });
    await rowAction(page, `${V}/trips`, 'Rename folder');
    expect(await confirmWith(page, 'Rename anyway')).toMatch(/^Trips loads its pages from this folder/);
    await answerPrompt(page, 'journeys');
    await expect.poll(() => statusText(page)).toBe('Renamed to journeys. Updated links in 1 file');
    expect(await readFile(`${V}/top.md`, 'utf8')).toBe('[Rome](journeys/rome.md) [[journeys/far/oslo]]\n');
    expect(await readFile(`${V}/journeys/far/oslo.md`, 'utf8')).toBe('# Oslo\n');
  });

  it('"Make a copy" opens the copy', async () => {
    const { page, V } = await open({ 'idea.md': '# Idea\n' });
    await clickRow(page, V, `${V}/idea.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/idea.md"]`).waitFor();
    await rowAction(page, `${V}/idea.md`, 'Make a copy');
    await page.locator(`.wx-tab.is-active[data-path="${V}/idea 1.md"]`).waitFor();
    expect(await readFile(`${V}/idea 1.md`, 'utf8')).toBe('# Idea\n');
  });
});
