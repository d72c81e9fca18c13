// Applying the settings (palette variables, sizes, classes, window background) in Chromium:
// the median and p95 of 200 runs after a warm-up, each with another palette or scheme so every
// run changes what it writes. Prints figures; nothing here passes or fails on time.
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';

const RUNS = 200;

let browser: Browser;
let host: Host;
beforeAll(async () => {
  browser = await launchBrowser();
  host = await startHost({ vault: false });
});
afterAll(async () => {
  await host?.stop();
  await browser?.close();
});

it('prints ms per Apply', async () => {
  const page = await browser.newPage();
  await openHarness(page, host.url, 'apply');
  await page.evaluate(() => window.wexaApply.time(20));
  const times = (await page.evaluate((n) => window.wexaApply.time(n), RUNS)).sort((a, b) => a - b);
  const q = (p: number) => times[Math.min(times.length - 1, Math.floor(p * times.length))].toFixed(3);
  console.log(`ui-apply: ${RUNS} runs (target: median under 2 ms)\n  median ${q(0.5)} ms   p95 ${q(0.95)} ms   max ${q(1)} ms`);
});

declare global {
  interface Window {
    wexaApply: { time: (runs: number) => number[] };
  }
}
