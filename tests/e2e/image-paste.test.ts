// Pictures pasted into a note, through the real core: alt text, the stored file's name and
// size, the Markdown image at the selection, and the status line.

import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { h, harnessPerTest, harnessVault, info } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

// A 2×2 PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==';
const screenshot = { name: 'image.png', type: 'image/png', base64: PNG };

let folders = 0;
let root = '';
async function note(text: string, sel: [number, number], settings: Record<string, unknown> = {}) {
  root = join(harnessVault(), `p${++folders}`);
  await mkdir(root, { recursive: true });
  await h(page, 'openProject', harnessVault());
  await h(page, 'mediaRoots', root, null);
  await h(page, 'settings', { askAltText: false, attachmentMode: 'auto', imageMaxWidth: 2400, ...settings });
  await h(page, 'open', `${root}/post.md`, text);
  await h(page, 'select', [sel]);
}

const doc = async () => (await info(page)).doc;
const status = () => h<string>(page, 'status');
const files = async () => (await readdir(root)).sort();
const waitStatus = () => page.waitForFunction(() => (window as unknown as { wxHarness: { status(): string } }).wxHarness.status() !== '');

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

describe('pasting a picture', () => {
  it('stores an unnamed screenshot as pasted-<date>-<n>.png beside the note and links it', async () => {
    await note('before  after\n', [7, 7]);
    expect(await h(page, 'pasteFiles', {}, [screenshot])).toBe(true);
    await waitStatus();
    expect(await status()).toBe('Image saved');
    const stored = await files();
    expect(stored).toHaveLength(1);
    const today = new Date().toISOString().slice(0, 10);
    expect(stored[0]).toMatch(new RegExp(`^pasted-${today}-\\d{1,5}\\.png$`));
    expect(await readFile(join(root, stored[0]))).toEqual(Buffer.from(PNG, 'base64'));
    expect(await doc()).toBe(`before ![](./${stored[0]}) after\n`);
  });

  it('names the file from typed alt text and puts the image over the selection, keeping focus', async () => {
    await note('see THIS here\n', [4, 8], { askAltText: true });
    await h(page, 'pasteFiles', {}, [screenshot]);
    expect(await h(page, 'promptShown')).toMatchObject({ title: 'Describe this image', value: '', okLabel: 'Add image' });
    await h(page, 'answerPrompt', 'A red fox');
    await waitStatus();
    expect(await doc()).toBe('see ![A red fox](./a-red-fox.png) here\n');
    expect(await files()).toEqual(['a-red-fox.png']);
    expect(await h(page, 'hasFocus')).toBe(true);
  });

  it('uses only the image when HTML comes with it; without an image the HTML paste runs', async () => {
    await note('x\n', [1, 1]);
    await h(page, 'pasteFiles', { 'text/html': '<p><b>bold</b></p>', 'text/plain': 'bold' }, [{ ...screenshot, name: 'fox.png' }]);
    await waitStatus();
    expect(await doc()).toBe('x![Fox](./fox.png)\n');
    expect(await h(page, 'pasteFiles', { 'text/html': '<p><b>bold</b></p>', 'text/plain': 'bold' }, [])).toBe(true);
    expect(await doc()).toBe('x![Fox](./fox.png)**bold**\n');
  });

  it('Cancel leaves no trace', async () => {
    await note('x\n', [1, 1], { askAltText: true });
    await h(page, 'pasteFiles', {}, [screenshot]);
    expect(await h(page, 'promptShown')).not.toBeNull();
    await h(page, 'answerPrompt', null);
    await h(page, 'painted');
    expect([await doc(), await files(), await status()]).toEqual(['x\n', [], '']);
  });

  it('says why when the image cannot be written', async () => {
    await note('x\n', [1, 1], { attachmentMode: 'folder', attachmentFolder: 'blocked' });
    await writeFile(join(root, 'blocked'), 'a file where the folder would go');
    await h(page, 'pasteFiles', {}, [screenshot]);
    await waitStatus();
    expect(await status()).toMatch(/^Image paste failed: .+/);
    expect(await doc()).toBe('x\n');
  });

  it('shrinks a 4000 px photo to 2400 and says so', async () => {
    const photo = await page.evaluate(async () => {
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
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return btoa(s);
    });
    await note('x\n', [1, 1]);
    await h(page, 'pasteFiles', {}, [{ name: 'harbour.jpg', type: 'image/jpeg', base64: photo }]);
    await waitStatus();
    expect(await status()).toBe('Image saved at 2400 pixels wide, down from 4000');
    const stored = await readFile(join(root, 'harbour.jpg'));
    expect(jpegWidth(stored)).toBe(2400);
    expect(stored.length).toBeLessThan(Buffer.from(photo, 'base64').length);
    expect(await doc()).toBe('x![Harbour](./harbour.jpg)\n');
  });
});
