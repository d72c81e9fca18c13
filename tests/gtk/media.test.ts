// The note's pictures and media in the desktop window's web view: a vault picture drawn from its
// object URL under our own scheme, and a vault PDF shown in its frame from a blob URL.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
let cleanup: (() => Promise<void>) | null = null;
afterEach(async () => {
  await app?.stop();
  await cleanup?.();
  app = null;
  cleanup = null;
});

// A 2×2 PNG and a one-page PDF.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==', 'base64');
const PDF =
  '%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n' +
  '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF';

describe('media in the desktop window', () => {
  it('draws a vault picture and gives a vault PDF its frame', async () => {
    const vault = await tempDir('wexa-media-');
    cleanup = vault.remove;
    await mkdir(join(vault.path, 'notes'), { recursive: true });
    await writeFile(join(vault.path, 'notes', 'cat.png'), PNG);
    await writeFile(join(vault.path, 'notes', 'doc.pdf'), PDF);
    app = await startDesktop({ startPage: 'harness/editor.html', args: ['--vault', vault.path] });
    const a = app;
    // The page's script is running once the harness says it is ready.
    await until(() => a.js<string>(`return document.documentElement.dataset.harness ?? ''`), (s) => s === 'ready');
    await a.js(`
      await wxHarness.openProject(${JSON.stringify(vault.path)});
      wxHarness.mediaRoots(${JSON.stringify(vault.path)}, null);
      wxHarness.open(${JSON.stringify(join(vault.path, 'notes', 'n.md'))}, '![Cat](cat.png)\\n\\n![[doc.pdf]]\\n\\nend');
      wxHarness.select([[34, 34]]);
      return null;`);
    const drawn = await until(
      () =>
        a.js<{ picture: number; error: string | null; pdf: string | null }>(`
          const img = document.querySelector('.wx-inline-image-img');
          return {
            picture: img && img.complete ? img.naturalWidth : 0,
            error: document.querySelector('.wx-inline-image-error, .wx-embed-error')?.textContent ?? null,
            pdf: document.querySelector('iframe.wx-embed-pdf-el')?.getAttribute('src') ?? null,
          };`),
      (d) => (d.picture > 0 && d.pdf !== null) || d.error !== null,
    );
    expect(drawn.error).toBeNull();
    expect(drawn.picture).toBe(2);
    expect(drawn.pdf).toMatch(/^blob:/);
  });
});
