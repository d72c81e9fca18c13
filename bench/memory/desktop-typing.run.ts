// The desktop half of the editor's typing memory: what the web process of the desktop program
// (the test build, wexa-test, under Xvfb) holds before typing and after 500 and 1,500 keys typed
// with the real keyboard (XTest) near the start of notes of 10, 100 and 500 KB: its resident set
// and its private part, each read once they stopped moving. WebKit collects on its own schedule,
// so these are the figures a writer's machine sees.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'vitest';
// @ts-expect-error: the benchmarks' shared helpers are plain JavaScript.
import { desktopEnv, fmt, lineHost, onboardedConfig, processTree, scratch } from '../bridge_lib.js';
import { buildDir } from '../../tests/e2e/support/host';
import { keysOf, markedNote } from '../../tests/e2e/typing-memory';

const SIZES_KB = (process.env.WEXA_TYPING_SIZES_KB ?? '10,100,500').split(',').map(Number);
const STEPS = [0, 500, 1500];
const STILL_BYTES = 1 << 20;
const READS_STILL = 3;

const program = join(buildDir, 'src/hosts/wexa-test');

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/// The web process's memory once its resident set has stopped moving.
type Memory = { rss: number; priv: number };

async function webProcess(pid: number): Promise<Memory> {
  const reads: Memory[] = [];
  for (let i = 0; i < 30; i++) {
    const web = (processTree(pid) as { comm: string; rss: number; priv: number }[]).filter((p) => p.comm.startsWith('WebKitWeb'));
    const rss = web.reduce((s, p) => s + p.rss, 0);
    const priv = web.reduce((s, p) => s + p.priv, 0);
    reads.push({ rss, priv });
    const last = reads.slice(-READS_STILL).map((r) => r.rss);
    if (last.length === READS_STILL && Math.max(...last) - Math.min(...last) < STILL_BYTES) break;
    await sleep(1000);
  }
  return reads[reads.length - 1];
}

async function until<T>(ask: () => Promise<T>, ok: (v: T) => boolean) {
  for (let i = 0; i < 600; i++) {
    if (ok(await ask())) return;
    await sleep(200);
  }
  throw new Error('the page never got there');
}

async function measure(tmp: string, kb: number) {
  const vault = join(tmp, `vault-${kb}`);
  mkdirSync(vault);
  const path = join(vault, 'long.md');
  writeFileSync(path, markedNote(kb * 1024));
  const home = join(tmp, `home-${kb}`);
  const app = lineHost(program, ['--config-dir', onboardedConfig(join(home, 'wexa')), '--vault', vault], {
    ...desktopEnv(home),
    WEXA_UPDATE_URL: 'http://127.0.0.1:9/latest.json',
  });
  try {
    const row = `document.querySelector('.wx-tree-row[data-path=${JSON.stringify(JSON.stringify(path)).slice(1, -1)}]')`;
    await until(() => app.send({ js: `return ${row} !== null;` }), (yes: unknown) => yes === true);
    await app.send({ js: `${row}.click(); return null;` });
    await until(() => app.send({ js: `return [...document.querySelectorAll('.cm-line')].some((l) => l.textContent.includes('Section 2'));` }), (yes: unknown) => yes === true);
    // The caret at the end of the second section's heading, as a click there puts it.
    await app.send({
      js: `const line = [...document.querySelectorAll('.cm-line')].find((l) => l.textContent.includes('Section 2'));
           document.querySelector('.cm-content').focus();
           getSelection().collapse(line, line.childNodes.length);
           return null;`,
    });
    await sleep(300);
    await app.send({ native: 'type', text: '\n\n', gapMs: 20 });
    const figures: Memory[] = [];
    const started = performance.now();
    for (let s = 0; s < STEPS.length; s++) {
      if (s > 0) await app.send({ native: 'type', text: keysOf(STEPS[s - 1], STEPS[s]), gapMs: 15 });
      figures.push(await webProcess(app.child.pid));
    }
    const typed = await app.send({ js: `return document.querySelector('.cm-content').textContent.includes('then I pour');` });
    return { figures, ms: performance.now() - started, typed };
  } finally {
    await app.stop();
  }
}

const mb = (n: number) => fmt(n / 1048576, 1).padStart(7);

it('prints the web process memory after keys typed into notes of 10, 100 and 500 KB', async () => {
  if (!existsSync(program)) throw new Error(`${program} is not built (make core-test builds it)`);
  if (!process.env.DISPLAY) throw new Error('no display: bench/editor-memory.mjs runs this under Xvfb');
  const tmp = scratch();
  try {
    const rows = [`editor memory, wexa: the web process's resident set / private memory, MB, by keys typed (${STEPS.join(', ')})`];
    for (const kb of SIZES_KB) {
      const { figures, ms, typed } = await measure(tmp.dir, kb);
      const grew = figures[figures.length - 1].rss - figures[0].rss;
      rows.push(
        `  ${`${kb} KB note`.padEnd(14)} ${figures.map((f) => `${mb(f.rss)} /${mb(f.priv)}`).join('  ')}   RSS grew ${mb(grew).trim()} MB (${fmt(ms / 1000)} s)` +
          (typed ? '' : '  (the keys did not reach the editor)'),
      );
    }
    console.log(rows.join('\n'));
  } finally {
    tmp.remove();
  }
});
