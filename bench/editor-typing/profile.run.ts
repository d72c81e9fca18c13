// Where the time of a keystroke in the 10,000-line note goes, for the record behind the typing
// figures: Chromium's sampling profiler over 100 keys typed in the middle of the note in live
// preview (or in the stock editor with WEXA_TYPING_PROFILE=stock; in the long changelog, folds
// open, with WEXA_TYPING_NOTE=changelog; the MDX note with WEXA_TYPING_NOTE=mdx, or mdx-as-md for
// the same text as Markdown), self and total time by
// function, per key, then its sampling heap profiler over 100 more: bytes allocated by function,
// per key. WEXA_TYPING_AT=end types at the note's end instead; WEXA_TYPING_SLOWEST=1 then also
// profiles each of 100 keys typed after the note opens on its own, as the figures type them, and
// prints the slowest key's profile beside the time of every key; WEXA_TYPING_FIRST=n profiles
// each of the first n keys after the jump on its own (where the background parse of the rest of
// the note, and what is built again over the tree it gives, land). Run it with
//   WEXA_BENCH_FILE=profile.run.ts npx vitest run --config bench/editor-typing/vitest.config.ts
// (a harness build with `--minify false` gives readable function names; WEXA_PROFILE_DIR=dir
// keeps the profiles).
import { writeFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { harnessPagesPerFile } from '../harness-pages';
import { summarise, summariseHeap, type HeapNode, type Profile } from '../cpu-profile';
import { changelogNote, mdxNote, note, typingPosition } from './typing-note';

const KEYS = 100;

const harnessPage = harnessPagesPerFile('editor');

type Harness = {
  open(p: string, t: string): void;
  mode(m: string): void;
  goToPosition(p: number): void;
  fold?(name: string): boolean;
  dialect?(off: string[]): void;
  openPeer(t: string, s: { kind: 'stock' }, fold: boolean): void;
  peerGoTo(p: number): void;
  closePeer(): void;
};

const where = process.env.WEXA_TYPING_AT === 'end' ? 'end' : 'middle';

// Opens the note as the figures do and places the cursor where the keys go.
async function prepare(page: Page, text: string, stock: boolean, fold: boolean, ext = 'md') {
  await page.evaluate(
    ({ text, stock, at, fold, ext }) => {
      const h = (window as unknown as { wxHarness: Harness }).wxHarness;
      h.dialect?.(['highlights', 'headingIds']);
      if (stock) {
        h.openPeer(text, { kind: 'stock' }, fold);
        h.peerGoTo(at);
      } else {
        h.closePeer();
        h.open(`/v/profile-${text.length}.${ext}`, text);
        h.mode('live');
        if (fold) h.fold?.('foldAll');
        h.goToPosition(at);
      }
    },
    { text, stock, at: typingPosition(text, where), fold, ext },
  );
  await settle(page);
}

const settle = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));

const letters = 'the quick brown fox jumps over the lazy dog ';

// One key, followed by the frame that shows it.
async function typeKey(page: Page, i: number) {
  const c = letters[i % letters.length];
  await page.keyboard.press(c === ' ' ? 'Space' : c);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
}

async function type(page: Page, keys: number) {
  for (let i = 0; i < keys; i++) await typeKey(page, i);
}

// Which note the env names, and how it is opened.
function chosenNote() {
  const onChangelog = process.env.WEXA_TYPING_NOTE === 'changelog';
  // The MDX note of the MDX figures, as MDX or (WEXA_TYPING_NOTE=mdx-as-md) the same text as Markdown.
  const mdx = process.env.WEXA_TYPING_NOTE?.startsWith('mdx') ? (process.env.WEXA_TYPING_NOTE === 'mdx' ? 'mdx' : 'md') : null;
  const text = onChangelog ? changelogNote() : mdx ? mdxNote(10000) : note(10000);
  const label = onChangelog ? 'the changelog' : mdx ? `the 10,000-line MDX note as .${mdx}` : '10,000 lines';
  return { onChangelog, mdx, text, label, fold: !onChangelog && !mdx, ext: mdx ?? 'md' };
}

// A fresh page, warmed on a short note, with the chosen note open where the keys go.
async function openChosenNote(stock: boolean) {
  const chosen = chosenNote();
  const page = await harnessPage();
  // Warms the parser and the editor's code.
  await prepare(page, note(400), stock, true);
  await type(page, 30);
  await prepare(page, chosen.text, stock, chosen.fold, chosen.ext);
  const name = (kind: string) =>
    `${kind}-${chosen.onChangelog ? 'changelog-' : chosen.mdx ? `mdx-${chosen.mdx}-` : ''}${where === 'end' ? 'end-' : ''}${stock ? 'stock' : 'live'}`;
  return { page, label: chosen.label, name };
}

// Types `keys` keys into the open note, each under a profile of its own, with its time.
async function profileEachKey(page: Page, keys: number) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  const out: { ms: number; profile: Profile }[] = [];
  for (let i = 0; i < keys; i++) {
    await cdp.send('Profiler.start');
    const t0 = performance.now();
    await typeKey(page, i);
    const ms = performance.now() - t0;
    const { profile } = await cdp.send('Profiler.stop');
    out.push({ ms, profile: profile as Profile });
  }
  return out;
}

it('profiles typing in the 10,000-line note', async () => {
  const stock = process.env.WEXA_TYPING_PROFILE === 'stock';
  const { page, label, name } = await openChosenNote(stock);
  await type(page, 10);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const t0 = Date.now();
  await type(page, KEYS);
  const wall = Date.now() - t0;
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.startSampling', { samplingInterval: 1024, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true } as never);
  await type(page, KEYS);
  const { profile: heap } = (await cdp.send('HeapProfiler.stopSampling')) as unknown as { profile: { head: HeapNode } };
  await page.close();
  if (process.env.WEXA_PROFILE_DIR) {
    writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name('typing')}.cpuprofile`, JSON.stringify(profile));
    writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name('typing')}.heapprofile`, JSON.stringify(heap));
  }
  console.log(
    `=== typing, ${stock ? 'stock editor' : 'live preview'}, ${label}, ${where}, ${KEYS} keys in ${wall} ms; per key:\n${summarise([profile as Profile], 45, KEYS)}\n` +
      `ALLOCATED\n${summariseHeap(heap.head, 30, KEYS)}`,
  );
}, 600_000);

it.runIf(process.env.WEXA_TYPING_SLOWEST === '1')('profiles the slowest of the keys typed after the note opens', async () => {
  const stock = process.env.WEXA_TYPING_PROFILE === 'stock';
  const { page, label, name } = await openChosenNote(stock);
  const keys = await profileEachKey(page, KEYS);
  await page.close();
  const slowest = keys.reduce((a, b, i) => (b.ms > keys[a].ms ? i : a), 0);
  if (process.env.WEXA_PROFILE_DIR) writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name('slowest-key')}.cpuprofile`, JSON.stringify(keys[slowest].profile));
  console.log(
    `=== the slowest key, ${stock ? 'stock editor' : 'live preview'}, ${label}, ${where}: key ${slowest + 1} ('${letters[slowest % letters.length]}') of ${KEYS}, ${keys[slowest].ms.toFixed(0)} ms\n` +
      `every key, ms: ${keys.map((k) => k.ms.toFixed(0)).join(' ')}\n${summarise([keys[slowest].profile], 45)}`,
  );
}, 600_000);

it.runIf(Number(process.env.WEXA_TYPING_FIRST ?? 0) > 0)('profiles each of the first keys typed after the note opens', async () => {
  const first = Number(process.env.WEXA_TYPING_FIRST);
  const stock = process.env.WEXA_TYPING_PROFILE === 'stock';
  const { page, label, name } = await openChosenNote(stock);
  const keys = await profileEachKey(page, first);
  await page.close();
  const lines = keys.map(({ ms, profile }, i) => {
    if (process.env.WEXA_PROFILE_DIR) writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name(`first-key-${i + 1}`)}.cpuprofile`, JSON.stringify(profile));
    return `--- key ${i + 1} ('${letters[i % letters.length]}'), ${ms.toFixed(0)} ms\n${summarise([profile], 25)}`;
  });
  console.log(`=== the first ${first} keys after the jump, ${stock ? 'stock editor' : 'live preview'}, ${label}, ${where}\n${lines.join('\n')}`);
}, 600_000);
