// Files that are not text open in the viewer of the real app: a picture with its size, an SVG
// whose script never runs, a PDF in a frame, and a file type nobody can show.

import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { appPage, type AppPage } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
let app: AppPage;

const SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" onload="parent.__svgRan = 'onload'">
<script>parent.__svgRan = 'script'; top.__svgRan = 'script'</script><rect width="40" height="20" fill="red"/></svg>`;
const PDF = `%PDF-1.1
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj
trailer << /Root 1 0 R >>
%%EOF
`;

beforeAll(async () => {
  browser = await launchBrowser();
  // A 4000 × 3000 picture, drawn by the browser itself.
  const maker = await browser.newPage();
  const png = await maker.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 4000;
    canvas.height = 3000;
    const ctx = canvas.getContext('2d')!;
    ctx.fillStyle = '#3a6';
    ctx.fillRect(0, 0, 4000, 3000);
    const blob = await new Promise<Blob>((r) => canvas.toBlob((b) => r(b!), 'image/png'));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  await maker.close();
  vault = await makeVault({ 'note.md': '# Note\n', 'drawing.svg': SVG, 'paper.pdf': PDF, 'phone.heic': 'x'.repeat(1536) });
  await writeFile(join(vault.path, 'photo.png'), Buffer.from(png));
  host = await startHost({ vault: vault.path });
  app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
}, 120_000);
afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await vault?.remove();
});

async function show(name: string) {
  await row(app.page, join(vault.path, name)).click();
  await app.page.locator(`.wx-mv`).waitFor();
  await app.page.waitForFunction((n) => document.querySelector('.wx-tab.is-active')?.textContent?.includes(n), name);
}

describe('the file viewer', () => {
  it('shows a picture with its pixel size and file size', async () => {
    await show('photo.png');
    await app.page.locator('.wx-mv-dims').waitFor();
    expect(await app.page.locator('.wx-mv-footer').innerText()).toMatch(/^photo\.png\s+4000 x 3000 px\s+\d+(\.\d)? KB$/);
    expect(await app.page.locator('.wx-mv img').getAttribute('alt')).toBe('photo.png');
  });

  it('draws an SVG as an image only, so its script never runs', async () => {
    await show('drawing.svg');
    await app.page.waitForFunction(() => (document.querySelector('.wx-mv img') as HTMLImageElement | null)?.complete);
    await app.page.locator('.wx-mv-dims').waitFor();
    expect(await app.page.locator('.wx-mv-dims').innerText()).toBe('40 x 20 px');
    expect(await app.page.evaluate(() => (window as unknown as { __svgRan?: string }).__svgRan ?? null)).toBeNull();
    expect(await app.page.locator('.wx-mv object, .wx-mv embed, .wx-mv svg:not(.wx-mv-icon svg), .wx-mv iframe').count()).toBe(0);
  });

  it('puts a PDF in a frame titled with its name', async () => {
    await show('paper.pdf');
    expect(await app.page.locator('.wx-mv-pdf').getAttribute('title')).toBe('paper.pdf');
    expect(await app.page.locator('.wx-mv-pdf').getAttribute('src')).toMatch(/^blob:/);
  });

  it('says what it cannot show', async () => {
    await show('phone.heic');
    expect((await app.page.locator('.wx-mv-other').innerText()).split('\n').filter((l) => l.trim() !== '')).toEqual([
      'phone.heic',
      '1.5 KB',
      'Wexa cannot display this file type.',
    ]);
  });
});
