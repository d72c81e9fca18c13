// Dates typed into the properties panel of the blog site, checked against the file on disk: a
// text that is no date stays in the field, marked, and the file keeps its old value; a date is
// written in the form the field takes; clearing writes an empty value.

import { afterEach, describe, expect, it } from 'vitest';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { diskHas, field, openNote, openSite, type Site } from './properties-page';

let browser: Browser;
let s: Site | null = null;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await s?.close();
  s = null;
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
    s = await openSite(browser, { 'dated.md': NOTE('Dated', '"March 1, 2024"') });
    const page = s.page;
    const path = join(s.blog, 'dated.md');
    await openNote(page, path);
    await field(page, 'pubDate').locator('textarea').waitFor();

    const cases: [string, string, string | null][] = [
      ['a five-digit year', '20222-03-04', null],
      ['month 13', '2022-13-01', null],
      ['day 45', '2022-03-45', null],
      ['text', 'sometime last spring', null],
      ['a date with time', '2022-03-04 10:20', 'pubDate: "2022-03-04 10:20"'],
      ['a date with offset', '2022-03-04T10:20+02:00', 'pubDate: "2022-03-04T10:20+02:00"'],
      ['empty', '', 'pubDate: null'],
    ];
    for (const [name, typed, line] of cases) {
      // Each case starts again from the text date, edited as text.
      await writeFile(path, NOTE(`Start ${name}`, '"March 1, 2024"'));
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
    expect(text).toMatch(/^pubDate: \d{4}-03-04$/m);
  });
});
