// Applying the settings (palette variables, sizes, classes, window background) in Chromium:
// the median and p95 of 200 runs after a warm-up, each with another palette or scheme so every
// run changes what it writes. Prints figures; nothing here passes or fails on time.
import { it } from 'vitest';
import { harnessPagesPerFile } from '../harness-pages';

const RUNS = 200;

const harnessPage = harnessPagesPerFile('apply');

it('prints ms per Apply', async () => {
  const page = await harnessPage();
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
