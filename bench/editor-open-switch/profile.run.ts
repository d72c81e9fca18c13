// Where the time of opening a 1 MB note and of replaceFromDisk goes, for the record behind the
// editor figures: Chromium's sampling profiler over each, self and total time by function.
// Run it with
//   npx vitest run --config bench/editor-open-switch/vitest.config.ts profile.run.ts
// (a build with `--minify false` gives readable function names).
import { writeFileSync } from 'node:fs';
import { it } from 'vitest';
import { notesPagesPerFile } from './notes-page';
import { summarise, type Profile } from '../cpu-profile';

const freshPage = notesPagesPerFile();

async function profiled(name: string, runs: number, prepare: string, measure: string) {
  const profiles: Profile[] = [];
  const times: number[] = [];
  for (let r = 0; r < runs; r++) {
    const page = await freshPage();
    await page.evaluate(`(async () => { const w = window; const h = w.wxHarness; ${prepare}; await h.painted(); })()`);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    times.push(await page.evaluate(`(async () => { const w = window; const h = w.wxHarness; const t0 = performance.now(); ${measure}; await h.painted(); return performance.now() - t0; })()`) as number);
    const { profile } = await cdp.send('Profiler.stop');
    profiles.push(profile as Profile);
    if (process.env.WEXA_PROFILE_DIR) writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name.replace(/\W+/g, '-')}-${r}.cpuprofile`, JSON.stringify(profile));
    await page.close();
  }
  console.log(`=== ${name}: ${times.map((t) => t.toFixed(0)).join(' ')} ms\n${summarise(profiles)}`);
}

it('profiles', async () => {
  const which = (process.env.WEXA_PROFILE ?? 'open,stock,replace').split(',');
  if (which.includes('open'))
    await profiled('open 1 MB after a small note', 5, `h.open('/v/small.md', w.note(20000, 'small')); await h.painted(); w.text = w.note(1 << 20, 'open')`, `h.open('/v/big.md', w.text)`);
  if (which.includes('stock'))
    await profiled('stock setState 1 MB', 5, `h.openPeer(''); await h.painted(); w.text = w.note(1 << 20, 'open')`, `h.peerSetState(w.text)`);
  if (which.includes('replace'))
    await profiled('replaceFromDisk', 5, `w.base = w.numbered(10000, 'note'); w.changed = w.base.replace('note line 5001 ', 'note line 5001 changed '); h.open('/v/long.md', w.base); await h.painted(); await new Promise((r) => setTimeout(r, 500))`, `h.replace('/v/long.md', w.changed)`);
  if (which.includes('stockreplace'))
    await profiled('stock replace', 5, `w.base = w.numbered(10000, 'note'); w.changed = w.base.replace('note line 5001 ', 'note line 5001 changed '); h.openPeer(w.base); await h.painted()`, `h.peerSetState(w.changed)`);
}, 600_000);
