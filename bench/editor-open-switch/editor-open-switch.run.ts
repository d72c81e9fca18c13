// The editor host in Chromium: milliseconds to open a 100 KB and a 1 MB note (to the first
// paint), to switch between two open 1 MB notes, to take a one-line outside change of a
// 10,000-line note, and the heap the line diff needs for two unrelated 10,000-line texts.
// Prints figures; nothing here passes or fails on time.
import { it } from 'vitest';
import { notesPagesPerFile } from './notes-page';

const RUNS = 9;

type Harness = {
  open(path: string, text: string): void;
  openPeer(text: string): void;
  peerSetState(text: string): void;
  show(path: string): void;
  replace(path: string, text: string): boolean;
  diff(a: string, b: string): number;
  painted(): Promise<void>;
};


const freshPage = notesPagesPerFile();

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// As openTime, after a small note has been opened in the page, so the figure carries no first-use
// cost of the page's code: the footing of the stock editor's figure.
async function warmOpenTime(bytes: number): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await freshPage();
    times.push(
      await page.evaluate(async (size) => {
        const w = window as unknown as { wxHarness: Harness; note: (b: number, s: string) => string };
        w.wxHarness.open('/v/small.md', w.note(20_000, 'small'));
        await w.wxHarness.painted();
        const text = w.note(size, 'open');
        const t0 = performance.now();
        w.wxHarness.open('/v/big.md', text);
        await w.wxHarness.painted();
        return performance.now() - t0;
      }, bytes),
    );
    await page.close();
  }
  return median(times);
}

async function openTime(bytes: number): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await freshPage();
    times.push(
      await page.evaluate(async (size) => {
        const w = window as unknown as { wxHarness: Harness; note: (b: number, s: string) => string };
        const text = w.note(size, 'open');
        const t0 = performance.now();
        w.wxHarness.open('/v/big.md', text);
        await w.wxHarness.painted();
        return performance.now() - t0;
      }, bytes),
    );
    await page.close();
  }
  return median(times);
}

async function switchTime(): Promise<number> {
  const page = await freshPage();
  const t = await page.evaluate(async (runs) => {
    const w = window as unknown as { wxHarness: Harness; note: (b: number, s: string) => string };
    const h = w.wxHarness;
    h.open('/v/a.md', w.note(1 << 20, 'a'));
    h.open('/v/b.md', w.note(1 << 20, 'b'));
    await h.painted();
    const times: number[] = [];
    for (let i = 0; i < runs * 2; i++) {
      const t0 = performance.now();
      h.show(i % 2 === 0 ? '/v/a.md' : '/v/b.md');
      await h.painted();
      times.push(performance.now() - t0);
    }
    return times;
  }, RUNS);
  await page.close();
  return median(t);
}

// The stock editor's peer figure: a new state of the same text set into its view, to the first
// paint, in the same page after the app's editor has loaded.
async function stockSetStateTime(bytes: number): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await freshPage();
    times.push(
      await page.evaluate(async (size) => {
        const w = window as unknown as { wxHarness: Harness; note: (b: number, s: string) => string };
        w.wxHarness.openPeer('');
        await w.wxHarness.painted();
        const text = w.note(size, 'open');
        const t0 = performance.now();
        w.wxHarness.peerSetState(text);
        await w.wxHarness.painted();
        return performance.now() - t0;
      }, bytes),
    );
    await page.close();
  }
  return median(times);
}

// The stock editor taking the same one-line outside change: a state of the new text set into it.
async function stockReplaceTime(): Promise<number> {
  const page = await freshPage();
  const t = await page.evaluate(async (runs) => {
    const w = window as unknown as { wxHarness: Harness; numbered: (n: number, t: string) => string };
    const h = w.wxHarness;
    const base = w.numbered(10_000, 'note');
    const changed = base.replace('note line 5001 ', 'note line 5001 changed ');
    h.openPeer(base);
    await h.painted();
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      h.peerSetState(i % 2 === 0 ? changed : base);
      times.push(performance.now() - t0);
      await h.painted();
    }
    return times;
  }, RUNS);
  await page.close();
  return median(t);
}

async function replaceTime(): Promise<number> {
  const page = await freshPage();
  const t = await page.evaluate(async (runs) => {
    const w = window as unknown as { wxHarness: Harness; numbered: (n: number, t: string) => string };
    const h = w.wxHarness;
    const base = w.numbered(10_000, 'note');
    const changed = base.replace('note line 5001 ', 'note line 5001 changed ');
    h.open('/v/long.md', base);
    await h.painted();
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      h.replace('/v/long.md', i % 2 === 0 ? changed : base);
      times.push(performance.now() - t0);
      await h.painted();
    }
    return times;
  }, RUNS);
  await page.close();
  return median(t);
}

async function diffHeap(): Promise<{ mb: number; ms: number }> {
  const page = await freshPage();
  const cdp = await page.context().newCDPSession(page);
  await page.evaluate(() => {
    const w = window as unknown as { numbered: (n: number, t: string) => string; texts: [string, string] };
    w.texts = [w.numbered(10_000, 'old'), w.numbered(10_000, 'new')];
  });
  await cdp.send('HeapProfiler.collectGarbage');
  const before = await cdp.send('Runtime.getHeapUsage');
  const ms = await page.evaluate(() => {
    const w = window as unknown as { wxHarness: Harness; texts: [string, string] };
    const t0 = performance.now();
    w.wxHarness.diff(w.texts[0], w.texts[1]);
    return performance.now() - t0;
  });
  // The heap grows to hold what the diff allocated at its peak; garbage is not collected yet.
  const after = await cdp.send('Runtime.getHeapUsage');
  await page.close();
  return { mb: (Math.max(after.totalSize - before.totalSize, after.usedSize - before.usedSize)) / (1 << 20), ms };
}

it('prints the editor figures', async () => {
  await openTime(100 << 10); // warms the host and the browser cache
  const open100k = await openTime(100 << 10);
  const open1m = await openTime(1 << 20);
  const warmOpen1m = await warmOpenTime(1 << 20);
  const stockOpen1m = await stockSetStateTime(1 << 20);
  const switching = await switchTime();
  const replace = await replaceTime();
  const stockReplace = await stockReplaceTime();
  const heap = await diffHeap();
  const row = (name: string, ms: number, target: string) => `  ${name.padEnd(46)} ${ms.toFixed(1).padStart(8)} ms  (target ${target})`;
  console.log(
    [
      `editor-open-switch: median of ${RUNS} runs`,
      row('open a 100 KB note, to first paint', open100k, '—'),
      row('open a 1 MB note, to first paint', open1m, '≤ 300 ms'),
      row('  the same after a small note was opened', warmOpen1m, '—'),
      row('  stock editor: setState of the same 1 MB', stockOpen1m, '—'),
      `  ${'  opened after a small note / stock'.padEnd(46)} ${(warmOpen1m / stockOpen1m).toFixed(2).padStart(8)} ×  (target ≤ 1.5)`,
      row('switch between two open 1 MB notes', switching, '≤ 50 ms'),
      row('replaceFromDisk, one line of 10,000', replace, '≤ 20 ms'),
      row('  stock editor: setState of the changed text', stockReplace, '—'),
      `  ${'  replaceFromDisk / stock'.padEnd(46)} ${(replace / stockReplace).toFixed(2).padStart(8)} ×  (target ≤ 1.5)`,
      `  ${'minimalEdits, two unrelated 10,000-line texts'.padEnd(46)} ${heap.mb.toFixed(1).padStart(8)} MB heap growth (target ≤ 64 MB), ${heap.ms.toFixed(0)} ms`,
    ].join('\n'),
  );
});
