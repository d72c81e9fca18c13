// The app page's boot in Chromium against wexa-headless --serve: milliseconds from navigation to
// the first render (the splash), to the reveal_window call, and to the booted home screen, beside
// the load of a blank page from the same host. Prints figures; nothing here passes or fails on time.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';

const LOADS = Number(process.env.WEXA_BOOT_LOADS ?? 20);

// Runs before the page's own scripts: notes when the splash first appears, when the page asks
// to reveal the window, and when the home screen is there.
const recorder = () => {
  const w = window as unknown as { wxTimes: Record<string, number> };
  w.wxTimes = {};
  const mark = (k: string) => {
    if (!(k in w.wxTimes)) w.wxTimes[k] = performance.now();
  };
  const send = window.fetch;
  window.fetch = function (input: RequestInfo | URL, init?: RequestInit) {
    if (typeof init?.body === 'string' && init.body.includes('"cmd":"reveal_window"')) mark('reveal');
    return send.call(this, input, init);
  };
  new MutationObserver(() => {
    if (document.querySelector('.wx-boot-splash')) mark('firstRender');
    if (document.querySelector('.wx-home, [data-slot="home"]')) mark('booted');
  }).observe(document, { childList: true, subtree: true });
};

let browser: Browser;
let host: Host;
beforeAll(async () => {
  browser = await launchBrowser();
  host = await startHost({ vault: false });
  await browser.context.addInitScript(recorder);
});
afterAll(async () => {
  await host?.stop();
  await browser?.close();
});

// The host's own compression is not the UI's: every load runs as the browser asks (brotli
// accepted) and once more with the assets asked for uncompressed.
type Encoding = 'br' | 'identity';
async function pageFor(encoding: Encoding): Promise<Page> {
  const page = await browser.newPage();
  if (encoding === 'identity') await page.setExtraHTTPHeaders({ 'Accept-Encoding': 'identity' });
  return page;
}

async function blankLoad(encoding: Encoding): Promise<number> {
  const page = await pageFor(encoding);
  await page.goto(`${host.url}harness/blank.html`, { waitUntil: 'load' });
  const at = await page.evaluate(() => (performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming).loadEventEnd);
  await page.close();
  return at;
}

async function appLoad(encoding: Encoding): Promise<Record<'firstRender' | 'reveal' | 'booted', number>> {
  const page = await pageFor(encoding);
  await page.goto(host.url);
  await page.waitForSelector('.wx-home, [data-slot="home"]');
  await page.waitForFunction(() => 'reveal' in (window as unknown as { wxTimes: object }).wxTimes);
  const times = await page.evaluate(() => (window as unknown as { wxTimes: Record<string, number> }).wxTimes);
  await page.close();
  return times as Record<'firstRender' | 'reveal' | 'booted', number>;
}

function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

it('prints the boot figures', async () => {
  const lines = [`ui-boot: ${LOADS} loads each, ms from navigation start (median / p95)`];
  for (const encoding of ['br', 'identity'] as const) {
    // One unmeasured load of each warms the host and the browser cache.
    await blankLoad(encoding);
    await appLoad(encoding);
    const rows: Record<string, number[]> = { 'blank page load': [], 'first render': [], reveal_window: [], booted: [] };
    for (let i = 0; i < LOADS; i++) {
      rows['blank page load'].push(await blankLoad(encoding));
      const t = await appLoad(encoding);
      rows['first render'].push(t.firstRender);
      rows.reveal_window.push(t.reveal);
      rows.booted.push(t.booted);
    }
    lines.push(encoding === 'br' ? ' Accept-Encoding as the browser sends it (brotli accepted):' : ' Accept-Encoding: identity (assets as stored):');
    for (const [name, values] of Object.entries(rows))
      lines.push(`  ${name.padEnd(16)} ${quantile(values, 0.5).toFixed(1).padStart(8)} / ${quantile(values, 0.95).toFixed(1).padStart(8)}`);
    const first = quantile(rows['first render'], 0.5);
    const blank = quantile(rows['blank page load'], 0.5);
    lines.push(`  first render beside the blank page's load (median): ${first.toFixed(1)} vs ${blank.toFixed(1)} ms (target first render ≤ 300)`);
    const gap = quantile(rows.reveal_window, 0.5) - blank;
    lines.push(`  reveal after the blank page's load (median): ${gap.toFixed(1)} ms (target ≤ 250)`);
  }
  console.log(lines.join('\n'));
});
