// The desktop half of bench/memory: what every process of the desktop program holds, idle under
// Xvfb, on a generated vault of 5,000 notes and on an empty vault, beside its peer: a plain
// WebKitGTK window (bench/peers/static_page_window --stay) showing a static page with the UI's
// own style sheets. The program is the test build (wexa-test), whose page can be asked when the
// tree is drawn. The peer is measured twice: as WebKitGTK paints by default (the target's peer)
// and without composited layers, as wexa's window paints, which leaves what wexa itself holds.
// Each round measures the four one after another, and the figures are medians.
// Per measure and per process (the program, the web process, the network process): the resident
// set, the proportional set (shared pages split between the processes that map them) and the
// private part (mapped by that process alone). A measure is read once the sum of the resident
// sets has stopped moving: the page has drawn, the core has given back what loading freed.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { desktopEnv, fmt, hosts, lineHost, median, onboardedConfig, processTree, scratch, staticPage, underXvfb } from '../bridge_lib.js';

const NOTES = Number(process.env.WEXA_MEMORY_NOTES ?? 5000);
const ROUNDS = Number(process.env.WEXA_MEMORY_ROUNDS ?? 3);
// Still when the resident sets summed moved less than this over the last few reads.
const STILL_BYTES = 1 << 20;
const READS_STILL = 4;
const READ_EVERY_MS = 1000;
const MAX_READS = 60;

const program = join(hosts, 'wexa-test');
const peerProgram = join(hosts, '../../bench/static_page_window');
const genVault = join(hosts, '../../bench/bench_gen_vault');
for (const p of [program, peerProgram, genVault])
  if (!existsSync(p)) {
    console.log(`desktop memory skipped: ${p} is not built (make bench builds it)`);
    process.exit(0);
  }
underXvfb(import.meta.filename);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/// What the tree under `pid` holds once its resident sets summed have stopped moving.
async function stillFigures(pid) {
  const sums = [];
  let procs = [];
  for (let i = 0; i < MAX_READS; i++) {
    procs = processTree(pid);
    sums.push(procs.reduce((s, p) => s + p.rss, 0));
    const last = sums.slice(-READS_STILL);
    if (last.length === READS_STILL && Math.max(...last) - Math.min(...last) < STILL_BYTES) break;
    await sleep(READ_EVERY_MS);
  }
  // A process's role, by the name WebKit gives it (cut to 15 characters by the kernel).
  const role = (comm) => (comm.startsWith('WebKitWeb') ? 'web' : comm.startsWith('WebKitNet') ? 'network' : comm.startsWith('WebKit') ? 'other' : 'program');
  const figures = { rss: 0, pss: 0, priv: 0, roles: {} };
  for (const p of procs) {
    for (const k of ['rss', 'pss', 'priv']) figures[k] += p[k];
    const r = (figures.roles[role(p.comm)] ??= { rss: 0, pss: 0, priv: 0 });
    for (const k of ['rss', 'pss', 'priv']) r[k] += p[k];
  }
  return figures;
}

async function until(ask, ok) {
  for (let i = 0; i < 600; i++) {
    if (ok(await ask())) return;
    await sleep(200);
  }
  throw new Error('the page never got there');
}

const tmp = scratch();
try {
  const vault = join(tmp.dir, 'vault');
  execFileSync(genVault, [String(NOTES), vault]);
  const empty = join(tmp.dir, 'empty');
  mkdirSync(empty);
  const page = staticPage(tmp.dir);
  if (!page) {
    console.log('desktop memory skipped: the UI is not built (ui/dist)');
    process.exit(0);
  }

  async function wexa(dir) {
    const home = join(tmp.dir, 'home-wexa');
    const config = onboardedConfig(join(home, 'wexa'));
    const app = lineHost(program, ['--config-dir', config, '--vault', dir], {
      ...desktopEnv(home),
      // The update check at start asks this computer (refused at once), never a name server.
      WEXA_UPDATE_URL: 'http://127.0.0.1:9/latest.json',
    });
    try {
      const drawn = dir === vault ? `document.querySelector('.wx-tree-row') !== null` : `document.querySelector('.wx-tree') !== null`;
      await until(() => app.send({ js: `return ${drawn};` }), (yes) => yes === true);
      return await stillFigures(app.child.pid);
    } finally {
      await app.stop();
    }
  }

  async function peer(flags = []) {
    const child = spawn(peerProgram, ['--stay', ...flags, page], { stdio: ['ignore', 'pipe', 'ignore'], env: desktopEnv(join(tmp.dir, 'home-peer')) });
    const exited = new Promise((r) => child.once('exit', r));
    try {
      await new Promise((r) => createInterface({ input: child.stdout }).once('line', r));
      return await stillFigures(child.pid);
    } finally {
      child.kill('SIGTERM');
      await exited;
    }
  }

  const runs = { vault: [], empty: [], peer: [], alike: [] };
  for (let round = 0; round < ROUNDS; round++) {
    runs.vault.push(await wexa(vault));
    runs.empty.push(await wexa(empty));
    runs.peer.push(await peer());
    runs.alike.push(await peer(['--no-compositing']));
  }
  const m = (kind, pick) => median(runs[kind].map(pick));
  const mb = (n) => fmt(n / 1048576, 1).padStart(6);
  const row = (name, kind) => {
    const roles = ['program', 'web', 'network', 'other']
      .filter((r) => runs[kind].some((f) => f.roles[r]))
      .map((r) => `${r} ${mb(m(kind, (f) => f.roles[r]?.rss ?? 0)).trim()}/${mb(m(kind, (f) => f.roles[r]?.priv ?? 0)).trim()}`);
    return `  ${name.padEnd(32)} RSS ${mb(m(kind, (f) => f.rss))}  PSS ${mb(m(kind, (f) => f.pss))}  private ${mb(m(kind, (f) => f.priv))}   (RSS/private: ${roles.join(', ')})`;
  };
  const above = (kind, key, base = 'peer') => mb(m(kind, (f) => f[key]) - m(base, (f) => f[key])).trim();
  console.log(
    [
      `desktop memory: all processes of each program idle under Xvfb, medians of ${ROUNDS} rounds, MB`,
      row(`wexa, ${NOTES.toLocaleString('en-US')} notes`, 'vault'),
      row('wexa, empty vault', 'empty'),
      row('peer, static page, same CSS', 'peer'),
      row('peer, painted as wexa paints', 'alike'),
      `  ${NOTES.toLocaleString('en-US')} notes above the peer: RSS ${above('vault', 'rss')} (target ≤ 100), PSS ${above('vault', 'pss')}, private ${above('vault', 'priv')}; ` +
        `empty vault above the peer: RSS ${above('empty', 'rss')}, PSS ${above('empty', 'pss')}, private ${above('empty', 'priv')}`,
      `  above the peer painted as wexa paints: ${NOTES.toLocaleString('en-US')} notes RSS ${above('vault', 'rss', 'alike')}, private ${above('vault', 'priv', 'alike')}; ` +
        `empty vault RSS ${above('empty', 'rss', 'alike')}, private ${above('empty', 'priv', 'alike')}`,
    ].join('\n'),
  );
} finally {
  tmp.remove();
}
