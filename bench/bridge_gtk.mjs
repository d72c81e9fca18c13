// Bridge figures of the desktop host (WebKitGTK) under Xvfb: round trips of a trivial in-place
// command from the page, a 10 MiB byte answer into a Uint8Array, and the time from starting the
// program to the first frame of the page drawn in the shown window, step by step, beside its peer
// measured in the same run: a plain WebKitGTK window (bench/peers/static_page_window) showing a
// static page with the UI's own style sheets. Figures only.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { desktopEnv as env, fmt, hosts, lineHost, median, onboardedConfig, pageSteps, scratch, staticPage, underXvfb } from './bridge_lib.js';

const kRounds = 5;

const program = join(hosts, 'wexa-test');
if (!existsSync(program)) {
  console.log('desktop  skipped: the test build wexa-test is not built (make bench builds it)');
  process.exit(0);
}
underXvfb(import.meta.filename);

const kSteps = [
  ['origin', 'page requested (its time origin)'],
  ['loaded', 'page load end'],
  ['fcp', 'first contentful paint'],
  ['rendered', "the page's first render"],
  ['revealed', 'window revealed'],
  ['frame', "the page's first frame callback once shown"],
  ['drawn', 'first frame of the page drawn in the window'],
  ['app', "the app's own screen mounted"],
];

const tmp = scratch();
onboardedConfig(join(tmp.dir, 'wexa'));
try {
  // Start to first paint: the real page, which reveals the window after its first render and
  // marks the frame callback it gets once shown. The order waits for the page's load and the
  // app's own screen; the host then tells when the view was drawn in the window.
  const firstFrame = `await new Promise((resolve) => {
           const wait = () => performance.getEntriesByName('wexa-app').length > 0 ? resolve() : setTimeout(wait, 2);
           wait();
         });
         if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', r, { once: true }));
         await new Promise((r) => setTimeout(r));
         const shown = performance.getEntriesByName('wexa-first-frame')[0];
         return { ...${pageSteps}, frame: shown ? performance.timeOrigin + shown.startTime : null };`;
  const sinceStart = (steps, started) =>
    Object.fromEntries(Object.entries(steps).map(([k, v]) => [k, typeof v === 'number' ? v - started : null]));
  // The frame the figure counts is the end of the first draw of the view, in the window on the
  // screen, that follows the page's first contentful paint: the page's own frame callback comes
  // later than that draw when the page was hidden (its visibility change is told after the first
  // paint), and sooner than it when it was not, so neither program is read by its page alone.
  const firstDrawn = (steps, draws) => {
    const after = steps.fcp ?? steps.revealed ?? steps.origin;
    return draws.find((t) => t >= after) ?? null;
  };
  async function wexaStart() {
    const started = Date.now();
    const app = lineHost(program, ['--config-dir', join(tmp.dir, 'wexa')], env(tmp.dir));
    const steps = await app.send({ js: firstFrame });
    const draws = await app.send({ native: 'draws' });
    await app.stop();
    return sinceStart({ ...steps, drawn: firstDrawn(steps, draws) }, started);
  }
  const peerProgram = join(hosts, '../../bench/static_page_window');
  const page = staticPage(tmp.dir);
  async function peerStart() {
    const started = Date.now();
    const child = spawn(peerProgram, [page], { stdio: ['ignore', 'pipe', 'ignore'], env: env(tmp.dir) });
    const lines = [];
    createInterface({ input: child.stdout }).on('line', (line) => lines.push(line));
    // 'close' comes once its output is read to the end, which 'exit' does not wait for.
    await new Promise((r) => child.once('close', r));
    const steps = JSON.parse(lines[0]);
    return sinceStart({ ...steps, drawn: firstDrawn(steps, JSON.parse(lines[1]).draws) }, started);
  }
  const ours = [];
  const peer = [];
  const withPeer = page && existsSync(peerProgram);
  // One start of each first, untimed: the app data folder and the caches are made once.
  await wexaStart();
  if (withPeer) await peerStart();
  for (let round = 0; round < kRounds; round++) {
    ours.push(await wexaStart());
    if (withPeer) peer.push(await peerStart());
  }
  const stepMedian = (runs, key) => {
    const xs = runs.map((r) => r[key]).filter((v) => typeof v === 'number');
    return xs.length ? median(xs) : null;
  };
  const cell = (v) => (v === null ? '—' : fmt(v)).padStart(8);
  // The median, then the least and the most of the runs: a shared machine spreads them widely.
  const spread = (runs, key) => {
    const xs = runs.map((r) => r[key]).filter((v) => typeof v === 'number');
    return (xs.length ? `${fmt(median(xs))} (${fmt(Math.min(...xs))}–${fmt(Math.max(...xs))})` : '—').padStart(24);
  };
  console.log(`desktop  start-up by step, ms after the program was started (median of ${kRounds}, least–most):`);
  console.log(`desktop    ${''.padEnd(42)}${'wexa'.padStart(24)}${'peer'.padStart(24)}`);
  for (const [key, label] of kSteps)
    console.log(`desktop    ${label.padEnd(42)}${spread(ours, key)}${withPeer ? spread(peer, key) : '—'.padStart(24)}`);
  console.log('desktop    (the peer shows its window at once and has no render of its own before its paint)');
  const oursFrame = stepMedian(ours, 'drawn');
  const framed = ours.filter((r) => typeof r.drawn === 'number').length;
  const unframed = framed < kRounds ? `; in ${kRounds - framed} no frame was drawn` : '';
  console.log(`desktop  start to the first frame of the page drawn in the shown window: ${cell(oursFrame).trim()} ms (median of ${framed}${unframed})`);
  if (withPeer && oursFrame !== null) {
    const peerFrame = stepMedian(peer, 'drawn');
    console.log(
      `desktop  peer, a WebKitGTK window showing a static page with the same CSS: ${fmt(peerFrame)} ms ` +
        `(x${fmt(oursFrame / peerFrame, 2)}; target at most x1.2)`,
    );
  } else if (!withPeer) console.log('desktop  peer skipped: bench/static_page_window or the built UI (ui/dist) is missing');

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
