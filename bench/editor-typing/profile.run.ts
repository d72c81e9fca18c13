// Where the time of a keystroke in the 10,000-line note goes, for the record behind the typing
// figures: Chromium's sampling profiler over 100 keys typed in the middle of the note in live
// preview (or in the stock editor with WEXA_TYPING_PROFILE=stock; in the long changelog, folds
// open, with WEXA_TYPING_NOTE=changelog; the MDX note with WEXA_TYPING_NOTE=mdx, or mdx-as-md for
// the same text as Markdown), self and total time by
// function, per key, then its sampling heap profiler over 100 more: bytes allocated by function,
// per key. Run it with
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

// Opens the note as the figures do and places the cursor in the middle.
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
    { text, stock, at: typingPosition(text, 'middle'), fold, ext },
  );
  await settle(page);
}

const settle = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));

// Each key is followed by the frame that shows it.
async function type(page: Page, keys: number) {
  const letters = 'the quick brown fox jumps over the lazy dog ';
  for (let i = 0; i < keys; i++) {
    const c = letters[i % letters.length];
    await page.keyboard.press(c === ' ' ? 'Space' : c);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  }
}

it('profiles typing in the 10,000-line note', async () => {
  const stock = process.env.WEXA_TYPING_PROFILE === 'stock';
  const onChangelog = process.env.WEXA_TYPING_NOTE === 'changelog';
  // The MDX note of the MDX figures, as MDX or (WEXA_TYPING_NOTE=mdx-as-md) the same text as Markdown.
  const mdx = process.env.WEXA_TYPING_NOTE?.startsWith('mdx') ? (process.env.WEXA_TYPING_NOTE === 'mdx' ? 'mdx' : 'md') : null;
  const page = await harnessPage();
  // Warms the parser and the editor's code.
  await prepare(page, note(400), stock, true);
  await type(page, 30);
  await prepare(page, onChangelog ? changelogNote() : mdx ? mdxNote(10000) : note(10000), stock, !onChangelog && !mdx, mdx ?? 'md');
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
  const name = `typing-${onChangelog ? 'changelog-' : mdx ? `mdx-${mdx}-` : ''}${stock ? 'stock' : 'live'}`;
  if (process.env.WEXA_PROFILE_DIR) {
    writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name}.cpuprofile`, JSON.stringify(profile));
    writeFileSync(`${process.env.WEXA_PROFILE_DIR}/${name}.heapprofile`, JSON.stringify(heap));
  }
  console.log(
    `=== typing, ${stock ? 'stock editor' : 'live preview'}, ${onChangelog ? 'the changelog' : mdx ? `the 10,000-line MDX note as .${mdx}` : '10,000 lines'}, ${KEYS} keys in ${wall} ms; per key:\n${summarise([profile as Profile], 45, KEYS)}\n` +
      `ALLOCATED\n${summariseHeap(heap.head, 30, KEYS)}`,
  );
}, 600_000);
