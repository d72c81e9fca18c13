// The thumbnail worker in the desktop window's web view: it starts under the page's security
// policy, and its small copy is used whatever image type WebKitGTK's encoder gives for WebP.
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

describe('thumbnails in the desktop window', () => {
  it('makes a small copy of a large picture in the worker', async () => {
    app = await startDesktop({ startPage: 'harness/editor.html' });
    const a = app;
    await until(() => a.js<string>(`return document.documentElement.dataset.harness ?? ''`), (s) => s === 'ready');
    const made = await a.js<{ type: string; width: number; height: number } | null>(`
      const canvas = document.createElement('canvas');
      canvas.width = 4000;
      canvas.height = 3000;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#468';
      ctx.fillRect(0, 0, 4000, 3000);
      const blob = await new Promise((r) => canvas.toBlob(r, 'image/jpeg'));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return await wxHarness.thumbnail(btoa(s), 'image/jpeg', { width: 44, height: 28 });`);
    expect(made).not.toBeNull();
    expect(made!.type).toMatch(/^image\/(webp|png)$/);
    expect([made!.width, made!.height]).toEqual([88, 66]);
  });
});
