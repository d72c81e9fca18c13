// Keystroke to paint in the editor: 100 characters typed in the middle and at the end of
// generated 2,000- and 10,000-line notes that mix every construct the live preview draws, in live
// preview and in source mode. Each figure runs from the keydown's timestamp to the first frame
// after the editor's update; the browser's own Event Timing entries of the same keys are shown
// beside them as a check. Prints figures; nothing here passes or fails on time.
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { harnessPagesPerFile } from '../harness-pages';
import { changelogNote, mdxNote, note, typingPosition } from './typing-note';

const KEYS = 100;

const harnessPage = harnessPagesPerFile('editor');

type Figures = { p50: number; p95: number; max: number; workP50: number; workP95: number; eventMax: number; eventsOver16: number };

/// Where the keys go: the app's editor in a mode, or the page's peer view (the stock editor, or
/// the app's Markdown stack with parts left out).
type Target =
  | { editor: 'app'; mode: 'live' | 'source'; ext?: string }
  | { editor: 'peer'; stack: { kind: 'stock' } | { kind: 'app'; drop?: string[]; onlyPreview?: string[] } };

const quantile = (sorted: number[], q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
// The median of rounds whose figures are ratios.
const mid = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/// `fold`: every section but the one typed in is folded, in both editors.
async function measure(page: Page, text: string, target: Target, where: 'middle' | 'end', keys = KEYS, fold = true): Promise<Figures> {
  const at = typingPosition(text, where);
  await page.evaluate(
    ({ text, target, where, at, fold }) => {
      type PeerStack = { kind: 'stock' } | { kind: 'app'; drop?: string[]; onlyPreview?: string[] };
      const w = window as unknown as {
        wxHarness: {
          open(p: string, t: string): void;
          mode(m: string): void;
          goToPosition(p: number): void;
          fold?(name: string): boolean;
          openPeer(t: string, s: PeerStack, fold: boolean): void;
          peerGoTo(p: number): void;
          closePeer(): void;
        };
        samples: number[];
        work: number[];
        events: number[];
        rafWork: number;
        measuring?: boolean;
      };
      w.samples = [];
      w.work = [];
      w.events = [];
      // A site without highlights and heading ids: their syntax carries unrendered marks.
      (w.wxHarness as unknown as { dialect?(off: string[]): void }).dialect?.(['highlights', 'headingIds']);
      if (target.editor === 'app') {
        w.wxHarness.closePeer();
        w.wxHarness.open(`/v/${target.mode}-${where}-${text.length}.${target.ext ?? 'md'}`, text);
        w.wxHarness.mode(target.mode);
        // Placing the cursor opens the fold it lands in.
        if (fold) w.wxHarness.fold?.('foldAll');
        w.wxHarness.goToPosition(at);
      } else {
        w.wxHarness.openPeer(text, target.stack, fold);
        w.wxHarness.peerGoTo(at);
      }
      if (w.measuring) return;
      w.measuring = true;
      // Every animation-frame callback is timed: the editors measure their layout in one.
      const raf = window.requestAnimationFrame.bind(window);
      w.rafWork = 0;
      window.requestAnimationFrame = (cb) =>
        raf((t) => {
          const s = performance.now();
          try {
            cb(t);
          } finally {
            w.rafWork += performance.now() - s;
          }
        });
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (e.name === 'keydown' || e.name === 'keypress') w.events.push(e.duration);
      }).observe({ type: 'event', durationThreshold: 16 } as PerformanceObserverInit);
      // The work without the wait for the frame: the keydown's handling and the character's (the
      // editor updates in the mutation callback before the input event's listeners end; the two
      // events may come in separate tasks with a frame between), the frame callbacks up to one
      // queued after the editor's measure, and the layout its writes leave.
      let key: { down: number; raf0: number; press: number } | null = null;
      window.addEventListener(
        'keydown',
        (e) => {
          const start = e.timeStamp;
          const t0 = performance.now();
          key = { down: 0, raf0: w.rafWork, press: 0 };
          const k = key;
          window.addEventListener('keydown', () => queueMicrotask(() => (k.down = performance.now() - t0)), { once: true });
          // The frame after the update is the one that shows the key.
          raf(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => w.samples.push(performance.now() - start);
            channel.port2.postMessage(null);
          });
        },
        true,
      );
      window.addEventListener('keypress', () => key && (key.press = performance.now()), true);
      window.addEventListener('input', () => {
        const k = key;
        key = null;
        if (!k) return;
        queueMicrotask(() => {
          const typed = performance.now() - k.press;
          raf(() => {
            const l0 = performance.now();
            void document.body.offsetHeight;
            w.work.push(k.down + typed + (w.rafWork - k.raf0) + (performance.now() - l0));
          });
        });
      });
    },
    { text, target, where, at, fold },
  );
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
  const letters = 'the quick brown fox jumps over the lazy dog ';
  for (let i = 0; i < keys; i++) {
    await page.keyboard.press(letters[i % letters.length] === ' ' ? 'Space' : letters[i % letters.length]);
    await page.waitForFunction(
      (n) => {
        const w = window as unknown as { samples: number[]; work: number[] };
        return w.samples.length >= n && w.work.length >= n;
      },
      i + 1,
    );
  }
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  const { samples, work, events } = await page.evaluate(() => {
    const w = window as unknown as { samples: number[]; work: number[]; events: number[] };
    return { samples: w.samples, work: w.work, events: w.events };
  });
  const sorted = [...samples].sort((a, b) => a - b);
  const workSorted = [...work].sort((a, b) => a - b);
  return {
    p50: quantile(sorted, 0.5),
    p95: quantile(sorted, 0.95),
    max: sorted[sorted.length - 1],
    workP50: quantile(workSorted, 0.5),
    workP95: quantile(workSorted, 0.95),
    eventMax: events.length ? Math.max(...events) : 0,
    eventsOver16: events.length,
  };
}

const row = (name: string, f: Figures) =>
  `  ${name.padEnd(34)} p50 ${f.p50.toFixed(1).padStart(5)}  p95 ${f.p95.toFixed(1).padStart(5)}  max ${f.max.toFixed(1).padStart(6)} ms` +
  `   work p50 ${f.workP50.toFixed(1).padStart(5)}  p95 ${f.workP95.toFixed(1).padStart(5)} ms   event timing: ${f.eventsOver16} over 16 ms, longest ${f.eventMax.toFixed(0)} ms`;

async function freshEditorPage(): Promise<Page> {
  const page = await harnessPage();
  // Warms the parser and both editors' code.
  await measure(page, note(400), { editor: 'app', mode: 'live' }, 'end', 30);
  await measure(page, note(400), { editor: 'peer', stack: { kind: 'stock' } }, 'end', 30);
  return page;
}

it('prints keystroke-to-paint figures beside the stock editor', async () => {
  const rows: string[] = [];
  for (const lines of [2000, 10000]) {
    const text = note(lines);
    for (const where of ['middle', 'end'] as const) {
      const figures: Record<string, Figures> = {};
      const targets: [string, Target][] = [
        ['source', { editor: 'app', mode: 'source' }],
        ['live', { editor: 'app', mode: 'live' }],
        ['stock', { editor: 'peer', stack: { kind: 'stock' } }],
      ];
      for (const [name, target] of targets) {
        const page = await freshEditorPage();
        figures[name] = await measure(page, text, target, where);
        await page.close();
      }
      for (const name of ['live', 'source', 'stock']) rows.push(row(`${lines} lines, ${where}, ${name}`, figures[name]));
      rows.push(
        `  ${''.padEnd(34)} live / stock: frame p95 ${(figures.live.p95 / figures.stock.p95).toFixed(2)}, work p95 ${(figures.live.workP95 / figures.stock.workP95).toFixed(2)} (target ≤ 1.3); live / source at p95: ${(figures.live.p95 / figures.source.p95).toFixed(2)}`,
      );
    }
  }
  console.log([`editor-typing: ${KEYS} keys each (target frame p95 ≤ 17 ms at 10,000 lines; work = keydown to the end of the update's layout, without the frame wait)`, ...rows].join('\n'));
});

// The long changelog with every fold open, as it is typed in: each round measures live preview,
// source mode and the stock editor on fresh pages one after another, so the three share the
// machine's load of that moment; the ratios are per round, then their median.
const CHANGELOG_ROUNDS = Number(process.env.WEXA_TYPING_ROUNDS ?? 3);

it('prints typing figures in a long changelog beside the stock editor on the same text', async () => {
  const text = changelogNote();
  const rows: string[] = [];
  for (const where of ['middle', 'end'] as const) {
    const ratios: { frame: number; work: number }[] = [];
    for (let round = 0; round < CHANGELOG_ROUNDS; round++) {
      const figures: Record<string, Figures> = {};
      for (const [name, target] of [
        ['live', { editor: 'app', mode: 'live' }],
        ['source', { editor: 'app', mode: 'source' }],
        ['stock', { editor: 'peer', stack: { kind: 'stock' } }],
      ] as [string, Target][]) {
        const page = await freshEditorPage();
        figures[name] = await measure(page, text, target, where, KEYS, false);
        await page.close();
      }
      for (const name of ['live', 'source', 'stock']) rows.push(row(`round ${round + 1}, ${where}, ${name}`, figures[name]));
      ratios.push({ frame: figures.live.p95 / figures.stock.p95, work: figures.live.workP95 / figures.stock.workP95 });
    }
    rows.push(
      `  ${where}: live / stock at p95, per round: frame ${ratios.map((r) => r.frame.toFixed(2)).join(' ')}, work ${ratios.map((r) => r.work.toFixed(2)).join(' ')}; ` +
        `median frame ${mid(ratios.map((r) => r.frame)).toFixed(2)}, work ${mid(ratios.map((r) => r.work)).toFixed(2)} (target ≤ 1.3)`,
    );
  }
  console.log([`editor-typing, a ${(text.length / 1000).toFixed(0)} KB changelog (${text.split('\n').length.toLocaleString('en-US')} lines), folds open, ${KEYS} keys each:`, ...rows].join('\n'));
});

// WEXA_TYPING_SPLIT=1: the live-preview parts one at a time over the app's stack without them,
// and the app's stack with one Markdown slot left out at a time, at 10,000 lines (or in the long
// changelog, folds open, with WEXA_TYPING_NOTE=changelog).
// WEXA_TYPING_PARTS="inline HTML;math" measures only the named parts beside the floors.
it.runIf(process.env.WEXA_TYPING_SPLIT === '1')('prints the cost of each part of the stack', async () => {
  const onChangelog = process.env.WEXA_TYPING_NOTE === 'changelog';
  const text = onChangelog ? changelogNote() : note(10000);
  const page = await freshEditorPage();
  const { preview: previewNames, markdown: slotNames } = await page.evaluate(() =>
    (window as unknown as { wxHarness: { peerSlotNames(): { preview: string[]; markdown: string[] } } }).wxHarness.peerSlotNames(),
  );
  const rows: string[] = [];
  const run = async (name: string, stack: { kind: 'stock' } | { kind: 'app'; drop?: string[]; onlyPreview?: string[] }) =>
    rows.push(row(name, await measure(page, text, { editor: 'peer', stack }, 'middle', KEYS, !onChangelog)));
  await run('stock', { kind: 'stock' });
  await run('app stack, no live preview', { kind: 'app', onlyPreview: [] });
  await run('app stack, all of it', { kind: 'app' });
  const parts = process.env.WEXA_TYPING_PARTS ? new Set(process.env.WEXA_TYPING_PARTS.split(';').map((p) => p.trim())) : null;
  const chosen = (name: string) => !parts || parts.has(name);
  for (const name of previewNames) if (chosen(name)) await run(`+ ${name}`, { kind: 'app', onlyPreview: [name] });
  for (const name of slotNames) if (name !== 'live preview' && chosen(name)) await run(`- ${name}`, { kind: 'app', drop: [name] });
  await page.close();
  console.log([`editor-typing, the stack part by part (${onChangelog ? 'the changelog, folds open' : '10,000 lines'}, middle):`, ...rows].join('\n'));
});

// A note of 200 inline formulas, 20 display blocks and 10 diagrams among paragraphs.
function mathNote(): string {
  const out: string[] = [];
  for (let i = 0; i < 20; i++) {
    for (let j = 0; j < 10; j++)
      out.push(`A paragraph ${i}.${j} with $x_{${j}}^2 + y_${i}$ inline and more words after it to fill the line.`, '');
    out.push('$$', `\\sum_{k=1}^{${i + 2}} \\frac{k^2}{${i + 1}}`, '$$', '');
    if (i % 2 === 0) out.push('```mermaid', 'flowchart LR', `  A${i}[Draft ${i}] --> B${i}{Review} -->|ok| C${i}[Publish]`, '```', '');
  }
  return out.join('\n');
}

/// Milliseconds from opening the note to the first typeset formula and to the first drawn diagram.
async function firstDrawnMs(page: Page, path: string, text: string): Promise<{ formula: number; diagram: number }> {
  return page.evaluate(
    ({ path, text }) =>
      new Promise<{ formula: number; diagram: number }>((resolve) => {
        const w = window as unknown as { wxHarness: { open(p: string, t: string): void; goToPosition(p: number): void } };
        const start = performance.now();
        let formula = -1;
        let diagram = -1;
        w.wxHarness.open(path, text);
        w.wxHarness.goToPosition(0);
        const check = () => {
          if (formula < 0 && document.querySelector('.wx-math .katex')) formula = performance.now() - start;
          if (diagram < 0 && document.querySelector('.wx-mermaid svg')) diagram = performance.now() - start;
          if (formula >= 0 && diagram >= 0) resolve({ formula, diagram });
          else requestAnimationFrame(check);
        };
        check();
      }),
    { path, text },
  );
}

it('prints math and diagram figures and the HTML paste conversion of a 1 MB page', async () => {
  const text = mathNote();
  const page = await harnessPage();
  const cold = await firstDrawnMs(page, '/v/math-a.md', text);
  await page.evaluate(() => (window as unknown as { wxHarness: { open(p: string, t: string): void } }).wxHarness.open('/v/other.md', 'x'));
  const warm = await firstDrawnMs(page, '/v/math-b.md', text);
  const typing = await measure(page, text, { editor: 'app', mode: 'live' }, 'middle');
  const row = '<p>Some <b>bold</b>, <em>emphasis</em>, a <a href="https://example.com/x">link</a> and <code>code</code>.</p>';
  const list = '<ul><li>one</li><li>two <strong>strong</strong></li></ul>';
  let html = '';
  while (html.length < 1_000_000) html += row + list;
  const paste = await page.evaluate(
    (h) => (window as unknown as { wxHarness: { htmlToMarkdown(h: string): { ms: number; length: number; parseMs: number; warmMs: number } } }).wxHarness.htmlToMarkdown(h),
    html,
  );
  await page.close();
  console.log(
    [
      'editor-typing, math note (200 inline formulas, 20 display blocks, 10 diagrams):',
      `  first formula: cold ${cold.formula.toFixed(0)} ms (KaTeX loading), warm ${warm.formula.toFixed(0)} ms`,
      `  first diagram: cold ${cold.diagram.toFixed(0)} ms (renderer loading; target ≤ 1,000 ms), warm ${warm.diagram.toFixed(0)} ms (target ≤ 150 ms)`,
      `  typing, middle, live: p50 ${typing.p50.toFixed(1)}  p95 ${typing.p95.toFixed(1)}  max ${typing.max.toFixed(1)} ms`,
      `  htmlToMarkdown of ${(html.length / 1e6).toFixed(2)} MB of HTML: ${paste.ms.toFixed(0)} ms (target ≤ 300 ms)`,
      `    after it: the browser's parse alone ${paste.parseMs.toFixed(0)} ms, a warm conversion ${paste.warmMs.toFixed(0)} ms (median of 3)`,
    ].join('\n'),
  );
});

// Each note is typed in on a fresh page warmed alike, and the rounds take the two in turn: on one
// page, the note typed in first pays for the parser's code and heap growing over a long note,
// which then made the figure say more about the order than about MDX.
const MDX_ROUNDS = Number(process.env.WEXA_TYPING_ROUNDS ?? 3);

async function mdxComparePage(): Promise<Page> {
  const page = await harnessPage();
  await measure(page, mdxNote(400), { editor: 'app', mode: 'live', ext: 'mdx' }, 'end', 30);
  await measure(page, mdxNote(400), { editor: 'app', mode: 'live', ext: 'md' }, 'end', 30);
  return page;
}

it('prints MDX typing figures and the full parse beside the same text as Markdown', async () => {
  const rows: string[] = [];
  for (const lines of [2000, 10000]) {
    const text = mdxNote(lines);
    const rounds: { mdx: Figures; md: Figures }[] = [];
    for (let round = 0; round < MDX_ROUNDS; round++) {
      const figures: Partial<Record<'mdx' | 'md', Figures>> = {};
      for (const ext of round % 2 === 0 ? (['mdx', 'md'] as const) : (['md', 'mdx'] as const)) {
        const page = await mdxComparePage();
        figures[ext] = await measure(page, text, { editor: 'app', mode: 'live', ext }, 'middle');
        await page.close();
      }
      rounds.push(figures as { mdx: Figures; md: Figures });
    }
    const page = await harnessPage();
    const parse = await page.evaluate((t) => (window as unknown as { wxHarness: { parseMs(t: string): { md: number; mdx: number } } }).wxHarness.parseMs(t), text);
    await page.close();
    const frame = rounds.map((r) => r.mdx.p95 / r.md.p95);
    const work = rounds.map((r) => r.mdx.workP95 / r.md.workP95);
    rows.push(`  ${lines} lines, middle, live (target MDX p95 ≤ ${lines > 2000 ? 50 : 16} ms)`);
    rounds.forEach((r, i) =>
      rows.push(
        `    round ${i + 1} (${i % 2 === 0 ? 'MDX first' : 'Markdown first'}): MDX p50 ${r.mdx.p50.toFixed(1)}  p95 ${r.mdx.p95.toFixed(1)}  max ${r.mdx.max.toFixed(1)} ms, work p95 ${r.mdx.workP95.toFixed(1)}; ` +
          `as .md p50 ${r.md.p50.toFixed(1)}  p95 ${r.md.p95.toFixed(1)}  max ${r.md.max.toFixed(1)} ms, work p95 ${r.md.workP95.toFixed(1)}`,
      ),
    );
    rows.push(
      `    MDX / Markdown at p95, per round: frame ${frame.map((x) => x.toFixed(2)).join(' ')}, work ${work.map((x) => x.toFixed(2)).join(' ')}; ` +
        `median frame ${mid(frame).toFixed(2)}, work ${mid(work).toFixed(2)} (target ≤ 1.2)`,
      `    full parse: MDX ${parse.mdx.toFixed(1)} ms, as Markdown ${parse.md.toFixed(1)} ms, ratio ${(parse.mdx / parse.md).toFixed(2)} (target ≤ 2)`,
    );
  }
  console.log([`editor-typing, MDX notes (20 imports, a component every ten lines, expressions), each note on a fresh page, ${MDX_ROUNDS} rounds:`, ...rows].join('\n'));
});
