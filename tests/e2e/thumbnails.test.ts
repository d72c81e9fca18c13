// The page's thumbnail worker in Chromium: small WebP copies of large pictures only, with the
// picture's orientation tag applied.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { h, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

/// A picture of the given size and type drawn by the page, as base64.
const picture = (width: number, height: number, type: string) =>
  page.evaluate(
    async ([w, h, t]) => {
      const canvas = new OffscreenCanvas(w, h);
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = '#468';
      ctx.fillRect(0, 0, w, h);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: t })).arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return btoa(s);
    },
    [width, height, type] as const,
  );

describe('thumbnails', () => {
  it('makes an 88 px WebP of a 4000 × 3000 photo for a 44 × 28 box, and none for a small picture', async () => {
    const big = await picture(4000, 3000, 'image/jpeg');
    expect(await h(page, 'thumbnail', big, 'image/jpeg', { width: 44, height: 28 })).toMatchObject({ type: 'image/webp', width: 88, height: 66 });
    expect(await h(page, 'thumbnail', big, 'image/jpeg', { width: 44, height: 28 }, true)).toMatchObject({ width: 88, height: 66 });
    const small = await picture(120, 80, 'image/png');
    expect(await h(page, 'thumbnail', small, 'image/png', { width: 44, height: 28 })).toBeNull();
    expect(await h(page, 'thumbnail', small, 'image/png', { width: 44, height: 28 }, true)).toMatchObject({ width: 120, height: 80 });
  });

  it('turns a photo by its orientation tag before sizing it', async () => {
    // A 4000 × 2000 JPEG whose EXIF tag says "rotate 90°": shown 2000 wide and 4000 high.
    const jpeg = Buffer.from(await picture(4000, 2000, 'image/jpeg'), 'base64');
    const exif = Buffer.from([
      0xff, 0xe1, 0x00, 0x22, 0x45, 0x78, 0x69, 0x66, 0x00, 0x00, 0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    ]);
    const tagged = Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)]).toString('base64');
    expect(await h(page, 'thumbnail', tagged, 'image/jpeg', { width: 100, height: 100, fit: 'contain' })).toMatchObject({ width: 100, height: 200 });
  });
});
