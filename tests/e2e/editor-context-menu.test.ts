// The note editor's right-click menu: its entries by what lies under the pointer, the clipboard in
// reading mode, and the spelling section with its two late-answer races.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const menu = () => h<string[] | null>(page, 'menu');
const doc = async () => (await info(page)).doc;
const open = (text: string, path = '/v/a.md') => h(page, 'open', path, text);

describe('entries', () => {
  it('reads Paste, Insert image…, Select all with no link, selection or heading', async () => {
    await open('plain words here\n');
    expect(await h(page, 'rightClick', 3)).toBe(true);
    expect(await menu()).toEqual(['Paste', '-', 'Insert image…', '-', 'Select all']);
  });

  it('keeps a selection clicked inside and offers cut, copy and formatting; outside it moves the cursor', async () => {
    await open('# Title\n\nsome words here\n');
    await h(page, 'select', [[9, 13]]);
    await h(page, 'rightClick', 10);
    expect(await h(page, 'selection')).toEqual([[9, 13]]);
    expect(await menu()).toEqual([
      'Cut', 'Copy', 'Paste', '-', 'Bold', 'Italic', 'Strikethrough', 'Code', 'Link…', '-',
      'Copy link to “Title”', 'Insert image…', '-', 'Select all',
    ]);
    await h(page, 'menuRun', 'Bold');
    expect(await doc()).toBe('# Title\n\n**some** words here\n');
    await h(page, 'rightClick', 20);
    expect((await h<number[][]>(page, 'selection'))[0][0]).toBe((await h<number[][]>(page, 'selection'))[0][1]);
    expect(await menu()).not.toContain('Cut');
  });

  it.each([
    ['an inline link', 'see [docs](https://example.com/a) now', 6, 'https://example.com/a'],
    ['an autolink', 'see <https://example.com/b> now', 8, 'https://example.com/b'],
  ])('offers the link first on %s', async (_name, text, at, url) => {
    await open(text + '\n');
    await h(page, 'script', 'open_url', { answer: null });
    await h(page, 'rightClick', at);
    expect((await menu())!.slice(0, 3)).toEqual(['Open link', 'Copy link address', '-']);
    await h(page, 'menuRun', 'Open link');
    await expect.poll(() => h(page, 'calls')).toEqual([{ cmd: 'open_url', args: { url } }]);
  });

  it('cuts a long heading label at 28 characters and offers components only in MDX', async () => {
    const heading = 'A heading that is forty characters long!';
    await open(`## ${heading}\n\ntext\n`, '/v/a.mdx');
    await h(page, 'rightClick', heading.length + 6);
    const entries = (await menu())!;
    expect(entries).toContain(`Copy link to “${heading.slice(0, 28)}…”`);
    expect(entries).toContain('Insert component…');
    await h(page, 'menuRun', 'Insert component…');
    expect((await h<Record<string, unknown>>(page, 'appFlags')).componentBuilderOpen).toBe(true);
  });

  it('leaves a Shift press to the platform', async () => {
    await open('words\n');
    expect(await h(page, 'rightClick', 2, true)).toBe(false);
    expect(await menu()).toBeNull();
  });

  it('sets the link picker flags from Link…', async () => {
    await open('pick me\n');
    await h(page, 'select', [[0, 4]]);
    await h(page, 'rightClick', 2);
    await h(page, 'menuRun', 'Link…');
    expect(await h(page, 'appFlags')).toMatchObject({ linkPickerOpen: true, linkSelText: 'pick' });
  });
});

describe('clipboard in reading mode', () => {
  it('Cut only copies and Paste changes nothing', async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await open('keep this text\n');
    await h(page, 'mode', 'reading');
    await h(page, 'select', [[0, 4]]);
    await h(page, 'rightClick', 2);
    await h(page, 'menuRun', 'Cut');
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe('keep');
    await h(page, 'rightClick', 8);
    await h(page, 'menuRun', 'Paste');
    await page.waitForTimeout(200);
    expect(await doc()).toBe('keep this text\n');
  });
});

describe('spelling', () => {
  const word = { from: 4, to: 9, word: 'teh' };
  const text = 'the tehxx word\n';

  it('shows "Checking spelling…", then the suggestions, which replace the word', async () => {
    await open(text);
    await h(page, 'misspellings', [{ ...word, word: 'tehxx' }]);
    await h(page, 'script', 'spell_suggest', { answer: ['texts', 'tax'], delayMs: 300 });
    await h(page, 'rightClick', 6);
    expect((await menu())![0]).toBe('Checking spelling… (disabled)');
    await expect.poll(async () => (await menu())?.[0]).toBe('texts');
    expect(await menu()).toContain('Add “tehxx” to dictionary');
    await h(page, 'menuRun', 'texts');
    expect(await doc()).toBe('the texts word\n');
  });

  it('shows "No suggestions" for an empty answer, and keeps "Checking spelling…" when the call fails', async () => {
    await open(text);
    await h(page, 'misspellings', [{ ...word, word: 'tehxx' }]);
    await h(page, 'script', 'spell_suggest', { answer: [] });
    await h(page, 'rightClick', 6);
    await expect.poll(async () => (await menu())?.[0]).toBe('No suggestions (disabled)');
    await h(page, 'menuClose');
    await h(page, 'script', 'spell_suggest', { reject: 'no checker' });
    await h(page, 'rightClick', 6);
    await page.waitForTimeout(200);
    expect((await menu())![0]).toBe('Checking spelling… (disabled)');
  });

  it('does not reopen a menu closed before the answer, nor replace a word edited since', async () => {
    await open(text);
    await h(page, 'misspellings', [{ ...word, word: 'tehxx' }]);
    await h(page, 'script', 'spell_suggest', { answer: ['texts'], delayMs: 300 });
    await h(page, 'rightClick', 6);
    await h(page, 'menuClose');
    await page.waitForTimeout(500);
    expect(await menu()).toBeNull();
    await h(page, 'script', 'spell_suggest', { answer: ['texts'] });
    await h(page, 'rightClick', 6);
    await expect.poll(async () => (await menu())?.[0]).toBe('texts');
    await h(page, 'select', [[6, 6]]);
    await page.keyboard.type('y');
    await h(page, 'menuRun', 'texts');
    expect(await doc()).toBe('the teyhxx word\n');
  });

  it('adds the word to the dictionary and then rechecks', async () => {
    await open(text);
    await h(page, 'misspellings', [{ ...word, word: 'tehxx' }]);
    await h(page, 'script', 'spell_suggest', { answer: [] });
    await h(page, 'script', 'spell_add', { answer: null });
    await h(page, 'rightClick', 6);
    await h(page, 'menuRun', 'Add “tehxx” to dictionary');
    await expect.poll(() => h(page, 'rechecks')).toBe(1);
    expect(await h(page, 'calls')).toContainEqual({ cmd: 'spell_add', args: { word: 'tehxx' } });
  });
});
