// Live preview in Chromium: which marks hide, what is drawn in their place, the typewriter and
// focus modes, comments and the arrow keys over block widgets.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const line = (n: number) => h<string | null>(page, 'lineText', n);
const html = (n: number) => h<string>(page, 'lineHtml', n);
const open = async (text: string, cursor = text.length) => {
  await h(page, 'open', '/v/note.md', text);
  await h(page, 'select', [[cursor, cursor]]);
};
type Point = { x: number; y: number; top: number; bottom: number };
const coords = (pos: number) => h<Point>(page, 'coords', pos);
const painted = () => h(page, 'painted');

describe('mark hiding', () => {
  it('hides strong marks until the cursor touches them', async () => {
    await open('**bold** text\nother', 16);
    expect(await line(1)).toBe('bold text');
    await h(page, 'select', [[8, 8]]);
    expect(await line(1)).toBe('**bold** text');
    await h(page, 'select', [[9, 9]]);
    expect(await line(1)).toBe('bold text');
  });

  it.each([
    ['an ATX heading loses its mark and one space', '# Title', 'Title'],
    ['a setext underline stays', 'Title\n===', 'Title'],
    ['a link keeps its text and title', '[text](page.md "t")', 'text "t"'],
    ['a reference link keeps its label', '[text][ref]', 'text[ref]'],
    ['a callout header loses its quote mark, and its marker to the drawn title', '> [!note] Title', 'Title'],
    ['wiki links show their text where the site draws them', '[[Page]]', 'Page'],
    ['inline code and strikethrough', '`x` and ~~y~~', 'x and y'],
  ])('%s', async (_name, text, want) => {
    await open(`${text}\n\nend`);
    expect(await line(1)).toBe(want);
    if (text.includes('===')) expect(await line(2)).toBe('===');
  });

  it('keeps wiki-link brackets when the site does not render wiki links', async () => {
    await h(page, 'dialect', ['wikilinks']);
    await open('[[Page]]\n\nend');
    expect(await line(1)).toBe('[[Page]]');
  });

  it('a mouse drag over two paragraphs reveals nothing; Shift+Down over them reveals all', async () => {
    const text = 'a **b** c\n\nd **e** f\n\nend';
    await open(text, text.length);
    const from = await coords(1);
    const to = await coords(text.indexOf('f'));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
    await painted();
    await painted();
    expect(await h<number[][]>(page, 'selection')).not.toEqual([[text.length, text.length]]);
    expect([await line(1), await line(3)]).toEqual(['a b c', 'd e f']);

    await h(page, 'select', [[1, 1]]);
    await page.keyboard.press('Shift+ArrowDown');
    await page.keyboard.press('Shift+ArrowDown');
    await page.keyboard.press('Shift+End');
    expect([await line(1), await line(3)]).toEqual(['a **b** c', 'd **e** f']);
  });

  it('a press into a hidden link changes nothing until the button comes up', async () => {
    const text = 'x\n\n[link](http://a.b/c) tail';
    await open(text, 0);
    const at = await coords(text.indexOf('link') + 2);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await painted();
    expect(await line(3)).toBe('link tail');
    // A short drag inside the link: a plain click there would follow the link instead.
    await page.mouse.move(at.x + 8, at.y);
    await painted();
    expect(await line(3)).toBe('link tail');
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelectorAll('.cm-line')[2]?.textContent?.startsWith('[link]'));
    expect(await line(3)).toBe('[link](http://a.b/c) tail');
  });
});

describe('drawn pieces', () => {
  it('draws bullets by depth, leaving numbers alone and task items to their boxes', async () => {
    await open('- a\n  - b\n    - c\n      - d\n1. o\n   - p\n- [ ] t\n\nend');
    const got = [];
    for (let n = 1; n <= 7; n++) got.push(await line(n));
    expect(got).toEqual(['• a', '  ◦ b', '    ▪ c', '      ▪ d', '1. o', '   • p', ' t']);
    await h(page, 'select', [[1, 1]]);
    expect(await line(1)).toBe('- a');
  });

  it('draws "***" and "_ _ _" as rules, not "--" nor the front matter fence', async () => {
    // A block of keys is drawn as the properties form; a list keeps its fence lines in view.
    await open('---\n- x\n---\n\n***\n\n_ _ _\n\n--\n\nend');
    const rule = async (n: number) => (await html(n)).includes('cm-hr-rule');
    expect([await rule(1), await rule(3), await rule(5), await rule(7), await rule(9)]).toEqual([false, false, true, true, false]);
    expect(await line(9)).toBe('--');
    await h(page, 'select', [[14, 14]]);
    expect(await line(5)).toBe('***');
  });

  it('draws footnote references and marks definitions', async () => {
    await open('See[^2]. And[^my note].\n\n[^my note]: def\n\n  [^note]: text\n\nend');
    const refs = await page.$$eval('.cm-footnote-ref', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    expect(refs).toEqual([
      ['2', '#fn-2'],
      ['my note', '#fn-my%20note'],
    ]);
    expect(await page.$$eval('.cm-footnote-def-mark', (s) => s.map((e) => e.id))).toEqual(['fn-my note']);
    expect(await line(5)).toBe('  [^note]: text');
    await h(page, 'select', [[7, 7]]);
    expect(await line(1)).toBe('See[^2]. Andmy note.');
  });

  it('draws a link directive with a web address, not one with a relative address', async () => {
    await open(':link[Docs]{id=https://example.com/docs}\n\n:link[Rel]{id=docs/page}\n\nend');
    const links = await page.$$eval('.cm-directive-link', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    expect(links).toEqual([['[Docs]', 'https://example.com/docs']]);
    expect(await line(3)).toBe(':link[Rel]{id=docs/page}');
  });
});

type Geometry = { scrollTop: number; scroller: { top: number; height: number }; cursor: { top: number; bottom: number }; padding: string; lineHeight: number };
const geometry = () =>
  page.evaluate((): Geometry => {
    const v = (window as unknown as { wxHarness: { view(): import('@codemirror/view').EditorView } }).wxHarness.view();
    const r = v.scrollDOM.getBoundingClientRect();
    const c = v.coordsAtPos(v.state.selection.main.head)!;
    return {
      scrollTop: v.scrollDOM.scrollTop,
      scroller: { top: r.top, height: v.scrollDOM.clientHeight },
      cursor: { top: c.top, bottom: c.bottom },
      padding: v.contentDOM.style.paddingBottom,
      lineHeight: v.defaultLineHeight,
    };
  });

describe('typewriter and focus modes', () => {
  it('holds the cursor line mid-scroller at 50 % and pads the content by half the height', async () => {
    await h(page, 'settings', { typewriterMode: true, typewriterPosition: 50 });
    await open('start');
    for (let i = 0; i < 40; i++) await page.keyboard.press('Enter');
    await painted();
    const g = await geometry();
    const middle = g.scroller.top + g.scroller.height / 2;
    const centre = (g.cursor.top + g.cursor.bottom) / 2;
    expect(Math.abs(centre - middle)).toBeLessThanOrEqual(g.lineHeight);
    expect(g.padding).toBe(`${Math.round(g.scroller.height / 2)}px`);
  });

  it('zen-only stays off outside zen mode', async () => {
    await h(page, 'settings', { typewriterMode: true, typewriterZenOnly: true });
    await open('start');
    await painted();
    expect((await geometry()).padding).toBe('');
    await h(page, 'zen', true);
    await page.waitForFunction(() => document.querySelector<HTMLElement>('.cm-content')!.style.paddingBottom !== '');
  });

  it('a click does not scroll while typewriterOnClick is off', async () => {
    await h(page, 'settings', { typewriterMode: true, typewriterOnClick: false });
    const text = Array.from({ length: 80 }, (_, i) => `line ${i + 1}`).join('\n');
    await open(text, 0);
    await h(page, 'goToLine', 40);
    await painted();
    const before = (await geometry()).scrollTop;
    const at = await coords(text.indexOf('line 44'));
    await page.mouse.click(at.x + 2, at.y);
    await painted();
    expect((await info(page)).cursor.line).toBe(44);
    expect((await geometry()).scrollTop).toBe(before);
    await page.keyboard.press('ArrowDown');
    await painted();
    expect((await geometry()).scrollTop).not.toBe(before);
  });

  it('sentence focus dims the other sentences and the other lines', async () => {
    await h(page, 'settings', { typewriterMode: true, typewriterFocus: 'sentence' });
    const text = 'intro\n\nOne two. Three four. Five six.\n\nafter';
    await open(text, text.indexOf('Three') + 2);
    const dimmed = await page.$$eval('.cm-content .cm-tw-dim', (els) =>
      els.map((e) => (e.classList.contains('cm-line') ? `line:${e.textContent}` : e.textContent)),
    );
    expect(dimmed.sort()).toEqual(['Five six.', 'One two. ', 'line:', 'line:', 'line:after', 'line:intro']);
  });
});

describe('comments', () => {
  it('marks comments in live mode and removes them in reading mode', async () => {
    await open('a %%x%% b\n%%own line%%\nc');
    expect(await page.$$eval('.cm-wx-comment', (e) => e.map((x) => x.textContent))).toEqual(['%%x%%', '%%own line%%']);
    await h(page, 'mode', 'reading');
    expect(await page.$$eval('.cm-content .cm-line', (e) => e.map((x) => x.textContent))).toEqual(['a  b', 'c']);
  });

  it('keeps them marked in reading mode when the site keeps comments', async () => {
    await h(page, 'dialect', ['comments']);
    await open('a %%x%% b');
    await h(page, 'mode', 'reading');
    expect(await page.$$eval('.cm-wx-comment', (e) => e.map((x) => x.textContent))).toEqual(['%%x%%']);
  });
});

describe('block widgets', () => {
  it('ArrowDown above a block widget lands in its source line', async () => {
    await open('above\nwidget source\nbelow', 2);
    await h(page, 'testBlockWidget', 2);
    expect(await page.$$eval('.wx-test-block', (e) => e.length)).toBe(1);
    await page.keyboard.press('ArrowDown');
    expect((await info(page)).cursor.line).toBe(2);
    expect(await page.$$eval('.wx-test-block', (e) => e.length)).toBe(0);
  });
});
