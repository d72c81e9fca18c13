// Pictures, the cover banner and embeds in the live preview, read from real files of the host's
// vault: sizes and alt texts, blocks and grids, one read per picture, redraws on outside changes,
// picking, resizing and deletion, the banner's states, vault media and frames.

import { mkdir, truncate, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { h, harnessPerTest, harnessVault } from './editor-harness';
import { startHttpServer } from './support/http-server';

let page: Page;
let root = '';
let folders = 0;
harnessPerTest((harness) => {
  page = harness.page;
});

// A 2×2 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==',
  'base64',
);

type Frame = { selected: boolean; alt: string | null; width: string | null; height: string | null; fit: string | null; src: string | null; error: string | null; controls: number };
type Row = { row: string; frames: Frame[] };

async function vault(files: Record<string, Buffer | string>) {
  root = join(harnessVault(), `m${++folders}`);
  for (const [name, body] of Object.entries(files)) {
    await mkdir(join(root, name, '..'), { recursive: true });
    await writeFile(join(root, name), body);
  }
  await h(page, 'openProject', harnessVault());
  await h(page, 'mediaRoots', root, null);
}

let notes = 0;
// Each text opens as its own note: opening an open path again keeps its text.
async function open(text: string, at = text.length) {
  await h(page, 'open', `${root}/note${++notes}.md`, text);
  await h(page, 'select', [[at, at]]);
}

const images = () => h<Row[]>(page, 'drawnImages');
const reads = () => h<string[]>(page, 'reads');
const readsOf = async (name: string) => (await reads()).filter((p) => p === `${root}/${name}`).length;

async function settled(frames: number) {
  await page.waitForFunction(
    (n) => {
      const shown = document.querySelectorAll('.wx-inline-image-img, .wx-inline-image-error');
      return shown.length === n && [...document.querySelectorAll<HTMLImageElement>('.wx-inline-image-img')].every((i) => i.complete);
    },
    frames,
  );
}

describe('inline images', () => {
  it('draws sizes and alt texts, one read per picture however many frames show it', async () => {
    await vault({ 'sunset.png': PNG, 'a.png': PNG });
    await open('Intro\n\n![Sunset|300](sunset.png)\n\n![300x200](a.png)\n\n![a|b](a.png)\n\n![x|123456](a.png)\n\nend');
    await settled(4);
    const frames = (await images()).map((r) => r.frames[0]);
    expect(frames.map((f) => [f.alt, f.width, f.height, f.fit])).toEqual([
      ['Sunset', '300px', '', ''],
      ['', '300px', '200px', 'cover'],
      ['a|b', '', '', ''],
      ['x|123456', '', '', ''],
    ]);
    expect(await readsOf('a.png')).toBe(1);
    expect(await readsOf('sunset.png')).toBe(1);
    // Typing elsewhere reads nothing again.
    await h(page, 'clearReads');
    await page.keyboard.type(' more');
    await h(page, 'painted');
    expect(await reads()).toEqual([]);
    expect((await images()).length).toBe(4);
  });

  it('wiki embeds draw unless the site leaves them out, and never in code', async () => {
    await vault({ 'photo.png': PNG });
    await open('![[photo.png|400]]\n\n`![[photo.png]]`\n\n```\n![[photo.png]]\n```\n\nend');
    await settled(1);
    expect((await images()).map((r) => r.frames.map((f) => f.width))).toEqual([['400px']]);
    await h(page, 'dialect', ['embeds']);
    await h(page, 'painted');
    expect(await images()).toEqual([]);
  });

  it('makes blocks of adjacent lines, grids on a grid site, and rows below mixed lines', async () => {
    await vault({ 'a.png': PNG, 'b.png': PNG, 'c.png': PNG });
    const seven = Array.from({ length: 7 }, (_, i) => `![p${i}](${'abc'[i % 3]}.png)`).join(' ');
    await open(`![a](a.png)\n![b](b.png)\n\n![c](c.png)\n\n![a](a.png) ![b](b.png) ![c](c.png)\n\n${seven}\n\nSee ![a](a.png) here\n\n![a](a.png) ![r](https://x.org/r.png)\n\nend`);
    await settled(2 + 1 + 3 + 7 + 1 + 1);
    expect((await images()).map((r) => [r.row, r.frames.length])).toEqual([
      ['wx-image-row', 2],
      ['wx-image-row', 1],
      ['wx-image-row', 3],
      ['wx-image-row', 7],
      ['wx-image-row', 1],
      ['wx-image-row', 1],
    ]);
    // The mixed line stays a line of text (its marks hidden as any image's), the row below it.
    expect(await h(page, 'lineText', 10)).toBe('See a here');
    // A grid site: 3 pictures in a paragraph → three columns, 7 → the six-picture rule.
    await h(page, 'dialect', []);
    await h(page, 'painted');
    expect((await images()).map((r) => r.row).slice(0, 4)).toEqual(['wx-image-row is-grid wx-grid-2', 'wx-image-row', 'wx-image-row is-grid wx-grid-3', 'wx-image-row is-grid wx-grid-6']);
  });

  // The row under a mixed line is a block widget; the browser's reading of a key typed at that
  // line's end took the line break after the row for the typed text, and the note lost a line.
  it('keeps the line break after a row of pictures when typing at the end of the line above it', async () => {
    await vault({ 'a.png': PNG });
    await open('See ![a](a.png) here\n\n> A quote.', 0);
    await settled(1);
    const line = page.locator('.cm-line', { hasText: 'See a here' });
    const box = (await line.boundingBox())!;
    await page.mouse.click(box.x + box.width - 2, box.y + box.height / 2);
    await expect.poll(() => h<{ cursor: { pos: number } }>(page, 'info').then((i) => i.cursor.pos)).toBe(20);
    await page.keyboard.type('xy');
    await expect.poll(() => h<{ doc: string }>(page, 'info').then((i) => i.doc)).toBe('See ![a](a.png) herexy\n\n> A quote.');
  });

  it('shows the source with the pictures below while the cursor is in a block, never in reading mode', async () => {
    await vault({ 'a.png': PNG });
    await open('![Sunset](gone.png)\n\n![a](a.png)\n\nend');
    await settled(2);
    expect((await images()).map((r) => r.frames[0].error)).toEqual(['Missing image: Sunset', null]);
    expect(await h(page, 'lineText', 3)).not.toBe('![a](a.png)');
    await h(page, 'select', [[22, 22]]);
    await h(page, 'painted');
    expect(await h(page, 'lineText', 3)).toBe('![a](a.png)');
    expect((await images()).length).toBe(2);
    await h(page, 'mode', 'reading');
    await h(page, 'painted');
    expect(await h(page, 'lineText', 3)).not.toBe('![a](a.png)');
  });

  it('redraws a changed picture in every open editor with one read, all of them on a bulk change, none for a note or video', async () => {
    await vault({ 'a.png': PNG, 'b.png': PNG });
    await open('![a](a.png)\n\n![b](b.png)\n\nend');
    await settled(2);
    const before = (await images()).map((r) => r.frames[0].src);
    await h(page, 'clearReads');
    await h(page, 'vaultChanged', { changed: [`${root}/a.png`, `${root}/note.md`, `${root}/clip.mp4`] });
    await settled(2);
    await page.waitForFunction((old) => document.querySelector<HTMLImageElement>('.wx-inline-image-img')?.src !== old, before[0]);
    expect(await reads()).toEqual([`${root}/a.png`]);
    expect((await images())[1].frames[0].src).toBe(before[1]);
    await h(page, 'clearReads');
    await h(page, 'vaultChanged', { changed: [`${root}/note.md`], removed: [`${root}/clip.mp4`] });
    await h(page, 'painted');
    expect(await reads()).toEqual([]);
    await h(page, 'vaultChanged', { bulk: true });
    await page.waitForFunction(() => document.querySelectorAll('.wx-inline-image-img').length === 2);
    await settled(2);
    expect((await reads()).sort()).toEqual([`${root}/a.png`, `${root}/b.png`]);
  });
});

async function frameBox(index = 0) {
  const box = await page.locator('.wx-image-frame').nth(index).boundingBox();
  if (!box) throw new Error('no frame');
  return box;
}

describe('picking, resizing and deletion', () => {
  it('a click picks without a caret; typing starts a line after; copy takes exactly the source', async () => {
    await vault({ 'cat.png': PNG });
    await open('text\n\n![Cat](cat.png)\n\nmore', 0);
    await settled(1);
    const box = await frameBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await h(page, 'painted');
    expect((await images())[0].frames[0].selected).toBe(true);
    expect(await page.locator('.cm-editor.wx-image-picked').count()).toBe(1);
    const copied = await page.evaluate(() => {
      const data = new DataTransfer();
      const e = new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true });
      document.querySelector('.cm-content')!.dispatchEvent(e);
      return data.getData('text/plain');
    });
    expect(copied).toBe('![Cat](cat.png)');
    await page.keyboard.type('a');
    expect((await h<{ doc: string }>(page, 'info')).doc).toBe('text\n\n![Cat](cat.png)\na\n\nmore');
  });

  it.each([
    ['the third of five lines', 'text\n\n![Cat](cat.png)\n\ntext', 'text\n\ntext'],
    ['the last line', 'text\n\n![Cat](cat.png)', 'text\n'],
  ])('Backspace on a picked picture on %s', async (_n, text, after) => {
    await vault({ 'cat.png': PNG });
    await open(text, 0);
    await settled(1);
    const box = await frameBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await page.keyboard.press('Backspace');
    expect((await h<{ doc: string }>(page, 'info')).doc).toBe(after);
  });

  it('a picture whose load failed still picks, and Backspace removes its source', async () => {
    await vault({});
    await open('text\n\n![Cat](gone.png)\n\ntext', 0);
    await settled(1);
    expect((await images())[0].frames[0].controls).toBe(0);
    const box = await frameBox();
    await page.mouse.click(box.x + 5, box.y + 5);
    await page.keyboard.press('Backspace');
    expect((await h<{ doc: string }>(page, 'info')).doc).toBe('text\n\ntext');
  });

  it.each([
    ['![Cat](cat.png)', '![Cat|250](cat.png)'],
    ['![Cat|200x100](cat.png)', '![Cat|250x150](cat.png)'],
    ['![[cat.png|100]]', '![[cat.png|250]]'],
  ])('dragging the grip of %s writes %s', async (source, written) => {
    await vault({ 'cat.png': PNG });
    await open(`text\n\n${source}\n\nmore`, 0);
    await settled(1);
    if (source === '![Cat](cat.png)') {
      // A picture without a size: the grip starts from its drawn width; give it one to start from.
      await page.evaluate(() => (document.querySelector<HTMLImageElement>('.wx-inline-image-img')!.style.width = '100px'));
    }
    const img = await page.locator('.wx-inline-image-img').boundingBox();
    const frame = await frameBox();
    await page.mouse.move(frame.x + frame.width / 2, frame.y + frame.height / 2);
    const grip = await page.locator('.wx-image-handle').boundingBox();
    await page.mouse.move(grip!.x + grip!.width / 2, grip!.y + grip!.height / 2);
    await page.mouse.down();
    await page.mouse.move(grip!.x + grip!.width / 2 + (250 - img!.width), grip!.y + grip!.height / 2 + (150 - img!.height), { steps: 4 });
    await page.mouse.up();
    expect((await h<{ doc: string }>(page, 'info')).doc).toBe(`text\n\n${written}\n\nmore`);
  });

  it('keeps the width within 32 pixels and the content width; grids have no grip; reading mode picks nothing', async () => {
    await vault({ 'cat.png': PNG });
    await open('text\n\n![Cat|100](cat.png)\n\nmore', 0);
    await settled(1);
    const frame = await frameBox();
    await page.mouse.move(frame.x + 5, frame.y + 5);
    const grip = (await page.locator('.wx-image-handle').boundingBox())!;
    await page.mouse.move(grip.x + 5, grip.y + 5);
    await page.mouse.down();
    await page.mouse.move(grip.x - 500, grip.y, { steps: 3 });
    await page.mouse.up();
    expect((await h<{ doc: string }>(page, 'info')).doc).toBe('text\n\n![Cat|32](cat.png)\n\nmore');
    const content = await page.evaluate(() => document.querySelector('.cm-content')!.clientWidth);
    await open('text\n\n![Cat|100](cat.png)\n\nmore', 0);
    await settled(1);
    const f2 = await frameBox();
    await page.mouse.move(f2.x + 5, f2.y + 5);
    const g2 = (await page.locator('.wx-image-handle').boundingBox())!;
    await page.mouse.move(g2.x + 5, g2.y + 5);
    await page.mouse.down();
    await page.mouse.move(g2.x + 3000, g2.y, { steps: 3 });
    await page.mouse.up();
    expect((await h<{ doc: string }>(page, 'info')).doc).toBe(`text\n\n![Cat|${content}](cat.png)\n\nmore`);

    await h(page, 'dialect', []);
    await open('![a](cat.png) ![b](cat.png)\n\nend');
    await settled(2);
    expect(await page.locator('.wx-image-row.is-grid .wx-image-handle').first().isVisible()).toBe(false);

    await h(page, 'mode', 'reading');
    const f3 = await frameBox();
    await page.mouse.click(f3.x + 5, f3.y + 5);
    await h(page, 'painted');
    expect((await images())[0].frames.some((f) => f.selected)).toBe(false);
  });
});

describe('cover banner', () => {
  const type = { id: 'posts', name: 'Posts', folder: 'posts', imageField: 'cover', altField: 'coverAlt' };

  async function noteWith(frontmatter: Record<string, unknown>) {
    await h(page, 'indexNote', `${root}/posts/note.md`, 'posts/note.md', frontmatter, [type]);
    await h(page, 'open', `${root}/posts/note.md`, '---\ntitle: x\n---\n\nBody');
  }

  it('is drawn only when asked, for a text value of the image field', async () => {
    await vault({ 'posts/c.bmp': PNG });
    await noteWith({ cover: 'c.bmp' });
    expect(await h(page, 'drawnBanner')).toBeNull();
    await h(page, 'banner', true, 180);
    await page.locator('.wx-banner-img').waitFor();
    expect(await h(page, 'drawnBanner')).toMatchObject({ height: '180px', missing: null });
    // A new height redraws it without a document change.
    await h(page, 'banner', true, 240);
    expect(await h(page, 'drawnBanner')).toMatchObject({ height: '240px' });
    await h(page, 'mode', 'source');
    expect(await h(page, 'drawnBanner')).toBeNull();
  });

  it.each([
    ['a list value', { cover: ['c.png'] }, null],
    ['no image field value', { title: 'x' }, null],
    ['a pdf', { cover: 'doc.pdf' }, { missing: 'Cover image not found: doc.pdf' }],
    ['a web image', { cover: 'https://example.org/c.png' }, { img: 'https://example.org/c.png' }],
  ])('%s', async (_n, fm, want) => {
    await vault({});
    await page.route('https://example.org/c.png', (route) => route.fulfill({ body: PNG, contentType: 'image/png' }));
    await h(page, 'banner', true, 180);
    await h(page, 'clearReads');
    await noteWith(fm);
    if (want && 'img' in want) await page.locator('.wx-banner-img').waitFor();
    const drawn = await h(page, 'drawnBanner');
    if (want === null) expect(drawn).toBeNull();
    else expect(drawn).toMatchObject(want);
    expect(await reads()).toEqual([]);
  });
});

describe('embeds', () => {
  it('plays a vault video alone on its line from a blob URL; with text it stays text; a file past the cap is missing', async () => {
    await vault({ 'clip.mp4': Buffer.from('not really a video') });
    await writeFile(join(root, 'big.mp4'), '');
    await truncate(join(root, 'big.mp4'), 51 * 1024 * 1024);
    await open('![[clip.mp4|400]]\n\nSee ![[clip.mp4]] here\n\n![[big.mp4]]\n\nend');
    await page.locator('video.wx-embed-video-el').waitFor({ state: 'attached' });
    await page.locator('.wx-embed-error').waitFor();
    const drawn = await h<{ cls: string; src: string | null; text: string }[]>(page, 'drawnEmbeds');
    expect(drawn.map((d) => d.cls)).toEqual(['wx-embed wx-embed-video', 'wx-embed wx-embed-video']);
    expect(drawn[0].src).toMatch(/^blob:/);
    expect(drawn[1].text).toBe('Missing file: big.mp4');
    // A text line (the embed's brackets hidden as the live preview hides them).
    expect(await h(page, 'lineText', 3)).toBe('See clip.mp4 here');
  });

  it('iframe lines become sandboxed frames, never of our own page; none may navigate the window', async () => {
    await vault({});
    const own = await page.evaluate(() => location.origin);
    const port = new URL(own).port;
    await open(`<iframe src="https://player.example/v" height="10"></iframe>\n\n<iframe src="${own}/x"></iframe>\n\n<iframe src="http://localhost:${port}/x"></iframe>\n\nend`);
    await h(page, 'painted');
    const drawn = await h<{ sandbox: string | null; height: string | null; src: string | null }[]>(page, 'drawnEmbeds');
    expect(drawn.map((d) => [d.src, d.height, d.sandbox])).toEqual([['https://player.example/v', '48px', 'allow-scripts allow-same-origin allow-presentation']]);
    expect(await h(page, 'lineText', 3)).toBe(`<iframe src="${own}/x"></iframe>`);
    // The headless host's own port under another loopback name is our page too.
    expect(await h(page, 'lineText', 5)).toBe(`<iframe src="http://localhost:${port}/x"></iframe>`);
  });

  it('a repository card falls back when the lookup fails, and a second card fails at once', async () => {
    await vault({});
    await h(page, 'script', 'plugin:http|get', { reject: 'could not connect to api.github.com' });
    await open('```embed\nhttps://github.com/owner/repo\n```\n\nend');
    await page.locator('.wx-ee-fallback').waitFor();
    expect(await page.locator('.wx-ee-fallback .wx-ee-title').textContent()).toBe('owner/repo');
    expect(await page.locator('.wx-ee-fallback-note').textContent()).toBe('View on GitHub');
    await open('```embed\nhttps://github.com/owner/repo\n```\n\ntext\n\n```embed\nhttps://github.com/owner/repo\n```\n\nend');
    await page.waitForFunction(() => document.querySelectorAll('.wx-ee-fallback').length === 2);
    expect((await h<{ cmd: string }[]>(page, 'calls')).filter((c) => c.cmd === 'plugin:http|get')).toHaveLength(1);
  });

  it('a preview of a loopback page is refused by the real host, and that server hears nothing', async () => {
    const server = await startHttpServer();
    server.route('GET', '/', { body: '<title>local</title>', contentType: 'text/html' });
    try {
      await vault({});
      await open(`\`\`\`embed\n${server.url('/')}\n\`\`\`\n\nend`);
      await page.locator('.wx-ee-fallback').waitFor();
      expect(await page.locator('.wx-ee-fallback .wx-ee-title').textContent()).toBe('127.0.0.1');
      expect(await page.locator('.wx-ee-fallback-note').textContent()).toBe('Open link');
      expect(server.requests()).toEqual([]);
    } finally {
      await server.close();
    }
  });
});
