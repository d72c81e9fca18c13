// An open 5,000-line note changed on one line by another program: ms from the file write to the
// tab showing it (the watcher's quiet window included), and the UI's part alone (the event
// handled: read and text replaced). Then ms for saving twenty dirty 100 KB tabs at once.
// Prints figures; nothing here passes or fails on time.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { openHarness, launchBrowser, type Browser } from '../../tests/e2e/support/browser';
import { startHost, tempDir, type Host } from '../../tests/e2e/support/host';
import type { Page } from 'playwright-core';

const RUNS = 5;
const LINES = 5000;
const TABS = 20;

type Tabs = {
  state: () => { loading: boolean; active: string | null };
  openFile: (path: string) => Promise<void>;
  type: (text: string) => void;
  doc: () => string;
  saveAllDirty: () => Promise<void>;
  holdSaves: (hold: boolean) => void;
  handleEvent: (payload: unknown) => Promise<number>;
  timeCall: (cmd: string, args: Record<string, unknown>) => Promise<number>;
  settled: () => Promise<void>;
};
declare const wexaTabs: Tabs;

const bigNote = (tag: string) => Array.from({ length: LINES }, (_, i) => (i === 2500 ? `changed ${tag}` : `line ${i} of a long note`)).join('\n');
const note100k = (i: number) => `# Note ${i}\n\n` + 'Some words of a long paragraph. '.repeat(3200);

let browser: Browser;
let host: Host;
let page: Page;
let cleanup: () => Promise<void>;
let vault: string;

beforeAll(async () => {
  const dir = await tempDir('wexa-bench-outside-');
  cleanup = dir.remove;
  vault = dir.path;
  await writeFile(join(vault, 'big.md'), bigNote('0'));
  for (let i = 0; i < TABS; i++) await writeFile(join(vault, `n${i}.md`), note100k(i));
  host = await startHost({ vault });
  browser = await launchBrowser();
  page = await browser.newPage();
  await openHarness(page, host.url, 'tabs');
  await page.waitForFunction(() => wexaTabs.state().contentRoot !== null && !wexaTabs.state().loading);
});

afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await cleanup?.();
});

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms (runs: ${xs.map((x) => x.toFixed(1)).join(', ')})`;

it('outside change and save-all', async () => {
  const big = join(vault, 'big.md');
  await page.evaluate((p) => wexaTabs.openFile(p), big);

  const total: number[] = [];
  for (let r = 1; r <= RUNS; r++) {
    const marker = `changed run ${r}`;
    const shown = page.evaluate(
      (m) =>
        new Promise<number>((resolve) => {
          const check = () => (wexaTabs.doc().includes(m) ? resolve(Date.now()) : requestAnimationFrame(check));
          check();
        }),
      marker,
    );
    const start = Date.now();
    await writeFile(big, bigNote(`run ${r}`));
    total.push((await shown) - start);
    await page.evaluate(() => wexaTabs.settled());
  }

  // The UI's part: the event handled at once, before the watcher's own event arrives.
  const ui: number[] = [];
  const read: number[] = [];
  for (let r = 1; r <= RUNS; r++) {
    read.push(await page.evaluate(([v, p]) => wexaTabs.timeCall('read_note', { vault: v, path: p }), [vault, big] as const));
    await writeFile(big, bigNote(`ui ${r}`));
    ui.push(await page.evaluate((p) => wexaTabs.handleEvent({ renames: [], changed: [p], removed: [], bulk: false }), big));
    await new Promise((res) => setTimeout(res, 400));
    await page.evaluate(() => wexaTabs.settled());
  }

  const saveAll: number[] = [];
  const write: number[] = [];
  for (let i = 0; i < TABS; i++) await page.evaluate((p) => wexaTabs.openFile(p), join(vault, `n${i}.md`));
  for (let r = 1; r <= RUNS; r++) {
    await page.evaluate(() => wexaTabs.holdSaves(true));
    for (let i = 0; i < TABS; i++) {
      await page.evaluate((p) => wexaTabs.openFile(p), join(vault, `n${i}.md`));
      await page.evaluate((s) => wexaTabs.type(s), ` edit ${r}`);
    }
    await page.evaluate(() => wexaTabs.holdSaves(false));
    write.push(await page.evaluate(([v, p, c]) => wexaTabs.timeCall('write_note', { vault: v, path: p, content: c }), [vault, join(vault, 'n0.md'), note100k(0) + ` edit ${r}`] as const));
    saveAll.push(await page.evaluate(async () => {
      const t = performance.now();
      await wexaTabs.saveAllDirty();
      return performance.now() - t;
    }));
  }

  console.log(`outside change of one line in a ${LINES}-line open note`);
  console.log(`  file write to tab showing it: ${fmt(total)}`);
  console.log(`  UI part (event in to text replaced, its read included): ${fmt(ui)}`);
  console.log(`  of which one read_note of the note alone: ${fmt(read)}`);
  console.log(`saveAllDirty of ${TABS} dirty 100 KB tabs: ${fmt(saveAll)}`);
  console.log(`  one write_note of a 100 KB note alone: ${fmt(write)}`);
});
