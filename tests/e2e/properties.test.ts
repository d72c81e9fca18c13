// The properties panel in the real app on a copy of the blog site: rows, an edit reaching the
// document and the disk, undo, an outside change while typing, Ctrl+; on a note without front
// matter, folding, and the row keys; dates typed into a date row, checked against the file on disk.

import { afterEach, describe, expect, it } from 'vitest';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { diskHas, field, focusedKey, openNote, openSite, rowKeys, type Site } from './properties-page';

let browser: Browser;
let s: Site | null = null;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await s?.close();
  s = null;
});

const first = () => join(s!.blog, 'first-post.md');

describe('the properties panel', () => {
  it('shows the values, writes a changed one to the disk, and Ctrl+Z brings the old line back', async () => {
    s = await openSite(browser);
    const page = s.page;
    await openNote(page, first());
    await field(page, 'title').waitFor();
    expect(await rowKeys(page)).toEqual(['title', 'description', 'pubDate']);
    expect(await field(page, 'title').locator('textarea').inputValue()).toBe('First post');
    expect(await field(page, 'pubDate').locator('input[type="date"]').inputValue()).toBe('2024-03-01');

    await field(page, 'title').locator('textarea').click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('Changed');
    await page.keyboard.press('Enter');
    await diskHas(first(), /^---\ntitle: Changed\ndescription: Where it starts\.\npubDate: 2024-03-01\n---\n/);

    await page.click('.cm-line >> text=The first words.');
    await page.keyboard.press('Control+z');
    await expect.poll(() => field(page, 'title').locator('textarea').inputValue()).toBe('First post');
    await diskHas(first(), /^---\ntitle: First post\n/);
  });

  it('keeps the focus and the typed text while another program adds a key, and shows its row', async () => {
    s = await openSite(browser);
    const page = s.page;
    await openNote(page, first());
    const area = field(page, 'description').locator('textarea');
    await area.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' More');
    const text = await readFile(first(), 'utf8');
    await writeFile(first(), text.replace('pubDate: 2024-03-01\n', 'pubDate: 2024-03-01\nextra: 1\n'));
    await field(page, 'extra').waitFor();
    expect(await focusedKey(page)).toBe('description');
    expect(await area.inputValue()).toBe('Where it starts. More');
    await page.keyboard.press('Enter');
    await diskHas(first(), /description: Where it starts\. More\npubDate: 2024-03-01\nextra: 1\n/);
  });

  it('inserts a block with Ctrl+; in a note without one and focuses the new key', async () => {
    s = await openSite(browser, { 'plain.md': 'Just text.\n' });
    const page = s.page;
    await openNote(page, join(s.blog, 'plain.md'));
    await page.click('.cm-line >> text=Just text.');
    await page.keyboard.press('Control+;');
    await page.locator('.wx-fm-field .wx-fm-key-input').waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.classList.contains('wx-fm-key-input'))).toBe(true);
    await page.keyboard.type('summary');
    // The first Enter names the field, the second (the key unchanged) moves to its value.
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Short');
    await page.keyboard.press('Enter');
    await diskHas(join(s.blog, 'plain.md'), /^---\nsummary: Short\n---\nJust text\.\n$/);
  });

  it('folds with toggle-frontmatter and moves with j, k, o and Delete on a focused row', async () => {
    s = await openSite(browser);
    const page = s.page;
    await openNote(page, first());
    await field(page, 'title').waitFor();
    await page.click('.cm-line >> text=The first words.');
    await page.keyboard.press('Control+Alt+p');
    await expect.poll(() => page.locator('.wx-fm-rows').count()).toBe(0);
    await page.keyboard.press('Control+Alt+p');
    await field(page, 'title').waitFor();

    await field(page, 'title').focus();
    await page.keyboard.press('j');
    expect(await focusedKey(page)).toBe('description');
    await page.keyboard.press('j');
    await page.keyboard.press('k');
    expect(await focusedKey(page)).toBe('description');
    await page.keyboard.press('Delete');
    await diskHas(first(), /^---\ntitle: First post\npubDate: 2024-03-01\n---\n/);
    expect(await rowKeys(page)).toEqual(['title', 'pubDate']);
    await field(page, 'title').focus();
    await page.keyboard.press('o');
    await expect.poll(() => page.evaluate(() => document.activeElement?.classList.contains('wx-fm-key-input'))).toBe(true);
    expect(await rowKeys(page)).toEqual(['title', 'pubDate', '']);
  });
});

const NOTE = (title: string, date: string) => `---\ntitle: ${title}\ndescription: D\npubDate: ${date}\n---\n\nBody.\n`;

async function typeInto(page: Page, key: string, text: string) {
  const area = field(page, key).locator('textarea');
  await area.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

describe('dates typed into the properties panel', () => {
  it('writes dates in their form, clears an empty one, and keeps the old value for a text that is no date', async () => {
    const cases: [string, string, string | null][] = [
      ['a five-digit year', '20222-03-04', null],
      ['month 13', '2022-13-01', null],
      ['day 45', '2022-03-45', null],
      ['text', 'sometime last spring', null],
      ['a date with time', '2022-03-04 10:20', 'pubDate: "2022-03-04 10:20"'],
      ['a date with offset', '2022-03-04T10:20+02:00', 'pubDate: "2022-03-04T10:20+02:00"'],
      ['empty', '', 'pubDate:'],
    ];
    // Each case starts from the text date in a note of its own, edited as text: rewriting one note
    // from outside between cases would meet the app's own save of the case before.
    const noteOf = (i: number) => `dated-${i}.md`;
    s = await openSite(browser, Object.fromEntries(cases.map(([name], i) => [noteOf(i), NOTE(`Start ${name}`, '"March 1, 2024"')])));
    const page = s.page;
    for (const [i, [name, typed, line]] of cases.entries()) {
      const path = join(s.blog, noteOf(i));
      await openNote(page, path);
      await expect.poll(() => field(page, 'title').locator('textarea').inputValue(), { message: name }).toBe(`Start ${name}`);
      await typeInto(page, 'pubDate', typed);
      if (line !== null) {
        await diskHas(path, new RegExp(`^${line.replace(/[.+"]/g, '\\$&')}$`, 'm'));
        continue;
      }
      await expect.poll(() => field(page, 'pubDate').getAttribute('class'), { message: name }).toContain('is-invalid');
      expect(await field(page, 'pubDate').getAttribute('title'), name).toContain(`pubDate is "${typed}", which is not a date Astro can read.`);
      expect(await field(page, 'pubDate').locator('textarea').inputValue(), name).toBe(typed);
      // A later edit writes the note: the date line is still the old one.
      await typeInto(page, 'title', `After ${name}`);
      await diskHas(path, new RegExp(`^title: After ${name}$`, 'm'));
      expect(await readFile(path, 'utf8'), name).toContain('\npubDate: "March 1, 2024"\n');
    }
  });

  it('a year of five digits in the picker never writes a made-up date', async () => {
    s = await openSite(browser, { 'picked.md': NOTE('Picked', '2024-03-01') });
    const page = s.page;
    const path = join(s.blog, 'picked.md');
    await openNote(page, path);
    const picker = field(page, 'pubDate').locator('input[type="date"]');
    await picker.focus();
    await page.keyboard.type('0304');
    await page.keyboard.type('20222');
    await page.keyboard.press('Tab');
    await expect.poll(() => field(page, 'pubDate').getAttribute('class')).toContain('is-invalid');
    await typeInto(page, 'title', 'After');
    await diskHas(path, /^title: After$/m);
    const text = await readFile(path, 'utf8');
    expect(text).not.toContain('NaN');
    expect(text).toMatch(/^pubDate: 2024-03-01$/m);
  });
});
