// Opening generated vaults of 1,000 and 10,000 nested notes in the real UI (the vault harness
// page) against wexa-headless --serve: ms from switchVault to the tree drawn and to the notes
// index filled, each also after the answer it waits on; and, over the 10,000 notes, ms to open
// quick open and per keystroke. Prints figures; nothing here passes or fails on time.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../../tests/e2e/support/browser';
import { startHost, tempDir, type Host } from '../../tests/e2e/support/host';

const SIZES = [1000, 10000];
const RUNS = 3;
const QUERY = 'note 4821 chapter';

type Marks = { listAnswered?: number; lastAnswer?: number; treeDrawn?: number; scanAnswered?: number; indexFilled?: number };
type Harness = {
  switchTo: (path: string) => Promise<{ ok: boolean; start: number }>;
  marks: { at: Marks };
  rank: (queries: string[]) => number[];
  typeInQuickOpen: (queries: string[]) => Promise<{ open: number; keys: number[] }>;
  pick: () => Promise<unknown>;
};
declare const wexaHarness: Harness;

/// n notes in folders three deep (10 × 10 × n/100), each with a front-matter title.
async function generate(root: string, n: number): Promise<string> {
  const vault = join(root, `vault-${n}`);
  for (let i = 0; i < n; i++) {
    const dir = join(vault, `part-${i % 10}`, `chapter-${Math.floor(i / 10) % 10}`, `section-${Math.floor(i / 100) % 10}`);
    if (i < 1000) await mkdir(dir, { recursive: true });
    await writeFile(join(dir, `note-${i}.md`), `---\ntitle: Note ${i} of chapter ${Math.floor(i / 10) % 10}\ntags: [bench]\n---\n\nBody of note ${i}.\n`);
  }
  return vault;
}

let browser: Browser;
let host: Host;
let page: Page;
let cleanup: () => Promise<void>;
const vaults: Record<number, string> = {};

beforeAll(async () => {
  const dir = await tempDir('wexa-bench-vaults-');
  cleanup = dir.remove;
  for (const n of SIZES) vaults[n] = await generate(dir.path, n);
  // A folder is granted by picking it; the host answers one folder dialog per --pick.
  host = await startHost({ vault: false, args: SIZES.flatMap((n) => ['--pick', vaults[n]]) });
  browser = await launchBrowser();
  page = await browser.newPage();
  await openHarness(page, host.url, 'vault');
  for (let i = 0; i < SIZES.length; i++) await page.evaluate(() => wexaHarness.pick());
}, 300_000);
afterAll(async () => {
  await browser?.close();
  await host?.stop();
  await cleanup?.();
});

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

let current: string | null = null;

async function switchTo(path: string) {
  const answer = await page.evaluate((p) => wexaHarness.switchTo(p), path);
  if (!answer.ok) throw new Error(`switching to ${path} failed`);
  current = path;
  return answer;
}

/// Opens `path` by a real switch (from the other vault when it is already open) and answers
/// the moments its load reached.
async function openOnce(path: string): Promise<Required<Marks> & { start: number }> {
  if (current === path) await switchTo(Object.values(vaults).find((v) => v !== path)!);
  const { start } = await switchTo(path);
  await page.waitForFunction(() => 'treeDrawn' in wexaHarness.marks.at && 'indexFilled' in wexaHarness.marks.at);
  const at = await page.evaluate(() => wexaHarness.marks.at);
  return { ...(at as Required<Marks>), start };
}

it('prints the vault-open figures', async () => {
  const lines = [`vault-open: median of ${RUNS} opens, ms`];
  // The shell shows the loading splash until the whole load has ended, so the tree is drawn after
  // the last command of the load; "last→tree" is the UI's own part after that answer.
  lines.push('  notes    switch→tree  list→tree  last→tree  switch→index  scan→index');
  for (const n of SIZES) {
    const rows: number[][] = [[], [], [], [], []];
    for (let r = 0; r < RUNS; r++) {
      const m = await openOnce(vaults[n]);
      rows[0].push(m.treeDrawn - m.start);
      rows[1].push(m.treeDrawn - m.listAnswered);
      rows[2].push(m.treeDrawn - m.lastAnswer);
      rows[3].push(m.indexFilled - m.start);
      rows[4].push(m.indexFilled - m.scanAnswered);
    }
    lines.push(`  ${String(n).padStart(6)}  ${rows.map((v) => median(v).toFixed(1).padStart(11)).join('')}`);
  }
  lines.push('  proposed targets: list→tree ≤ 300, scan→index ≤ 300');

  await openOnce(vaults[10000]);
  const prefixes = [...QUERY].map((_, i) => QUERY.slice(0, i + 1));
  // One unmeasured pass warms the scorer up.
  await page.evaluate((qs) => wexaHarness.rank(qs), prefixes);
  const ranked = await page.evaluate((qs) => wexaHarness.rank(qs), prefixes);
  const { open, keys: typed } = await page.evaluate((qs) => wexaHarness.typeInQuickOpen(qs), prefixes);
  lines.push(`  quick open over 10,000 notes, ${prefixes.length} keystrokes: ranking ${median(ranked).toFixed(2)} ms (max ${Math.max(...ranked).toFixed(2)}),`);
  lines.push(`    keystroke to rows drawn ${median(typed).toFixed(2)} ms (max ${Math.max(...typed).toFixed(2)}), opening ${open.toFixed(1)} ms; proposed target: ranking ≤ 10`);
  console.log(lines.join('\n'));
});
