// The find bar in Chromium: searching from the origin, the count, the toggles, the keys of both
// fields and the scroll corrections while the layout above a match settles.

import { describe, expect, it, onTestFinished } from 'vitest';
import type { Page } from 'playwright-core';
import { h, harnessPerTest, info, openHarness } from './editor-harness';

// One test opens a page of its own with a fake clock.
let page: Page;
harnessPerTest((harness) => (page = harness.page));

type FindState = { count: string; countNone: boolean; find: string; replace: string; replaceShown: boolean; focus: string; on: string[] };
const state = () => h<FindState>(page, 'findState');
const selection = () => h<number[][]>(page, 'selection');
const open = async (text: string, cursor: number) => {
  await h(page, 'open', '/v/note.md', text);
  await h(page, 'select', [[cursor, cursor]]);
};
const findBar = (replace = false) => h(page, 'findBar', replace);
const toggle = (label: string) => page.click(`.wx-find button[aria-label="${label}"]`);

describe('find bar', () => {
  it('typing selects the first match after the cursor; the count says which', async () => {
    const text = 'word a word b | word c word d word';
    const origin = text.indexOf('|');
    await open(text, origin);
    await findBar();
    expect((await state()).focus).toBe('find');
    await page.keyboard.type('word');
    const third = text.indexOf('word', origin);
    expect(await selection()).toEqual([[third, third + 4]]);
    expect((await state()).count).toBe('3 of 5');
    await page.keyboard.press('Enter');
    expect((await state()).count).toBe('4 of 5');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.press('Shift+Enter');
    expect((await state()).count).toBe('2 of 5');
  });

  it('wraps when nothing follows the origin; clearing the field puts the cursor back', async () => {
    const text = 'a foo b\nno more here';
    await open(text, text.length);
    await findBar();
    await page.keyboard.type('foo');
    expect(await selection()).toEqual([[2, 5]]);
    expect((await state()).count).toBe('1 of 1');
    await page.keyboard.type('x');
    expect((await state())).toMatchObject({ count: 'No results', countNone: true });
    expect(await selection()).toEqual([[text.length, text.length]]);
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    expect((await state()).count).toBe('');
    expect(await selection()).toEqual([[text.length, text.length]]);
  });

  it('stops counting at 1,000, and then Alt+Enter selects nothing', async () => {
    await open('x '.repeat(1001), 0);
    await findBar();
    await page.keyboard.type('x');
    expect((await state()).count).toBe('1 of 1000+');
    await h(page, 'select', [[1, 1]]);
    expect((await state()).count).toBe('1000+ results');
    await page.focus('.wx-find-input');
    await page.keyboard.press('Alt+Enter');
    expect((await selection()).length).toBe(1);
    await h(page, 'open', '/v/small.md', 'x x y');
    await findBar();
    await page.keyboard.type('x');
    await page.keyboard.press('Alt+Enter');
    expect(await selection()).toEqual([
      [0, 1],
      [2, 3],
    ]);
  });

  it('Ctrl+H on an open bar shows the replace row and focuses it; toggles survive reopening', async () => {
    await open('one two', 0);
    await findBar();
    expect((await state()).replaceShown).toBe(false);
    await findBar(true);
    expect(await state()).toMatchObject({ replaceShown: true, focus: 'replace' });
    await toggle('Whole word');
    expect((await state()).on).toEqual(['Whole word']);
    await page.keyboard.press('Escape');
    expect(await state()).toBeNull();
    expect((await info(page)).cursor.pos).toBe(0);
    await findBar();
    expect(await state()).toMatchObject({ on: ['Whole word'], replaceShown: false, focus: 'find' });
  });

  it('a plain "\\n" is literal; with ".*" it is a line break; "(" is an invalid pattern', async () => {
    const text = 'a\\nb\nc';
    await open(text, 0);
    await findBar();
    await page.keyboard.type('\\n');
    expect(await selection()).toEqual([[1, 3]]);
    expect((await state()).count).toBe('1 of 1');
    await toggle('Regular expression');
    expect(await selection()).toEqual([[4, 5]]);
    await page.focus('.wx-find-input');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('(');
    expect(await state()).toMatchObject({ count: 'Invalid pattern', countNone: true });
    const before = await selection();
    await page.keyboard.press('Enter');
    expect(await selection()).toEqual(before);
  });

  it('Ctrl+Alt+Enter replaces every match in one undo step; Enter replaces one', async () => {
    await open('a a a', 0);
    await findBar(true);
    await page.focus('.wx-find-input');
    await page.keyboard.type('a');
    await page.focus('.wx-find-replace .wx-find-input');
    await page.keyboard.type('b');
    await page.keyboard.press('Enter');
    expect((await info(page)).doc).toBe('b a a');
    await page.keyboard.press('Control+Alt+Enter');
    expect((await info(page)).doc).toBe('b b b');
    await h(page, 'undo');
    expect((await info(page)).doc).toBe('b a a');
  });
});

describe('keeping the match in view', () => {
  it('a widget above the match that grows after 100 ms is corrected by the 200 ms pass', async () => {
    const clocked = await openHarness('editor', (p) => p.clock.install());
    onTestFinished(() => clocked.close());
    page = clocked.page;
    const text = Array.from({ length: 120 }, (_, i) => `line ${i + 1}`).join('\n') + '\ntarget\n' + 'tail\n'.repeat(60);
    await open(text, 0);
    await h(page, 'growingWidget', 118, 100, 1500);
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await findBar();
    await page.keyboard.type('target');
    await page.clock.runFor(60);
    const visible = () => h<boolean>(page, 'selectionBelowPanel');
    expect(await visible()).toBe(true);
    await page.clock.runFor(60);
    // The widget has grown: the match is pushed out of view until the next pass.
    expect(await visible()).toBe(false);
    await page.clock.runFor(80);
    // The 200 ms pass asks for the scroll; the next frame draws it.
    await page.clock.runFor(20);
    expect(await visible()).toBe(true);
  });
});
