// Bridge figures of the headless host: round trips of a trivial in-place command over stdio and
// from a page in Chromium, a 10 MiB byte answer into a Uint8Array in the page, and the time from
// starting the host to the page's first paint. Figures only; nothing passes or fails.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';
import { fmt, hosts, lineHost, median, onboardedConfig, scratch } from './bridge_lib.js';

const MiB10 = 10 * 1024 * 1024;

async function stdio() {
  const tmp = scratch();
  const host = lineHost(join(hosts, 'wexa-headless'), ['--stdio', '--config-dir', tmp.dir]);
  const n = 5000;
  for (let i = 0; i < 500; i++) await host.send({ cmd: 'reveal_window', args: {} });
  let t = performance.now();
  for (let i = 0; i < n; i++) await host.send({ cmd: 'reveal_window', args: {} });
  const oneAtATime = n / ((performance.now() - t) / 1000);
  t = performance.now();
  await Promise.all(Array.from({ length: n }, () => host.send({ cmd: 'reveal_window', args: {} })));
  const inFlight = n / ((performance.now() - t) / 1000);
  host.child.stdin.end();
  await new Promise((r) => host.child.once('exit', r));
  tmp.remove();
  console.log(`stdio    reveal_window round trips: ${fmt(oneAtATime)}/s one at a time, ${fmt(inFlight)}/s with ${fmt(n)} in flight`);
}

async function serve() {
  const tmp = scratch();
  const started = Date.now();
  const child = spawn(join(hosts, 'wexa-headless-test'), ['--serve', '--config-dir', onboardedConfig(join(tmp.dir, 'config'))], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const url = await new Promise((r) => createInterface({ input: child.stdout }).once('line', r));
  const listening = Date.now() - started;
  const browser = await chromium.launchPersistentContext(join(tmp.dir, 'profile'), {
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    const paint = await page.evaluate(async () => {
      for (;;) {
        const e = performance.getEntriesByName('first-contentful-paint')[0];
        if (e) return e.startTime;
        await new Promise((r) => setTimeout(r, 10));
      }
    });
    console.log(`serve    host start to URL: ${fmt(listening)} ms; page navigation to first paint: ${fmt(paint)} ms (browser already running)`);

    await page.goto(`${url}harness/bridge.html`);
    await page.waitForFunction(() => document.documentElement.dataset.harness === 'ready');
    const rps = await page.evaluate(async () => {
      for (let i = 0; i < 200; i++) await window.wexa.invoke('reveal_window');
      const n = 1000;
      const t = performance.now();
      for (let i = 0; i < n; i++) await window.wexa.invoke('reveal_window');
      return n / ((performance.now() - t) / 1000);
    });
    console.log(`serve    reveal_window round trips from the page: ${fmt(rps)}/s one at a time`);
    const times = await page.evaluate(async (count) => {
      const out = [];
      for (let i = 0; i < 5; i++) {
        const t = performance.now();
        const bytes = await window.wexa.invoke('test_bytes', { count });
        if (!(bytes instanceof Uint8Array) || bytes.length !== count) throw new Error('wrong answer');
        out.push(performance.now() - t);
      }
      return out;
    }, MiB10);
    console.log(`serve    10 MiB byte answer into a Uint8Array: ${fmt(median(times), 1)} ms (median of 5; the host makes the bytes too)`);
  } finally {
    await browser.close();
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
    tmp.remove();
  }
}

await stdio();
await serve();
