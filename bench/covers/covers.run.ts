// Resolving the cover thumbnails (540 × 150) of 500 entries at once, each a 2,000 × 1,500 JPEG in
// the vault: cold (empty caches: the image found, read through the core and drawn by the page's
// thumbnail worker) and warm (every cover cached), beside the thumbnail service alone drawing
// the same pictures already in memory. Targets: warm ≤ 50 ms; cold ≤ 1.2 × the service alone.
// Prints figures; nothing here passes or fails on time.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';

const COVERS = Number(process.env.WEXA_BENCH_COVERS ?? 500);
// Distinct pictures; the covers use them in turn. Every cover is its own file, read and decoded
// on its own, so repeating a picture saves nothing.
const PICTURES = 20;
const ROUNDS = Number(process.env.WEXA_BENCH_ROUNDS ?? 3);

let browser: Browser;
let host: Host;
beforeAll(async () => {
  browser = await launchBrowser();
  host = await startHost();
});
afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (n: number) => `${n.toFixed(n < 100 ? 1 : 0)} ms`;

it('covers', async () => {
  const page = await browser.newPage();
  await openHarness(page, host.url, 'editor');
  const t0 = performance.now();
  // Photo-like pictures: gradients, soft shapes and grain, encoded as the page's canvas does.
  const pictures = await page.evaluate(async (n) => {
    const out: string[] = [];
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let p = 0; p < n; p++) {
      const canvas = new OffscreenCanvas(2000, 1500);
      const ctx = canvas.getContext('2d')!;
      const sky = ctx.createLinearGradient(0, 0, 2000, 1500);
      sky.addColorStop(0, `hsl(${rand() * 360} 60% 55%)`);
      sky.addColorStop(1, `hsl(${rand() * 360} 50% 25%)`);
      ctx.fillStyle = sky;
      ctx.fillRect(0, 0, 2000, 1500);
      for (let i = 0; i < 400; i++) {
        ctx.fillStyle = `hsl(${rand() * 360} ${30 + rand() * 50}% ${20 + rand() * 60}% / 0.5)`;
        ctx.beginPath();
        ctx.arc(rand() * 2000, rand() * 1500, 10 + rand() * 160, 0, Math.PI * 2);
        ctx.fill();
      }
      // Grain from one noise tile laid over the whole picture: the encoder meets photo-like
      // detail everywhere without a pass over every pixel in script.
      const tile = new OffscreenCanvas(250, 250);
      const tctx = tile.getContext('2d')!;
      const noise = tctx.createImageData(250, 250);
      for (let i = 0; i < noise.data.length; i += 4) {
        const g = rand() * 255;
        noise.data.set([g, g, g, 40], i);
      }
      tctx.putImageData(noise, 0, 0);
      ctx.fillStyle = ctx.createPattern(tile, 'repeat')!;
      ctx.fillRect(0, 0, 2000, 1500);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.85 })).arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      out.push(btoa(s));
    }
    return out;
  }, PICTURES);
  console.log(`generated ${PICTURES} pictures in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  const vault = host.vault!;
  await mkdir(join(vault, 'posts/covers'), { recursive: true });
  for (let i = 0; i < COVERS; i++) await writeFile(join(vault, `posts/covers/p${i}.jpg`), Buffer.from(pictures[i % PICTURES], 'base64'));

  const r = await page.evaluate(
    ([v, n, rounds]) =>
      (window as unknown as { wxHarness: { benchCovers(v: string, n: number, r: number): Promise<{ cold: number[]; warm: number[]; peer: number[]; drawn: number; bytes: number }> } }).wxHarness.benchCovers(v, n, rounds),
    [vault, COVERS, ROUNDS] as const,
  );
  const cold = median(r.cold);
  const warm = median(r.warm);
  const peer = median(r.peer);
  const mb = (r.bytes / COVERS / 1024).toFixed(0);
  console.log(`covers: ${COVERS} entries, ${r.drawn} covers drawn, 2,000 × 1,500 JPEGs of ${mb} KiB on average, median of ${ROUNDS} rounds`);
  console.log(`covers cold (find, read through the core, draw): ${ms(cold)} (x${(cold / peer).toFixed(2)} the service alone; target ≤ x1.2)`);
  console.log(`covers warm (all cached): ${ms(warm)} (target ≤ 50 ms)`);
  console.log(`peer: thumbnail service alone, the same ${COVERS} pictures from memory: ${ms(peer)}`);
  await page.close();
});
