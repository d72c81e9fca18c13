// Bridge figures of the desktop host (WebKitGTK) under Xvfb: round trips of a trivial in-place
// command from the page, a 10 MiB byte answer into a Uint8Array, and the time from starting the
// program to the first frame the page paints in the shown window, beside its peer measured in
// the same run: a plain WebKitGTK window (bench/peers/static_page_window) showing a static page
// with the UI's own style sheets. Figures only.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { desktopEnv as env, fmt, hosts, lineHost, median, onboardedConfig, scratch, staticPage, underXvfb } from './bridge_lib.js';

const kRounds = 5;

const program = join(hosts, 'wexa-test');
if (!existsSync(program)) {
  console.log('desktop  skipped: the test build wexa-test is not built (make bench builds it)');
  process.exit(0);
}
underXvfb(import.meta.filename);

const tmp = scratch();
onboardedConfig(join(tmp.dir, 'wexa'));
try {
  // Start to first paint: the real page, which reveals the window after its first render.
  const firstFrame = `await new Promise((resolve) => {
           const wait = () => document.visibilityState === 'visible' ? requestAnimationFrame(() => resolve()) : setTimeout(wait, 2);
           wait();
         });
         return performance.timeOrigin + performance.now();`;
  async function wexaStart() {
    const started = Date.now();
    const app = lineHost(program, ['--config-dir', join(tmp.dir, 'wexa')], env(tmp.dir));
    const painted = await app.send({ js: firstFrame });
    await app.stop();
    return painted - started;
  }
  const peerProgram = join(hosts, '../../bench/static_page_window');
  const page = staticPage(tmp.dir);
  async function peerStart() {
    const started = Date.now();
    const child = spawn(peerProgram, [page], { stdio: ['ignore', 'pipe', 'ignore'], env: env(tmp.dir) });
    const line = await new Promise((resolve) => createInterface({ input: child.stdout }).once('line', resolve));
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    return Number(line) - started;
  }
  const ours = [];
  const peer = [];
  // One start of each first, untimed: the app data folder and the caches are made once.
  await wexaStart();
  if (page && existsSync(peerProgram)) await peerStart();
  for (let round = 0; round < kRounds; round++) {
    ours.push(await wexaStart());
    if (page && existsSync(peerProgram)) peer.push(await peerStart());
  }
  console.log(`desktop  start to first painted frame of the shown window: ${fmt(median(ours))} ms (median of ${kRounds})`);
  if (peer.length)
    console.log(
      `desktop  peer, a WebKitGTK window showing a static page with the same CSS: ${fmt(median(peer))} ms ` +
        `(x${fmt(median(ours) / median(peer), 2)}; target at most 400 ms and x2)`,
    );
  else console.log('desktop  peer skipped: bench/static_page_window or the built UI (ui/dist) is missing');

  let app;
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
