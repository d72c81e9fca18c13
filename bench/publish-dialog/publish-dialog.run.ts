// The publish dialog in the real app against wexa-headless --serve, on a site repository with
// 2,000 changed files (500 notes in the content folder, 1,500 data files outside it): ms from
// git_status's answer to the "ready" stage, and from opening to the finished publish checks.
// Prints figures; nothing here passes or fails on time.
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const NOTES = 500;
const OUTSIDE = 1_500;
const RUNS = 5;

const git = (cwd: string, ...args: string[]) => execFileSync('git', args, { cwd, encoding: 'utf8' });

async function site(dir: string, round: number) {
  for (let i = 0; i < NOTES; i++)
    await writeFile(
      join(dir, 'src/content/blog', `post-${i}.md`),
      `---\ntitle: Post ${i}\n---\n\nBody ${round} of post ${i}, with [a link](/blog/post-${(i + 1) % NOTES}) and %%a comment%%.\n`,
    );
  for (let i = 0; i < OUTSIDE; i++) await writeFile(join(dir, 'src/data', `item-${i}.json`), JSON.stringify({ i, round }));
}

let browser: Browser;
let host: Host;
let page: Page;
let cleanup: () => Promise<void>;

beforeAll(async () => {
  const tmp = await tempDir('wexa-bench-publish-');
  cleanup = tmp.remove;
  const dir = join(tmp.path, 'site');
  await mkdir(join(dir, 'src/content/blog'), { recursive: true });
  await mkdir(join(dir, 'src/data'), { recursive: true });
  await writeFile(join(dir, 'package.json'), JSON.stringify({ name: 'site', dependencies: { astro: '5.18.2' } }));
  await writeFile(join(dir, 'astro.config.mjs'), 'export default {};\n');
  await site(dir, 0);
  git(tmp.path, 'init', '-q', '-b', 'main', dir);
  git(dir, 'add', '-A');
  git(dir, '-c', 'user.name=Bench', '-c', 'user.email=bench@example.org', 'commit', '-qm', 'Start');
  await site(dir, 1);
  const config = join(tmp.path, 'config');
  await mkdir(config);
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: dir, configDir: config });
  browser = await launchBrowser();
  page = await browser.newPage();
  // Notes when each git_status answer reached the page.
  await page.addInitScript(() => {
    const w = window as unknown as { gitStatusAt: number[] };
    w.gitStatusAt = [];
    const plain = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      const answer = await plain(input, init);
      if (typeof init?.body === 'string' && init.body.startsWith('{"cmd":"git_status"')) {
        await answer.clone().arrayBuffer();
        w.gitStatusAt.push(performance.now());
      }
      return answer;
    };
  });
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
}, 300_000);
afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await cleanup?.();
});

const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

it('prints the publish dialog figures', async () => {
  const ready: number[] = [];
  const checks: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const opened = await page.evaluate(() => performance.now());
    await page.keyboard.press('Control+Shift+S');
    await page.waitForSelector('.wx-pub[data-stage="ready"]', { timeout: 120_000 });
    const readyAt = await page.evaluate(() => performance.now());
    await page.waitForSelector('.wx-pub[data-checks="done"]', { timeout: 120_000 });
    const doneAt = await page.evaluate(() => performance.now());
    const statusAt = await page.evaluate(() => (window as unknown as { gitStatusAt: number[] }).gitStatusAt.at(-1) ?? 0);
    ready.push(readyAt - statusAt);
    checks.push(doneAt - opened);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.wx-pub', { state: 'detached' });
  }
  console.log(`publish-dialog: ${NOTES + OUTSIDE} changes, ${NOTES} notes, ${RUNS} runs`);
  console.log(`  ready after git_status answered: median ${median(ready).toFixed(0)} ms, max ${Math.max(...ready).toFixed(0)} ms (target 300)`);
  console.log(`  opening to finished checks: median ${median(checks).toFixed(0)} ms, max ${Math.max(...checks).toFixed(0)} ms (target 2000)`);
}, 600_000);
