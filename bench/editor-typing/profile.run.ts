// Where the time of a keystroke goes in the 10,000-line note of the typing figures: Chromium's
// sampling profiler (self and total time by function, garbage collection included) and its
// sampling heap profiler (bytes allocated by function) over 100 keys typed in the middle. Run it
// with
//   WEXA_BENCH_FILE=profile.run.ts npx vitest run --config bench/editor-typing/vitest.config.ts
// (a harness build with `--minify false` gives readable function names). WEXA_TYPING_PARTS
// ("mark hiding;list bullets") keeps only the named live-preview parts in the peer view, and
// WEXA_TYPING_STACK=stock profiles the stock editor instead.
import { writeFileSync } from 'node:fs';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, type Host } from '../../tests/e2e/support/host';
import { note } from './typing-note';

type Frame = { functionName: string; url: string; lineNumber: number };
type Profile = { nodes: { id: number; callFrame: Frame; children?: number[] }[]; samples?: number[]; timeDeltas?: number[] };
type HeapNode = { callFrame: Frame; selfSize: number; children: HeapNode[] };

const where = (f: Frame) => `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
const top = (m: Map<string, number>, n: number, scale = 1, unit = '') =>
  [...m]
    .sort((a, b) => b[1] - a[1])
    .slice(0, n)
    .map(([k, v]) => `${(v / scale).toFixed(1).padStart(8)}${unit} ${k}`)
    .join('\n');

function summariseCpu(profile: Profile, keys: number, n = 45) {
  const self = new Map<string, number>();
  const total = new Map<string, number>();
  const parent = new Map<number, number>();
  const key = new Map<number, string>();
  for (const node of profile.nodes) {
    for (const c of node.children ?? []) parent.set(c, node.id);
    key.set(node.id, where(node.callFrame));
  }
  const dt = profile.timeDeltas ?? [];
  (profile.samples ?? []).forEach((id, i) => {
    const ms = (dt[i + 1] ?? 0) / 1000 / keys;
    const k = key.get(id)!;
    self.set(k, (self.get(k) ?? 0) + ms);
    const seen = new Set<string>();
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) seen.add(key.get(at)!);
    for (const s of seen) total.set(s, (total.get(s) ?? 0) + ms);
  });
  return `CPU per key, SELF (ms)\n${top(self, n)}\nCPU per key, TOTAL (ms)\n${top(total, n)}`;
}

function summariseHeap(head: HeapNode, keys: number, n = 30) {
  const self = new Map<string, number>();
  const walk = (node: HeapNode) => {
    const k = where(node.callFrame);
    self.set(k, (self.get(k) ?? 0) + node.selfSize);
    node.children.forEach(walk);
  };
  walk(head);
  return `allocated per key, by function (KB)\n${top(self, n, 1024 * keys)}`;
}

let browser: Browser;
let host: Host;
beforeAll(async () => {
  browser = await launchBrowser();
  host = await startHost({ vault: false });
});
afterAll(async () => {
  await browser?.close();
  await host?.stop();
});

it('profiles typing in the middle of a 10,000-line note', async () => {
  const keys = 100;
  const page = await browser.newPage();
  await openHarness(page, host.url, 'editor');
  const parts = process.env.WEXA_TYPING_PARTS?.split(';').map((p) => p.trim());
  const stack = process.env.WEXA_TYPING_STACK === 'stock' ? { kind: 'stock' } : { kind: 'app', ...(parts ? { onlyPreview: parts } : {}) };
  const text = note(10000);
  await page.evaluate(
    ({ text, stack }) => {
      const h = (window as unknown as { wxHarness: { openPeer(t: string, s: unknown, f: boolean): void; peerGoTo(p: number): void } }).wxHarness;
      h.openPeer(text, stack, true);
      h.peerGoTo(text.indexOf('A paragraph', Math.floor(text.length / 2)) + 12);
    },
    { text, stack },
  );
  const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 30))));
  const letters = 'the quick brown fox jumps over the lazy dog ';
  const type = async (n: number) => {
    for (let i = 0; i < n; i++) {
      await page.keyboard.press(letters[i % letters.length] === ' ' ? 'Space' : letters[i % letters.length]);
      await settle();
    }
  };
  // Warms the code paths before the record.
  await type(30);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  await type(keys);
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.startSampling', { samplingInterval: 1024, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true } as never);
  await type(keys);
  const { profile: heap } = (await cdp.send('HeapProfiler.stopSampling')) as unknown as { profile: { head: HeapNode } };
  await page.close();
  if (process.env.WEXA_PROFILE_DIR) {
    writeFileSync(`${process.env.WEXA_PROFILE_DIR}/typing.cpuprofile`, JSON.stringify(profile));
    writeFileSync(`${process.env.WEXA_PROFILE_DIR}/typing.heapprofile`, JSON.stringify(heap));
  }
  console.log(`=== typing, ${JSON.stringify(stack)}\n${summariseCpu(profile as Profile, keys)}\n${summariseHeap(heap.head, keys)}`);
}, 600_000);
