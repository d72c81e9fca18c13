// What the core and the app page hold once the page has loaded a vault: wexa-headless --serve
// (the release build) on a generated vault of 5,000 notes (bench/gen_vault.h: about 5 KB and 10
// links each; its hundred folders sit at the top, which the tree opens, so all 5,100 rows are
// drawn) opened by the app page in Debian's Chromium, beside the same with an empty vault
// and a static page with the app's style sheets. Each round measures the three one after
// another, each with a fresh host and browser, and the figures are medians over the rounds.
// Memory is a count, not a time, so the machine's load moves these figures little.
// Per measure: the core's resident set (and its anonymous part); the bytes its allocator has in
// use and the freed bytes it keeps in its arenas, whether or not their pages went back to the
// system (glibc's malloc_stats through gdb, when gdb is installed); the page's JS heap after a
// full collection, its DOM nodes and layout objects; and the private memory of the browser's
// renderers. The last vault round also prints, from a sampling heap profile taken over the
// page's load, which functions allocated what the page still holds.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { summariseHeap, type HeapNode } from '../cpu-profile';
import { launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { buildDir, repoRoot, startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const NOTES = Number(process.env.WEXA_MEMORY_NOTES ?? 5000);
const ROUNDS = Number(process.env.WEXA_MEMORY_ROUNDS ?? 3);
// The page is loaded when no command has been in flight for this long after the last answer.
const QUIET_MS = 2000;

type Kind = 'vault' | 'empty' | 'static';
type Figures = { rss?: number; anon?: number; mallocInUse?: number; mallocKept?: number; jsHeap: number; nodes: number; layoutObjects: number; renderers: number };

let vault: string;
let cleanup: () => Promise<void>;
beforeAll(async () => {
  const dir = await tempDir('wexa-bench-memory-');
  cleanup = dir.remove;
  vault = join(dir.path, 'vault');
  execFileSync(join(buildDir, 'bench/bench_gen_vault'), [String(NOTES), vault]);
}, 300_000);
afterAll(async () => cleanup?.());

const kb = (status: string, field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? NaN) * 1024;

/// The private memory (not shared with any other process) of every renderer process under the
/// browser whose profile is `profile`: the proportional set moves with whatever other browsers
/// the machine runs at the time.
function rendererPrivate(profile: string): number {
  const procs = new Map<number, { ppid: number; cmd: string }>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      procs.set(Number(name), { ppid, cmd: readFileSync(`/proc/${name}/cmdline`, 'utf8') });
    } catch {
      // The process ended while being read.
    }
  }
  const roots = new Set([...procs].filter(([, p]) => p.cmd.includes(`--user-data-dir=${profile}`)).map(([pid]) => pid));
  const under = (pid: number): boolean => {
    for (let at = procs.get(pid)?.ppid; at !== undefined && at > 1; at = procs.get(at)?.ppid) if (roots.has(at)) return true;
    return false;
  };
  let bytes = 0;
  for (const [pid, p] of procs) {
    if (!p.cmd.includes('--type=renderer') || !under(pid)) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      bytes += kb(rollup, 'Private_Clean') + kb(rollup, 'Private_Dirty');
    } catch {
      // Gone.
    }
  }
  return bytes;
}

/// The bytes glibc's allocator has handed out and not taken back, and those it holds freed but
/// has not given back to the system, summed over its arenas: read by having gdb call
/// malloc_stats() in the process (it writes to the process's stderr).
async function mallocStats(host: Host): Promise<{ inUse: number; kept: number } | undefined> {
  if (!existsSync('/usr/bin/gdb')) return undefined;
  const before = host.stderr().length;
  const r = spawnSync('gdb', ['-p', String(host.process.pid), '-batch', '-nx', '-ex', 'call (void) malloc_stats()'], { encoding: 'utf8' });
  if (r.status !== 0) return undefined;
  const stats = /Total \(incl\. mmap\):\s*\nsystem bytes\s*=\s*(\d+)\s*\nin use bytes\s*=\s*(\d+)/;
  // The host's stderr is read by this process's event loop, which gdb's run held up.
  for (let i = 0; i < 40 && !stats.test(host.stderr().slice(before)); i++) await new Promise((r) => setTimeout(r, 50));
  const m = stats.exec(host.stderr().slice(before));
  return m ? { inUse: Number(m[2]), kept: Number(m[1]) - Number(m[2]) } : undefined;
}

// Counts the commands in flight and when the last one was answered.
const ipcWatch = () => {
  const w = window as unknown as { wxIpc: { inFlight: number; last: number; answered: number } };
  w.wxIpc = { inFlight: 0, last: 0, answered: 0 };
  const send = window.fetch;
  window.fetch = async function (input: RequestInfo | URL, init?: RequestInit) {
    const ipc = String(input instanceof Request ? input.url : input).endsWith('/ipc');
    if (ipc) w.wxIpc.inFlight++;
    try {
      const res = await send.call(this, input, init);
      if (ipc) await res.clone().arrayBuffer();
      return res;
    } finally {
      if (ipc) {
        w.wxIpc.inFlight--;
        w.wxIpc.answered++;
        w.wxIpc.last = performance.now();
      }
    }
  };
};

async function settled(page: Page, kind: Kind) {
  if (kind === 'vault') await page.waitForSelector('.wx-tree-row', { timeout: 120_000 });
  await page.waitForFunction(
    (quiet) => {
      const s = (window as unknown as { wxIpc: { inFlight: number; last: number; answered: number } }).wxIpc;
      return s.answered > 0 && s.inFlight === 0 && performance.now() - s.last > quiet;
    },
    QUIET_MS,
    { timeout: 120_000, polling: 250 },
  );
}

/// A page with the built UI's style sheets and a shell of the app's first screen.
async function staticPage(page: Page) {
  const dist = join(repoRoot, 'ui/dist');
  const index = readFileSync(join(dist, 'index.html'), 'utf8');
  await page.setContent('<div id="app"><header>Wexa</header><main><p>A static page with the same style sheets.</p></main></div>');
  for (const m of index.matchAll(/href="\.?\/?(assets\/[^"]+\.css)"/g)) await page.addStyleTag({ path: join(dist, m[1]) });
}

async function measure(kind: Kind, heapProfile: boolean): Promise<{ figures: Figures; held?: string }> {
  const host = kind === 'static' ? null : await startHost({ release: true, vault: kind === 'vault' ? vault : undefined });
  const browser: Browser = await launchBrowser();
  try {
    const page = browser.context.pages()[0] ?? (await browser.newPage());
    const cdp = await page.context().newCDPSession(page);
    let held: string | undefined;
    if (host) {
      await page.addInitScript(ipcWatch);
      // A page of the same site first, so the profiler runs in the renderer the app loads in.
      await page.goto(`${host.origin}/`);
      if (heapProfile) {
        await cdp.send('HeapProfiler.enable');
        await cdp.send('HeapProfiler.startSampling', { samplingInterval: 4096 });
      }
      await page.goto(host.url);
      await settled(page, kind);
    } else await staticPage(page);
    await cdp.send('HeapProfiler.collectGarbage');
    if (heapProfile) {
      const { profile } = (await cdp.send('HeapProfiler.stopSampling')) as unknown as { profile: { head: HeapNode } };
      held = summariseHeap(profile.head, 25);
    }
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const metric = (name: string) => metrics.find((m) => m.name === name)?.value ?? NaN;
    const figures: Figures = { jsHeap: metric('JSHeapUsedSize'), nodes: metric('Nodes'), layoutObjects: metric('LayoutObjects'), renderers: rendererPrivate(browser.profile) };
    if (host) {
      const status = readFileSync(`/proc/${host.process.pid}/status`, 'utf8');
      figures.rss = kb(status, 'VmRSS');
      figures.anon = kb(status, 'RssAnon');
      const stats = await mallocStats(host);
      figures.mallocInUse = stats?.inUse;
      figures.mallocKept = stats?.kept;
    }
    return { figures, held };
  } finally {
    await browser.close();
    await host?.stop();
  }
}

const mb = (n: number | undefined) => (n === undefined || Number.isNaN(n) ? '     —' : (n / 1048576).toFixed(1).padStart(6));
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

it('prints the memory of the core and the page beside an empty vault and a static page', async () => {
  const runs: Record<Kind, Figures[]> = { vault: [], empty: [], static: [] };
  let held = '';
  for (let round = 0; round < ROUNDS; round++)
    for (const kind of ['vault', 'empty', 'static'] as const) {
      const r = await measure(kind, kind === 'vault' && round === ROUNDS - 1);
      runs[kind].push(r.figures);
      if (r.held) held = r.held;
    }
  const m = (kind: Kind, key: keyof Figures) => {
    const xs = runs[kind].map((f) => f[key]).filter((x): x is number => x !== undefined && !Number.isNaN(x));
    return xs.length ? median(xs) : undefined;
  };
  const row = (name: string, kind: Kind) =>
    `  ${name.padEnd(30)} core RSS ${mb(m(kind, 'rss'))}  anon ${mb(m(kind, 'anon'))}  malloc in use ${mb(m(kind, 'mallocInUse'))} kept free ${mb(m(kind, 'mallocKept'))}` +
    `   page JS heap ${mb(m(kind, 'jsHeap'))}  DOM nodes ${String(m(kind, 'nodes') ?? '—').padStart(6)}  layout objects ${String(m(kind, 'layoutObjects') ?? '—').padStart(6)}  renderers private ${mb(m(kind, 'renderers'))} MB`;
  const above = (key: keyof Figures, peer: Kind) => mb((m('vault', key) ?? NaN) - (m(peer, key) ?? NaN)).trim();
  console.log(
    [
      `memory: medians of ${ROUNDS} rounds, MB, after the page loaded the vault and a full collection`,
      row(`${NOTES.toLocaleString('en-US')} notes`, 'vault'),
      row('empty vault', 'empty'),
      row('static page, same style sheets', 'static'),
      `  ${NOTES.toLocaleString('en-US')} notes above the empty vault: core RSS ${above('rss', 'empty')}, malloc ${above('mallocInUse', 'empty')}, page JS heap ${above('jsHeap', 'empty')}, renderers ${above('renderers', 'empty')}; ` +
        `above the static page: JS heap ${above('jsHeap', 'static')}, renderers ${above('renderers', 'static')} (target: all processes ≤ 100 MB above the peer)`,
      `  what the page still holds after loading ${NOTES.toLocaleString('en-US')} notes, by allocating function (sampling heap profile):`,
      held,
    ].join('\n'),
  );
});
