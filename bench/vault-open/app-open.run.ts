// Opening the real app page on a sized vault of 5,000 notes in git (bench_gen_vault --sized)
// beside its peer, the same page on a vault of one note, in Debian's Chromium against
// wexa-headless --serve --vault: ms from page.goto to the listing answered, to the first frame
// that draws a row of the file tree, to the load's splash gone, and to the last command the open started
// answered (no command asked for a second after it). The two vaults are opened by turns, each by a fresh host and page, and
// the figures are medians. Prints figures; nothing here passes or fails on time.
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { buildDir, startHost, tempDir } from '../../tests/e2e/support/host';

const NOTES = Number(process.env.WEXA_OPEN_NOTES ?? 5000);
const RUNS = Number(process.env.WEXA_OPEN_RUNS ?? 7);
// The open is over once no command was asked for this long.
const QUIET_MS = 1000;

let browser: Browser;
let cleanup: () => Promise<void>;
let big: string;
let small: string;
let config: string;

function inGit(dir: string) {
  const git = (...args: string[]) =>
    execFileSync('git', ['-c', 'user.name=Bench', '-c', 'user.email=bench@example.invalid', ...args], { cwd: dir, stdio: 'ignore' });
  git('init', '-q', '-b', 'main');
  git('add', '-A');
  git('commit', '-q', '-m', 'Notes');
}

beforeAll(async () => {
  const dir = await tempDir('wexa-bench-app-open-');
  cleanup = dir.remove;
  big = join(dir.path, 'big');
  execFileSync(join(buildDir, 'bench/bench_gen_vault'), ['--sized', String(NOTES), big]);
  small = join(dir.path, 'small');
  await mkdir(small);
  await writeFile(join(small, 'note.md'), '---\ntitle: Note\n---\n\nThe only note.\n');
  for (const v of [big, small]) inGit(v);
  // The new files go to disk before the opens are timed, not while they run.
  execFileSync('sync');
  config = join(dir.path, 'config');
  await mkdir(config, { recursive: true, mode: 0o700 });
  browser = await launchBrowser();
}, 300_000);
afterAll(async () => {
  await browser?.close();
  await cleanup?.();
});

type Open = { listed: number; tree: number; loaded: number; done: number; calls: Map<string, number> };

/// Counts the page's commands and answers when the last one in flight was answered after QUIET_MS
/// without a new one, in ms since `start`.
function watchCalls(page: Page, start: number) {
  const calls = new Map<string, number>();
  const listing = new Set<unknown>();
  let listed = 0;
  let open = 0;
  let last = 0;
  page.on('request', (req) => {
    if (req.method() !== 'POST' || !req.url().endsWith('/ipc')) return;
    open += 1;
    last = performance.now();
    try {
      const cmd = (JSON.parse(req.postData() ?? '{}') as { cmd: string }).cmd;
      calls.set(cmd, (calls.get(cmd) ?? 0) + 1);
      if (cmd === 'list_vault') listing.add(req);
    } catch {
      /* not a call */
    }
  });
  const answered = (req: { method: () => string; url: () => string }) => {
    if (req.method() !== 'POST' || !req.url().endsWith('/ipc')) return;
    open -= 1;
    last = performance.now();
    if (listing.has(req) && listed === 0) listed = last - start;
  };
  page.on('requestfinished', answered);
  page.on('requestfailed', answered);
  const quiet = async () => {
    while (open > 0 || performance.now() - last < QUIET_MS) await new Promise((r) => setTimeout(r, 50));
    return last - start;
  };
  return { calls, quiet, listed: () => listed };
}

type FrameMark = Window & { wxTreeFrameAt?: number };

/// Runs in the page before its own code: notes when the first frame that draws a row of the tree
/// begins. Asking the page from here whether a row is visible waits on its thread, which the rest
/// of the open may hold for a while after that frame was drawn.
function markFirstTreeFrame() {
  const seen = new MutationObserver(() => {
    if (!document.querySelector('.wx-tree-row')) return;
    seen.disconnect();
    requestAnimationFrame((at) => ((window as FrameMark).wxTreeFrameAt = at));
  });
  seen.observe(document, { childList: true, subtree: true });
}

async function openOnce(vault: string): Promise<Open> {
  // The last vault and the window's state are the user's: each open starts from the same prefs.
  await writeFile(
    join(config, 'wexa-prefs.json'),
    JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }),
    { mode: 0o600 },
  );
  const host = await startHost({ vault, configDir: config, release: true });
  const page = await browser.newPage();
  try {
    const start = performance.now();
    const { calls, quiet, listed } = watchCalls(page, start);
    await page.addInitScript(markFirstTreeFrame);
    await page.goto(host.url);
    await page.locator('.wx-tree-row').first().waitFor({ state: 'visible', timeout: 120_000 });
    const tree = (await page.evaluate(() => performance.timeOrigin + (window as FrameMark).wxTreeFrameAt!)) - (performance.timeOrigin + start);
    await page.waitForFunction(() => document.querySelector('.wx-boot-splash') === null, null, { timeout: 120_000, polling: 'raf' });
    const loaded = performance.now() - start;
    const done = await quiet();
    return { listed: listed(), tree, loaded, done, calls };
  } finally {
    await page.close();
    await host.stop();
  }
}

const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

it('prints the app-open figures', async () => {
  // One open of each, unmeasured, warms the page cache and the browser's code cache.
  await openOnce(small);
  await openOnce(big);
  const runs: Record<'big' | 'small', Open[]> = { big: [], small: [] };
  for (let r = 0; r < RUNS; r++) {
    runs.small.push(await openOnce(small));
    runs.big.push(await openOnce(big));
  }
  const m = (kind: 'big' | 'small', key: 'listed' | 'tree' | 'loaded' | 'done') => median(runs[kind].map((o) => o[key]));
  const row = (name: string, kind: 'big' | 'small') =>
    `  ${name.padEnd(24)}${(['listed', 'tree', 'loaded', 'done'] as const).map((k) => m(kind, k).toFixed(0).padStart(10)).join('')}`;
  const calls = [...runs.big[0].calls].sort((a, b) => b[1] - a[1]).map(([c, n]) => `${c} ${n}`).join(', ');
  console.log(
    [
      `app-open: the real page in Chromium, page.goto to each moment, medians of ${RUNS} opens by turns, ms`,
      `  vault                       listed      tree    loaded      done`,
      row(`${NOTES.toLocaleString('en-US')} notes`, 'big'),
      row('1 note', 'small'),
      `  ${NOTES.toLocaleString('en-US')} notes above 1 note: tree +${(m('big', 'tree') - m('small', 'tree')).toFixed(0)} (target ≤ 300), ` +
        `done +${(m('big', 'done') - m('small', 'done')).toFixed(0)} (target ≤ 800)`,
      `  commands of one open of ${NOTES.toLocaleString('en-US')} notes: ${calls}`,
    ].join('\n'),
  );
}, 900_000);
