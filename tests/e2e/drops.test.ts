// Files dropped from another program, in the real app on a copy of the blog site: the host's
// `file-drop` event (sent here with the test build's test_emit, as the desktop host sends it)
// marks the editor while the drag moves, opens entries, refuses other files, and stores images
// into the note under the drop point or into the front-matter row under it.

import { readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Browser } from './support/browser';
import { tempDir } from './support/host';
import { browserPerFile } from './support/suites';
import { diskHas, field, openNote, openSite, type Site } from './properties-page';

vi.setConfig({ testTimeout: 90_000 });

let browser: Browser;
let s: Site | null = null;
let outside: { path: string; remove: () => Promise<void> } | null = null;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await s?.close();
  await outside?.remove();
  s = outside = null;
});

// A 2×2 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==', 'base64');

/// The site open on the app, and a folder outside it holding `files` to drop.
async function start(files: Record<string, Buffer | string>, settings: Record<string, unknown> = {}, notes: Record<string, string> = {}) {
  s = await openSite(browser, notes, { settings: { askAltText: false, attachmentMode: 'auto', defaultView: 'editor', ...settings } });
  outside = await tempDir('wexa-drops-');
  for (const [name, bytes] of Object.entries(files)) await writeFile(join(outside.path, name), bytes);
  return s;
}

const from = (...names: string[]) => names.map((n) => join(outside!.path, n));

const drop = (paths: string[], at: { x: number; y: number }) => s!.host.call('test_emit', { event: 'file-drop', payload: { paths, ...at } });
const drag = (phase: string, at: { x: number; y: number }) => s!.host.call('test_emit', { event: 'file-drop', payload: { phase, paths: [], ...at } });

/// The middle of the first element matching `selector`, in CSS pixels.
async function middleOf(page: Page, selector: string) {
  const box = (await page.locator(selector).first().boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/// The point just before the `offset`th character of the first editor line holding `text`.
function beforeChar(page: Page, text: string, offset: number) {
  return page.evaluate(
    ([text, offset]) => {
      const line = [...document.querySelectorAll('.cm-line')].find((l) => l.textContent?.includes(text as string))!;
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      let node = walker.nextNode() as Text;
      let at = (node.data.indexOf(text as string) >= 0 ? node.data.indexOf(text as string) : 0) + (offset as number);
      while (at > node.data.length) {
        at -= node.data.length;
        node = walker.nextNode() as Text;
      }
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + 1);
      const r = range.getBoundingClientRect();
      return { x: r.left + 1, y: r.top + r.height / 2 };
    },
    [text, offset] as const,
  );
}

const status = (page: Page) => page.evaluate(() => document.querySelector('.status-msg')?.textContent ?? '');
const waitStatus = (page: Page, want: string | RegExp) => expect.poll(() => status(page), { timeout: 15_000 }).toMatch(want);
const imagesIn = async (dir: string) => (await readdir(dir)).filter((f) => /\.(png|jpe?g)$/i.test(f)).sort();

/// The width of a baseline or progressive JPEG, from its frame header.
function jpegWidth(bytes: Buffer): number {
  let i = 2;
  while (i < bytes.length) {
    const marker = bytes[i + 1];
    const length = bytes.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xc2) return bytes.readUInt16BE(i + 7);
    i += 2 + length;
  }
  return -1;
}

/// A 4000 × 3000 JPEG photo-like picture, drawn in the page.
const bigJpeg = (page: Page) =>
  page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 4000;
    canvas.height = 3000;
    const ctx = canvas.getContext('2d')!;
    const g = ctx.createLinearGradient(0, 0, 4000, 3000);
    g.addColorStop(0, '#204080');
    g.addColorStop(1, '#e0a040');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 4000, 3000);
    for (let i = 0; i < 400; i++) {
      ctx.fillStyle = `hsl(${i * 7} 60% 50%)`;
      ctx.fillRect((i * 97) % 4000, (i * 53) % 3000, 40, 40);
    }
    const blob = await new Promise<Blob>((r) => canvas.toBlob((b) => r(b!), 'image/jpeg', 0.92));
    return [...new Uint8Array(await blob.arrayBuffer())];
  });

describe('dropping files from another program', () => {
  it('marks the editor only while the drag is over it, opens the first of two entries, and refuses a PDF', async () => {
    const { page, blog } = await start({ 'doc.pdf': '%PDF-1.4\n' });
    const inside = await middleOf(page, '.editor-host');
    const marked = () => page.evaluate(() => document.querySelector('.editor-host')!.classList.contains('is-drop-target'));
    await drag('enter', inside);
    await expect.poll(marked).toBe(true);
    await drag('over', { x: 5, y: inside.y });
    await expect.poll(marked).toBe(false);
    await drag('over', inside);
    await expect.poll(marked).toBe(true);
    await drag('leave', inside);
    await expect.poll(marked).toBe(false);

    // Outside the editor a drop does nothing.
    await drop([join(blog, 'first-post.md')], { x: 5, y: inside.y });
    await drop(from('doc.pdf'), inside);
    await waitStatus(page, 'Only images and entries can be dropped here');
    expect(await page.locator('.wx-tab[data-path]').count()).toBe(0);

    await drop([join(blog, 'first-post.md'), join(blog, 'second.mdx')], inside);
    await waitStatus(page, 'Opened first-post.md; drop one entry at a time');
    await expect.poll(() => page.$$eval('.wx-tab[data-path]', (tabs) => tabs.map((t) => (t as HTMLElement).dataset.path))).toEqual([join(blog, 'first-post.md')]);
  });

  it('asks for no image while no entry is open', async () => {
    const { page } = await start({ 'fox.png': PNG });
    await drop(from('fox.png'), await middleOf(page, '.editor-host'));
    await waitStatus(page, 'Open an entry before dropping images');
    expect(await page.locator('.wx-prompt').count()).toBe(0);
  });

  it('asks for the description of one image and puts it at the drop point, named from it', async () => {
    const { page, blog } = await start({ 'IMG_2041.png': PNG }, { askAltText: true });
    await openNote(page, join(blog, 'first-post.md'));
    await drop(from('IMG_2041.png'), await beforeChar(page, 'The first words.', 9));
    await page.waitForSelector('.wx-prompt');
    expect(await page.textContent('.wx-prompt .wx-modal-title')).toBe('Describe this image');
    expect(await page.inputValue('.wx-prompt input')).toBe('');
    await page.fill('.wx-prompt input', 'A red fox');
    await page.click('.wx-prompt button:has-text("Add image")');
    await waitStatus(page, 'Image added');
    await diskHas(join(blog, 'first-post.md'), /\nThe first!\[A red fox\]\(\.\/a-red-fox\.png\) words\.\n$/);
    expect(await readFile(join(blog, 'a-red-fox.png'))).toEqual(PNG);
  });

  it('puts an image dropped on the front matter after the block, and one on the slug row into the body', async () => {
    const { page, blog } = await start({ 'harbour-view.png': PNG, 'sea_gull.png': PNG }, {}, {
      'slugged.md': '---\ntitle: Slugged\nslug: old-slug\ndescription: d\npubDate: 2024-03-02\n---\nText\n',
    });
    const note = join(blog, 'slugged.md');
    await openNote(page, note);
    await drop(from('sea_gull.png'), await middleOf(page, '.mod-slug'));
    await diskHas(note, /^---\ntitle: Slugged\nslug: old-slug\n[^]*\n---\n!\[Sea gull\]\(\.\/sea-gull\.png\)\n\nText\n$/);
    expect(await page.inputValue('.mod-slug input')).toBe('old-slug');

    // Where the front matter shows as text.
    await page.click('.status-mode');
    await page.waitForSelector('.cm-line:has-text("title: Slugged")');
    await drop(from('harbour-view.png'), await beforeChar(page, 'title: Slugged', 3));
    await diskHas(note, /^---\ntitle: Slugged\n[^]*\n---\n!\[Harbour view\]\(\.\/harbour-view\.png\)\n\n!\[Sea gull\]/);
  });

  it('stores several photos without asking, each named from its description, blank lines between', async () => {
    // dropped name → the stored name and the description
    const cases = [
      ['IMG_2041.png', 'img-2041.png', ''],
      ['MyHolidayPhoto.png', 'my-holiday-photo.png', 'My Holiday Photo'],
      ['sea_gull-at-dawn.png', 'sea-gull-at-dawn.png', 'Sea gull at dawn'],
    ];
    const { page, blog } = await start(Object.fromEntries(cases.map(([name]) => [name, PNG])), { askAltText: true });
    const note = join(blog, 'first-post.md');
    await openNote(page, note);
    const before = await imagesIn(blog);
    await drop(from(...cases.map(([name]) => name)), await beforeChar(page, 'The first words.', 0));
    await waitStatus(page, '3 images added');
    expect(await page.locator('.wx-prompt').count()).toBe(0);
    const added = (await imagesIn(blog)).filter((f) => !before.includes(f));
    expect(added).toEqual(cases.map(([, stored]) => stored).sort());
    const links = cases.map(([, stored, alt]) => `!\\[${alt}\\]\\(\\./${stored.replace('.', '\\.')}\\)`).join('\\n\\n');
    await diskHas(note, new RegExp(`\\n${links}The first words\\.`));
  });

  it('shrinks a 4000-pixel photo to imageMaxWidth and says so', async () => {
    s = await openSite(browser, {}, { settings: { askAltText: false, imageMaxWidth: 1600, defaultView: 'editor' } });
    const photo = Buffer.from(await bigJpeg(s.page));
    outside = await tempDir('wexa-drops-');
    await writeFile(join(outside.path, 'harbour.jpg'), photo);
    const { page, blog } = s;
    await openNote(page, join(blog, 'first-post.md'));
    await drop(from('harbour.jpg'), await beforeChar(page, 'The first words.', 0));
    await waitStatus(page, 'Image added, shrunk to 1600 pixels wide');
    const stored = await readFile(join(blog, 'harbour.jpg'));
    expect(jpegWidth(stored)).toBe(1600);
    expect(stored.length).toBeLessThan(photo.length);
  });

  it('hands images dropped on a property row to that row', async () => {
    const { page, blog } = await start({ 'new-cover.png': PNG }, {}, {
      'covered.md': '---\ntitle: Covered\ndescription: d\npubDate: 2024-03-02\ncover: ./old.png\n---\nText\n',
    });
    const note = join(blog, 'covered.md');
    await openNote(page, note);
    await drop(from('new-cover.png'), await middleOf(page, '.wx-fm-field[data-field-key="cover"]'));
    await diskHas(note, /\ncover: \S*new-cover\.png\n/);
    expect(await readFile(note, 'utf8')).toMatch(/\n---\nText\n$/);
    expect(await field(page, 'title').count()).toBe(1);
  });
});

/// Files dropped on the page itself at `at`, as the browser hands them over: the drag over the
/// point, then the drop, with the files' bytes and no paths.
async function pageDrop(page: Page, files: { name: string; type: string; bytes: Buffer }[], at: { x: number; y: number }) {
  await page.evaluate(
    ([files, at]) => {
      const data = new DataTransfer();
      for (const f of files) data.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
      const target = document.elementFromPoint(at.x, at.y)!;
      for (const type of ['dragenter', 'dragover', 'drop'])
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, clientX: at.x, clientY: at.y, bubbles: true, cancelable: true }));
    },
    [files.map((f) => ({ name: f.name, type: f.type, base64: f.bytes.toString('base64') })), at] as const,
  );
}

describe('dropping files on the page in a browser', () => {
  it('stores a dropped picture as a pasted one is, at the drop point, and says what it refuses', async () => {
    const { page, blog } = await start({}, { askAltText: true });
    await openNote(page, join(blog, 'first-post.md'));
    await pageDrop(page, [{ name: 'IMG_2041.png', type: 'image/png', bytes: PNG }], await beforeChar(page, 'The first words.', 9));
    await page.waitForSelector('.wx-prompt');
    await page.fill('.wx-prompt input', 'A red fox');
    await page.click('.wx-prompt button:has-text("Add image")');
    await waitStatus(page, 'Image added');
    await diskHas(join(blog, 'first-post.md'), /\nThe first!\[A red fox\]\(\.\/a-red-fox\.png\) words\.\n$/);
    expect(await readFile(join(blog, 'a-red-fox.png'))).toEqual(PNG);
    const before = await readFile(join(blog, 'first-post.md'), 'utf8');

    // A file that is no picture is refused in words; the page stays the app's.
    await pageDrop(page, [{ name: 'notes.txt', type: 'text/plain', bytes: Buffer.from('words') }], await middleOf(page, '.editor-host'));
    await waitStatus(page, 'Only images can be dropped here');
    await new Promise((r) => setTimeout(r, 800));
    expect(await readFile(join(blog, 'first-post.md'), 'utf8')).toBe(before);
    expect(page.url()).toBe(s!.host.url);
  });
});
