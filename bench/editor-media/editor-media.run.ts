// Scrolling a generated 2,000-line note with 200 pictures, 20 vault videos and 20 provider cards
// (their lookups failing at once, as offline): frames per second and the JS heap while scrolling
// top to bottom and back, the object URLs held, and the file reads while typing 100 characters
// in it. Targets: ≥ 50 FPS, ≤ 64 object URLs, no reads while typing. Prints figures; nothing
// here passes or fails on time.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';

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

// A 64×40 PNG, one file per picture so the cache holds more than it may keep.
function png(seed: number): Buffer {
  const chunk = (t: string, d: Buffer) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(d.length);
    const body = Buffer.concat([Buffer.from(t), d]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body) >>> 0);
    return Buffer.concat([len, body, crc]);
  };
  const w = 64;
  const h = 40;
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) raw.set([(seed * 37) % 256, (x * 4) % 256, (y * 6) % 256], y * (w * 3 + 1) + 1 + x * 3);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function note(): string {
  const out: string[] = [];
  let pics = 0;
  let videos = 0;
  let cards = 0;
  for (let i = 0; out.length < 2000; i++) {
    out.push(`## Section ${i}`, `Some text of section ${i} with **bold** and a [link](x-${i}.md).`, '');
    if (pics < 200) out.push(`![Picture ${pics}|240](img/p${pics++}.png)`, '');
    if (i % 10 === 0 && videos < 20) out.push(`![[media/v${videos++}.mp4]]`, '');
    if (i % 10 === 5 && cards < 20) out.push('```embed', `https://github.com/owner/repo-${cards++}`, '```', '');
    out.push('More text after the pieces of this section.', '');
  }
  return out.slice(0, 2000).join('\n');
}

async function scrollFigures(page: Page) {
  return page.evaluate(async () => {
    const scroller = document.querySelector<HTMLElement>('.cm-scroller')!;
    const frames: number[] = [];
    const heap: number[] = [];
    const mem = () => (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? 0;
    let last = performance.now();
    const step = async (to: number) => {
      scroller.scrollTop = to;
      await new Promise<void>((r) =>
        requestAnimationFrame(() => {
          const now = performance.now();
          frames.push(now - last);
          last = now;
          r();
        }),
      );
    };
    const max = () => scroller.scrollHeight - scroller.clientHeight;
    for (let y = 0; y < max(); y += 60) {
      await step(y);
      if (frames.length % 50 === 0) heap.push(mem());
    }
    for (let y = max(); y > 0; y -= 60) await step(y);
    const sorted = [...frames].sort((a, b) => a - b);
    const avg = frames.reduce((a, b) => a + b, 0) / frames.length;
    return { frames: frames.length, fps: 1000 / avg, p95: sorted[Math.floor(sorted.length * 0.95)], heapMb: Math.max(...heap, mem()) / 2 ** 20 };
  });
}

it('scrolls and types in a note of pictures, videos and cards', async () => {
  const root = join(host.vault!, 'bench');
  await mkdir(join(root, 'img'), { recursive: true });
  await mkdir(join(root, 'media'), { recursive: true });
  for (let i = 0; i < 200; i++) await writeFile(join(root, 'img', `p${i}.png`), png(i));
  for (let i = 0; i < 20; i++) await writeFile(join(root, 'media', `v${i}.mp4`), Buffer.alloc(4096, i));
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1200, height: 900 });
  await openHarness(page, host.url, 'editor');
  const call = (op: string, ...args: unknown[]) =>
    page.evaluate(([o, a]) => (window as unknown as { wxHarness: Record<string, (...x: unknown[]) => unknown> }).wxHarness[o as string](...(a as unknown[])), [op, args] as const);
  await call('script', 'plugin:http|get', { reject: 'could not connect to api.github.com' });
  await call('openProject', host.vault);
  await call('mediaRoots', root, null);
  const text = note();
  await call('open', `${root}/note.md`, text);
  await call('select', [[0, 0]]);
  await page.waitForTimeout(500);
  const scroll = await scrollFigures(page);
  const urls = await page.evaluate(() => document.querySelectorAll('img.wx-inline-image-img').length);
  const cached = (await call('heldMediaUrls')) as number;
  const picturesHeld = (await call('heldImageUrls')) as number;
  // Typing 100 characters in the middle, once its pictures are drawn: reads counted from the first key.
  const middle = text.indexOf('## Section 100');
  await call('goToPosition', middle);
  await page.waitForTimeout(1000);
  await call('clearReads');
  await page.locator('.cm-content').focus();
  for (let i = 0; i < 100; i++) await page.keyboard.type('x');
  await page.waitForTimeout(300);
  const reads = ((await call('reads')) as string[]).length;
  console.log(
    [
      'editor-media: a 2,000-line note, 200 pictures, 20 videos, 20 cards',
      `  scrolling down and up     ${scroll.fps.toFixed(1).padStart(7)} FPS (target ≥ 50), p95 frame ${scroll.p95.toFixed(1)} ms over ${scroll.frames} frames`,
      `  JS heap while scrolling   ${scroll.heapMb.toFixed(1).padStart(7)} MB`,
      `  object URLs held          ${String(picturesHeld).padStart(7)} pictures (target ≤ 64), ${cached} media kept 30 s after use, ${urls} pictures drawn at the end`,
      `  reads while typing 100    ${String(reads).padStart(7)} (target 0)`,
    ].join('\n'),
  );
  await page.close();
});
