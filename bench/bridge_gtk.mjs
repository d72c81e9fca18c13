// Bridge figures of the desktop host (WebKitGTK) under Xvfb: round trips of a trivial in-place
// command from the page, a 10 MiB byte answer into a Uint8Array, and the time from starting the
// program to the first frame the page paints in the shown window. Figures only.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fmt, hosts, lineHost, median, scratch } from './bridge_lib.js';

const program = join(hosts, 'wexa-test');
if (!existsSync(program)) {
  console.log('desktop  skipped: the test build wexa-test is not built (make bench builds it)');
  process.exit(0);
}
if (!process.env.DISPLAY && !process.env.WEXA_BENCH_XVFB) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24 -nolisten tcp', process.execPath, import.meta.filename], {
    stdio: 'inherit',
    env: { ...process.env, WEXA_BENCH_XVFB: '1' },
  });
  process.exit(r.status ?? 1);
}

function env(dir) {
  const e = { ...process.env, HOME: dir, NO_AT_BRIDGE: '1' };
  for (const [k, sub] of [['XDG_CONFIG_HOME', 'config'], ['XDG_DATA_HOME', 'data'], ['XDG_CACHE_HOME', 'cache'], ['MESA_SHADER_CACHE_DIR', 'mesa']]) {
    e[k] = join(dir, sub);
    mkdirSync(e[k], { recursive: true });
  }
  return e;
}

const tmp = scratch();
try {
  // Start to first paint: the real page, which reveals the window after its first render.
  const started = Date.now();
  let app = lineHost(program, ['--config-dir', join(tmp.dir, 'wexa')], env(tmp.dir));
  const painted = await app.send({
    js: `await new Promise((resolve) => {
           const wait = () => document.visibilityState === 'visible' ? requestAnimationFrame(() => resolve()) : setTimeout(wait, 2);
           wait();
         });
         return performance.timeOrigin + performance.now();`,
  });
  console.log(`desktop  start to first painted frame of the shown window: ${fmt(painted - started)} ms`);
  await app.stop();

  app = lineHost(program, ['--config-dir', join(tmp.dir, 'wexa'), '--start-page', 'harness/bridge.html'], env(tmp.dir));
  const rps = await app.send({
    js: `for (let i = 0; i < 200; i++) await wexa.invoke('reveal_window');
         const n = 1000, t = performance.now();
         for (let i = 0; i < n; i++) await wexa.invoke('reveal_window');
         return n / ((performance.now() - t) / 1000);`,
  });
  console.log(`desktop  reveal_window round trips from the page: ${fmt(rps)}/s one at a time`);
  const times = await app.send({
    js: `const out = [];
         for (let i = 0; i < 5; i++) {
           const t = performance.now();
           const bytes = await wexa.invoke('test_bytes', { count: ${10 * 1024 * 1024} });
           if (!(bytes instanceof Uint8Array) || bytes.length !== ${10 * 1024 * 1024}) throw new Error('wrong answer');
           out.push(performance.now() - t);
         }
         return out;`,
  });
  console.log(`desktop  10 MiB byte answer into a Uint8Array: ${fmt(median(times), 1)} ms (median of 5; the host makes the bytes too)`);
  await app.stop();
} finally {
  tmp.remove();
}
