// One search pass of the Settings screen over every tab's rows in Chromium, on a copy of the blog
// site: 50 keys typed (phrases typed letter by letter), the median and p95 of the pass that runs
// for each. Prints figures; nothing here passes or fails on time.
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';
import { copyFixture, waitForTree, type TempVault } from '../../tests/e2e/vault-page';
import { appPage } from '../../tests/e2e/app-page';
import { join } from 'node:path';

const PHRASES = ['zen padding', 'title length', 'spellcheck', 'date format', 'stock provider', 'hotkey'];

let browser: Browser;
let host: Host;
let site: TempVault;
beforeAll(async () => {
  browser = await launchBrowser();
  site = await copyFixture('blog-site');
  host = await startHost({ vault: join(site.path, 'src/content') });
});
afterAll(async () => {
  await host?.stop();
  await browser?.close();
  await site?.remove();
});

it('prints ms per search pass', async () => {
  const app = await appPage(browser);
  await openHarness(app.page, host.url, 'settings');
  await waitForTree(app);
  await app.page.evaluate(() => window.wexaSettings.open('content'));
  await app.page.getByRole('dialog', { name: 'Settings' }).waitFor();
  const keys: string[] = [];
  for (const phrase of PHRASES) for (let i = 1; i <= phrase.length && keys.length < 50; i++) keys.push(phrase.slice(0, i));
  // A warm-up round, then the measured one.
  await app.page.evaluate((k) => window.wexaSettings.timeSearch(k), keys.slice(0, 10));
  const { ms, rows } = await app.page.evaluate((k) => window.wexaSettings.timeSearch(k), keys);
  const times = [...ms].sort((a, b) => a - b);
  const q = (p: number) => times[Math.min(times.length - 1, Math.floor(p * times.length))].toFixed(3);
  console.log(`settings-search: ${keys.length} typed keys over ${rows} rows (proposed: p95 under 16 ms)\n  median ${q(0.5)} ms   p95 ${q(0.95)} ms   max ${q(1)} ms`);
});
