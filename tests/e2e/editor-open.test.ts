// The editor host in Chromium: opening a file.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, lines, harnessPerTest, sleep } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

describe('opening', () => {
  it('puts the cursor after the front matter only in notes that have it', async () => {
    await h(page, 'open', '/v/fm.md', '---\ntitle: A\n---\nBody');
    const fm = await info(page);
    expect(fm.cursor.pos).toBe('---\ntitle: A\n---\n'.length);
    expect(fm.doc.slice(fm.cursor.pos)).toBe('Body');
    expect(fm.words).toBe(1);

    await h(page, 'open', '/v/plain.md', 'Hello there');
    expect((await info(page)).cursor.pos).toBe(0);
    await h(page, 'open', '/v/data.yaml', '---\na: 1\n---\nb: 2\n', 'text');
    expect((await info(page)).cursor.pos).toBe(0);
  });

  it('shows the placeholder in an empty note only', async () => {
    await h(page, 'open', '/v/empty.md', '');
    expect((await info(page)).placeholder).toBe('Start writing…');
    await h(page, 'open', '/v/empty.json', '', 'text');
    expect((await info(page)).placeholder).toBeNull();
  });

  it('clamps goToLine into the document', async () => {
    await h(page, 'open', '/v/a.md', lines(5));
    await h(page, 'goToLine', 0);
    expect((await info(page)).cursor).toEqual({ pos: 0, line: 1, col: 0 });
    await h(page, 'goToLine', 99);
    expect((await info(page)).cursor.line).toBe(6); // the empty line after the last line break
    await h(page, 'goToLine', 3.7);
    expect((await info(page)).cursor.line).toBe(3);
  });
});

// A note with something for every live-preview feature and mark (pictures left out: what they
// draw changes when their files have been looked for).
const featureNote = [
  '---',
  'title: Features',
  '---',
  '# Heading one',
  '',
  'Words with **bold**, _italic_, `code`, ==marked==, a [link](#heading-one), a [broken one](#nowhere) and %%a comment%%.',
  '',
  '> [!note] A callout',
  '> with a line',
  '',
  '$$',
  'x^2',
  '$$',
  '',
  '- [ ] a task',
  '- item',
  '',
  '| a | b |',
  '| - | - |',
  '| 1 | 2 |',
  '',
  '```js',
  'const x = 1;',
  '```',
  '',
  ':::tip',
  'A directive',
  ':::',
  '',
  '<iframe src="https://example.com/x" height="200"></iframe>',
  '---',
  'Footnote[^1] and <kbd>Ctrl</kbd> &amp; [[Wiki link]].',
  '',
  '[^1]: The note.',
  '',
].join('\n');

// What a note's state fields draw once its languages, renderers and parse have landed: the same
// three times in a row, a tenth of a second apart. (The view plugins draw what is in view, which
// the scroll memory of a note shown again moves.)
async function settledDecorations(): Promise<string[]> {
  await h(page, 'scrollTo', 0);
  let last: string[] = [];
  for (let same = 0, tries = 0; same < 2 && tries < 100; tries++) {
    await h(page, 'painted');
    await sleep(100);
    const now = await h<string[]>(page, 'drawnDecorations');
    same = JSON.stringify(now) === JSON.stringify(last) ? same + 1 : 0;
    last = now;
  }
  return last;
}

describe('opening a note configures it as showing it again does', () => {
  it.each([
    ['live', null],
    ['reading', null],
    ['source', null],
    ['live', ['callouts', 'math', 'highlights', 'wikilinks']],
    // The mode moves from source to live as the note is shown: the built state must follow.
    ['source then live', null],
  ] as const)('in %s mode, site features off: %j', async (mode, off) => {
    if (off) await h(page, 'dialect', off);
    await h(page, 'open', '/v/other.md', 'Other note\n');
    const setMode = () => h(page, 'mode', mode === 'source then live' ? 'source' : mode);
    await setMode();
    for (const [ext, text] of [
      ['md', featureNote],
      ['mdx', featureNote + '\n<Card title="x">Body</Card>\n'],
    ]) {
      // Shown again, the note is reconfigured; a copy opened after it (its languages and
      // renderers loaded by then) keeps the configuration its state was built with.
      await h(page, 'open', `/v/shown.${ext}`, text);
      await h(page, 'show', '/v/other.md');
      await setMode();
      await h(page, 'show', `/v/shown.${ext}`);
      const shown = await settledDecorations();
      await h(page, 'show', '/v/other.md');
      await setMode();
      await h(page, 'open', `/v/fresh.${ext}`, text);
      expect(await settledDecorations(), ext).toEqual(shown);
      expect(shown.length).toBeGreaterThan(mode === 'source' ? 1 : 8);
    }
  });
});

describe('the counts of a long note', () => {
  const long = (tag: string) =>
    '---\ntitle: Long\n---\n' +
    Array.from({ length: 3000 }, (_, i) => (i % 40 === 0 ? '```\ncode words here\n```\n' : `${tag} line ${i} with **some** words, 漢字 and a [link](x.md)\n`)).join('');

  it('are the whole text’s once its first screen is drawn, and never a note’s shown after it', async () => {
    const a = long('first');
    const b = long('second') + 'one more line\n';
    const small = 'Three small words\n';
    const counted = async (text: string) => {
      const want = await h<{ words: number; chars: number }>(page, 'counts', text);
      // The count lands in the page's first idle time after the frame.
      await expect.poll(async () => (({ words, chars }) => ({ words, chars }))(await info(page)), { timeout: 10_000 }).toEqual(want);
    };
    await h(page, 'open', '/v/a.md', a);
    await counted(a);

    // A long note opened and left in the same moment: its count never lands over the next one.
    await page.evaluate(([b, small]) => {
      const w = (window as unknown as { wxHarness: { open(p: string, t: string): void } }).wxHarness;
      w.open('/v/b.md', b);
      w.open('/v/small.md', small);
    }, [b, small]);
    await counted(small);
    // The long note's count would have landed by the next idle time.
    await h(page, 'painted');
    await page.evaluate(() => new Promise((r) => requestIdleCallback(r)));
    expect(await info(page)).toMatchObject({ words: 3, chars: small.length });
    // Shown again, a counted note has its counts at once.
    await h(page, 'show', '/v/a.md');
    expect(await info(page)).toMatchObject(await h<object>(page, 'counts', a));
    await h(page, 'show', '/v/b.md');
    await counted(b);
    // A run of keys with short gaps is counted once it pauses, as its last text.
    for (const word of [' one', ' two', ' three', ' four']) {
      await h(page, 'typeAt', b.length, word);
      await sleep(60);
    }
    await counted((await info(page)).doc);
    expect((await info(page)).words).toBe((await h<{ words: number }>(page, 'counts', b)).words + 4);
  });
});

// The view plugins draw only what is in view, and the view a note is shown again in may stop
// short of where a fresh one stops (or go past it): the whole note, screen by screen, must draw
// the same, and what rests on screen must be what the plugins draw when asked again.
describe('a note shown again after a switch through source mode', () => {
  type Deco = { from: number; to: number; kind: string };
  const whole = async () =>
    (await h<Deco[]>(page, 'previewDecorations')).map((d) => `${d.from}-${d.to} ${d.kind}`).sort();
  // At rest: the same selection again makes the selection-bound plugins draw anew.
  async function atRestIsCurrent() {
    await settledDecorations();
    const before = await h<string[]>(page, 'drawnDecorations', true);
    await h(page, 'select', await h(page, 'selection'));
    await h(page, 'painted');
    expect(await h<string[]>(page, 'drawnDecorations', true)).toEqual(before);
  }
  type Step = [op: string, name: string];
  it.each<[string, Step[]]>([
    ['live, source, another note, live', [['open', 'a'], ['mode', 'source'], ['open', 'b'], ['mode', 'live'], ['show', 'a'], ['mode', 'live']]],
    ['built in source, shown in live', [['open', 'b'], ['mode', 'source'], ['open', 'a'], ['show', 'b'], ['mode', 'live'], ['show', 'a']]],
    ['built in source, live in place', [['open', 'b'], ['mode', 'source'], ['open', 'a'], ['mode', 'live']]],
    ['parked in live, shown from source', [['open', 'a'], ['open', 'b'], ['mode', 'source'], ['mode', 'live'], ['show', 'a']]],
  ])('%s: draws what a fresh copy draws', async (_, steps) => {
    await h(page, 'mode', 'live');
    for (const [op, name] of steps) {
      if (op === 'mode') await h(page, 'mode', name);
      else await h(page, op, `/v/${name}.md`, name === 'a' ? featureNote : 'Other note\n');
    }
    await atRestIsCurrent();
    const shown = await whole();
    await h(page, 'show', '/v/b.md');
    await h(page, 'mode', 'live');
    await h(page, 'open', '/v/fresh.md', featureNote);
    await atRestIsCurrent();
    const fresh = await whole();
    expect(shown).toEqual(fresh);
    expect(fresh.filter((d) => /cm-footnote-def|cm-wikilink|external-icon/.test(d)).length).toBeGreaterThan(0);
  });
});
