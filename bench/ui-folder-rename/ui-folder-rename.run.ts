// A folder of 20 notes and one of 200, in a generated vault of 5,000 linked notes, renamed from
// the file tree: ms from the prompt's Enter to the "Renamed to" status, and the rewrite_links
// calls inside that time with their summed share (one call rewrites the links to all the
// folder's notes). Prints figures; nothing here passes or fails on time.
import { spawnSync } from 'node:child_process';
import { mkdir, rename, writeFile } from 'node:fs/promises';
import type { CDPSession } from 'playwright-core';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import type { Page, Request } from 'playwright-core';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { buildDir, startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const NOTES = 5000;
const RUNS = 3;
// WEXA_BENCH_PROFILE=<dir> writes a Chromium CPU profile of each 200-note rename there
// (<dir>/rename-200-<run>.cpuprofile, loadable in DevTools' Performance panel).
const PROFILE_DIR = process.env.WEXA_BENCH_PROFILE ?? '';

let browser: Browser;
let host: Host;
let page: Page;
let cleanup: () => Promise<void>;
let vault: string;

// Start and end times of every command the page sent.
const calls: { cmd: string; start: number; end: number }[] = [];

beforeAll(async () => {
  const dir = await tempDir('wexa-bench-rename-');
  cleanup = dir.remove;
  vault = join(dir.path, 'vault');
  const gen = spawnSync(join(buildDir, 'bench/bench_gen_vault'), [String(NOTES), vault], { encoding: 'utf8' });
  if (gen.status !== 0) throw new Error(`bench_gen_vault failed: ${gen.stderr}`);
  // set20 takes 20 notes of f0, set200 the 200 of f1 to f4: notes the others link to.
  await mkdir(join(vault, 'set20'));
  for (let k = 0; k < 20; k++) await rename(join(vault, 'f0', `n${k * 100}.md`), join(vault, 'set20', `n${k * 100}.md`));
  await mkdir(join(vault, 'set200'));
  for (let f = 1; f <= 4; f++)
    for (let k = 0; k < 50; k++) await rename(join(vault, `f${f}`, `n${k * 100 + f}.md`), join(vault, 'set200', `n${k * 100 + f}.md`));
  const config = join(dir.path, 'config');
  await mkdir(config);
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  host = await startHost({ vault, configDir: config, release: true });
  browser = await launchBrowser();
  page = await browser.newPage();
  const started = new Map<Request, { cmd: string; start: number }>();
  page.on('request', (r) => {
    if (r.method() !== 'POST' || !r.url().endsWith('/ipc')) return;
    const cmd = /"cmd":"([a-z_:|]+)"/.exec(r.postData() ?? '')?.[1] ?? '?';
    started.set(r, { cmd, start: performance.now() });
  });
  page.on('requestfinished', (r) => {
    const s = started.get(r);
    if (s) calls.push({ ...s, end: performance.now() });
  });
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
  await page.waitForSelector('.wx-boot-splash', { state: 'detached', timeout: 600_000 });
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await cleanup?.();
});

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/// Renames a top-level folder from its row's menu; answers ms from Enter to the status and the
/// rewrite calls inside that time.
type Run = { ms: number; calls: number; rewriteMs: number; others: string };

async function renameFolder(from: string, to: string, profileTo = ''): Promise<Run> {
  await page.locator(`.wx-tree-row[data-path="${join(vault, from)}"]`).click({ button: 'right' });
  await page.locator('.wx-context-menu .wx-menu-item', { hasText: 'Rename folder' }).click();
  // When the folder is one a collection loads from, the question comes first.
  const question = page.locator('.wx-confirm .wx-btn-primary');
  const input = page.locator('.wx-prompt input');
  await question.or(input).first().waitFor();
  if (await question.count()) await question.click();
  await input.waitFor();
  await input.fill(to);
  let cdp: CDPSession | null = null;
  if (profileTo !== '') {
    cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const t0 = performance.now();
  await input.press('Enter');
  await page.locator('.status-msg', { hasText: `Renamed to ${to}` }).waitFor({ timeout: 900_000 });
  const t1 = performance.now();
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    await writeFile(profileTo, JSON.stringify(profile));
    await cdp.detach();
  }
  const inside = calls.filter((c) => c.start >= t0 && c.end <= t1);
  const mine = inside.filter((c) => c.cmd === 'rewrite_links');
  // The other commands of the rename, summed per name (they may overlap).
  const byName = new Map<string, number>();
  for (const c of inside) if (c.cmd !== 'rewrite_links') byName.set(c.cmd, (byName.get(c.cmd) ?? 0) + (c.end - c.start));
  const others = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 4).map(([n, v]) => `${n} ${v.toFixed(0)} ms`).join(', ');
  return { ms: t1 - t0, calls: mine.length, rewriteMs: mine.reduce((s, r) => s + (r.end - r.start), 0), others };
}

it('folder renames', async () => {
  for (const [folder, size] of [
    ['set20', 20],
    ['set200', 200],
  ] as const) {
    const runs: Run[] = [];
    let name: string = folder;
    for (let r = 1; r <= RUNS; r++) {
      const next = `${folder}-r${r}`;
      const profileTo = PROFILE_DIR !== '' && size === 200 ? join(PROFILE_DIR, `rename-${size}-${r}.cpuprofile`) : '';
      runs.push(await renameFolder(name, next, profileTo));
      name = next;
    }
    const ms = runs.map((x) => x.ms);
    const m = median(ms);
    const run = runs[ms.indexOf(m)];
    console.log(
      `rename of a folder of ${size} notes in a ${NOTES}-note vault: median ${m.toFixed(0)} ms (runs: ${ms.map((x) => x.toFixed(0)).join(', ')}); ` +
        `${run.calls} rewrite_links calls, ${run.rewriteMs.toFixed(0)} ms (${((run.rewriteMs / m) * 100).toFixed(0)}% of the time); ` +
        `other commands: ${run.others}` +
        (size === 200 ? ' (target under 10,000 ms)' : ''),
    );
  }
});
