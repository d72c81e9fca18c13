// The desktop half of bench/open-project: the wexa window (the test build, whose page can be
// asked what it shows) started under Xvfb on a sized vault of 5,000 notes in git
// (bench_gen_vault --sized) and, by turns, on a vault of one note: ms from the start of the
// program to the first row of the file tree shown and to the load's splash gone, read by asking
// the page every few ms. Medians of the rounds. Prints figures; nothing here passes or fails on time.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktopEnv, fmt, hosts, lineHost, median, scratch, underXvfb } from '../bridge_lib.js';

const NOTES = Number(process.env.WEXA_OPEN_NOTES ?? 5000);
const ROUNDS = Number(process.env.WEXA_OPEN_RUNS ?? 7);
const program = join(hosts, 'wexa-test');
const genVault = join(hosts, '../../bench/bench_gen_vault');
for (const p of [program, genVault])
  if (!existsSync(p)) {
    console.log(`desktop open skipped: ${p} is not built (make bench builds it)`);
    process.exit(0);
  }
underXvfb(import.meta.filename);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function inGit(dir) {
  const git = (...args) => execFileSync('git', ['-c', 'user.name=Bench', '-c', 'user.email=bench@example.invalid', ...args], { cwd: dir, stdio: 'ignore' });
  git('init', '-q', '-b', 'main');
  git('add', '-A');
  git('commit', '-q', '-m', 'Notes');
}

/// Asks the page `question` until it answers true; the epoch ms of that answer.
async function when(app, question) {
  for (let i = 0; i < 12000; i++) {
    if ((await app.send({ js: `return ${question};` }).catch(() => false)) === true) return Date.now();
    await sleep(5);
  }
  throw new Error(`the page never showed ${question}`);
}

const tmp = scratch();
try {
  const big = join(tmp.dir, 'big');
  execFileSync(genVault, ['--sized', String(NOTES), big]);
  const small = join(tmp.dir, 'small');
  mkdirSync(small);
  writeFileSync(join(small, 'note.md'), '---\ntitle: Note\n---\n\nThe only note.\n');
  for (const v of [big, small]) inGit(v);
  // The new files go to disk before the opens are timed, not while they run.
  execFileSync('sync');

  async function open(vault) {
    const home = join(tmp.dir, 'home');
    const config = join(home, 'wexa');
    mkdirSync(config, { recursive: true, mode: 0o700 });
    writeFileSync(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }), { mode: 0o600 });
    const start = Date.now();
    const app = lineHost(program, ['--config-dir', config, '--vault', vault], {
      ...desktopEnv(home),
      // The update check at start asks this computer (refused at once), never a name server.
      WEXA_UPDATE_URL: 'http://127.0.0.1:9/latest.json',
    });
    try {
      const tree = (await when(app, `document.querySelector('.wx-tree-row') !== null`)) - start;
      const loaded = (await when(app, `document.querySelector('.wx-tree-row') !== null && document.querySelector('.wx-boot-splash') === null`)) - start;
      return { tree, loaded };
    } finally {
      await app.stop();
    }
  }

  await open(small);
  await open(big);
  const runs = { big: [], small: [] };
  for (let r = 0; r < ROUNDS; r++) {
    runs.small.push(await open(small));
    runs.big.push(await open(big));
  }
  const m = (kind, key) => median(runs[kind].map((o) => o[key]));
  const row = (name, kind) => `  ${name.padEnd(24)}${['tree', 'loaded'].map((k) => fmt(m(kind, k)).padStart(10)).join('')}`;
  console.log(
    [
      `desktop open: wexa under Xvfb, program start to each moment, medians of ${ROUNDS} opens by turns, ms`,
      '  vault                         tree    loaded',
      row(`${fmt(NOTES)} notes`, 'big'),
      row('1 note', 'small'),
      `  ${fmt(NOTES)} notes above 1 note: tree +${fmt(m('big', 'tree') - m('small', 'tree'))} (target ≤ 300), loaded +${fmt(m('big', 'loaded') - m('small', 'loaded'))}`,
    ].join('\n'),
  );
} finally {
  tmp.remove();
}
