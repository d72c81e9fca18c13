// The slug row and the image preview of the properties panel in the real app on a copy of the
// blog site: a new slug writes the note's slug key and moves the address, Escape restores, and a
// cover naming an image shows it while a path to no file marks the row.

import { afterEach, describe, expect, it } from 'vitest';
import { join } from 'node:path';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { diskHas, field, openNote, openSite, type Site } from './properties-page';
import { pickFolderRow, runCommand } from './entry-ops-page';

let browser: Browser;
let s: Site | null = null;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await s?.close();
  s = null;
});

// An 8 × 6 red picture.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAgAAAAGCAIAAABxZ0isAAAAEUlEQVR4nGM4Y2yMFTEMpAQA7VY5YTm8M08AAAAASUVORK5CYII=', 'base64');

describe('the slug row', () => {
  it('writes a new slug into the slug key and recomputes the address; Escape restores', async () => {
    s = await openSite(browser, { 'slugged.md': '---\ntitle: Slugged\nslug: old-slug\ndescription: d\npubDate: 2024-03-02\n---\nText\n' });
    const page = s.page;
    const path = join(s.blog, 'slugged.md');
    await openNote(page, path);
    const input = page.locator('.mod-slug input');
    await input.waitFor();
    expect(await input.inputValue()).toBe('old-slug');
    expect(await page.textContent('.mod-slug .wx-fm-address')).toBe('/blog/old-slug/');
    // The slug key has no row of its own.
    expect(await field(page, 'slug').count()).toBe(0);

    await input.fill('new-slug');
    await input.press('Enter');
    await diskHas(path, /^---\ntitle: Slugged\nslug: new-slug\ndescription: d\n/);
    await expect.poll(() => page.textContent('.mod-slug .wx-fm-address')).toBe('/blog/new-slug/');

    await input.fill('other');
    await input.press('Escape');
    expect(await input.inputValue()).toBe('new-slug');
    await diskHas(path, /slug: new-slug\n/);
  });
});

describe('the address of a moved note', () => {
  it('follows the note into a folder and back out', async () => {
    const note = (title: string) => `---\ntitle: ${title}\ndescription: d\npubDate: 2024-03-02\n---\nText\n`;
    s = await openSite(browser, { 'moved.md': note('Moved'), 'trip/keep.md': note('Keep') });
    const page = s.page;
    await openNote(page, join(s.blog, 'moved.md'));
    const address = () => page.textContent('.mod-slug .wx-fm-address');
    await expect.poll(address).toBe('/blog/moved/');
    for (const [folder, path, want] of [
      ['blog/trip', 'trip/moved.md', '/blog/trip/moved/'],
      ['blog', 'moved.md', '/blog/moved/'],
    ]) {
      await runCommand(page, 'Move current entry to another folder');
      await pickFolderRow(page, folder);
      await page.locator(`.wx-tab.is-active[data-path="${join(s.blog, path)}"]`).waitFor();
      await expect.poll(address, { message: folder }).toBe(want);
    }
  });
});

describe('the image preview', () => {
  it('shows a cover that names an image, and marks one that names no file', async () => {
    s = await openSite(browser, {
      'covered.md': '---\ntitle: Covered\ndescription: d\npubDate: 2024-03-02\ncover: ./pics/red.png\n---\nText\n',
      'pics/red.png': PNG,
    });
    const page = s.page;
    const path = join(s.blog, 'covered.md');
    await openNote(page, path);
    const cover = field(page, 'cover');
    await cover.locator('img.wx-fm-preview').waitFor();
    await expect.poll(() => cover.locator('img.wx-fm-preview').evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBe(8);
    expect(await cover.getAttribute('class')).not.toContain('is-missing-image');

    await cover.locator('textarea').click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('./pics/none.png');
    await page.keyboard.press('Enter');
    await diskHas(path, /cover: \.\/pics\/none\.png\n/);
    await expect.poll(() => cover.getAttribute('class')).toContain('is-missing-image');
    expect(await cover.getAttribute('title')).toContain('No image at this path, so the build will fail.');
    expect(await cover.locator('img.wx-fm-preview').count()).toBe(0);
  });
});
