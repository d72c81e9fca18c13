// Typing aids in a note: pairing, literal marks in code, wrapping on type and the emphasis
// toggles on Ctrl+B / Ctrl+I.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const doc = async () => (await info(page)).doc;

async function openAt(text: string, ranges: [number, number][]) {
  await h(page, 'open', '/v/a.md', text);
  await h(page, 'select', ranges);
}

describe('emphasis toggles', () => {
  it('Ctrl+I inside a word wraps the word, and typing after it keeps the paragraph whole', async () => {
    const text = 'say hello there\nand more\n';
    await openAt(text, [[7, 7]]);
    await page.keyboard.press('Control+i');
    await page.keyboard.type('x');
    expect(await doc()).toBe('say *helxlo* there\nand more\n');
  });

  it('Ctrl+B inside a word wraps it in strong marks; again removes them on the same letters', async () => {
    await openAt('say hello there\n', [[7, 7]]);
    await page.keyboard.press('Control+b');
    expect(await doc()).toBe('say **hello** there\n');
    expect(await h(page, 'selection')).toEqual([[9, 9]]);
    await page.keyboard.press('Control+b');
    expect(await doc()).toBe('say hello there\n');
    expect(await h(page, 'selection')).toEqual([[7, 7]]);
  });

  it('keeps the spaces of a selection outside the marks', async () => {
    await openAt('a word b\n', [[1, 7]]);
    await page.keyboard.press('Control+b');
    expect(await doc()).toBe('a **word** b\n');
    expect(await h(page, 'selection')).toEqual([[4, 8]]);
  });

  it('puts two single marks on an empty line with the cursor between', async () => {
    await openAt('x\n\ny\n', [[2, 2]]);
    await page.keyboard.press('Control+i');
    expect(await doc()).toBe('x\n**\ny\n');
    expect(await h(page, 'selection')).toEqual([[3, 3]]);
  });

  it.each([
    ['Control+b', 'a **** b\n', 4],
    ['Control+i', 'a ** b\n', 3],
  ])('%s on white space between words puts the two markers there with the cursor between', async (key, want, at) => {
    await openAt('a  b\n', [[2, 2]]);
    await page.keyboard.press(key);
    expect(await doc()).toBe(want);
    expect(await h(page, 'selection')).toEqual([[at, at]]);
  });

  it('lets no library binding select text on Ctrl+B, Ctrl+I or Ctrl+K', async () => {
    await h(page, 'open', '/v/a.md', '# T\n\n```\ncode here\n```\n');
    await h(page, 'select', [[12, 12]]);
    for (const key of ['Control+k', 'Control+i', 'Control+b']) {
      await h(page, 'select', [[12, 12]]);
      await page.keyboard.press(key);
      const [[a, b]] = await h<[number, number][]>(page, 'selection');
      expect(Math.abs(b - a), key).toBeLessThanOrEqual(0);
    }
  });
});

describe('pairing and literal marks', () => {
  it('pairs brackets and emphasis outside code, types "*" as is inside a fence', async () => {
    await openAt('x\n```\ncode\n```\n', [[1, 1]]);
    await page.keyboard.type('(');
    expect(await doc()).toBe('x()\n```\ncode\n```\n');
    await h(page, 'select', [[12, 12]]);
    await page.keyboard.type('*');
    expect(await doc()).toBe('x()\n```\ncode*\n```\n');
  });

  it('types "*" as is inside inline code, while a backtick there goes to the pairing', async () => {
    await openAt('a `code` b\n', [[5, 5]]);
    await page.keyboard.type('*');
    expect(await doc()).toBe('a `co*de` b\n');
  });

  it('Backspace between an empty pair deletes both', async () => {
    await openAt('x\n', [[1, 1]]);
    await page.keyboard.type('[');
    expect(await doc()).toBe('x[]\n');
    await page.keyboard.press('Backspace');
    expect(await doc()).toBe('x\n');
  });
});

describe('wrapping on type', () => {
  it('typing "=" twice over a word gives a highlight, still selected', async () => {
    await openAt('a word b\n', [[2, 6]]);
    await page.keyboard.type('=');
    await page.keyboard.type('=');
    expect(await doc()).toBe('a ==word== b\n');
    expect(await h(page, 'selection')).toEqual([[4, 8]]);
  });

  it('with one empty range among the selections, "~" is ordinary typing', async () => {
    await openAt('a word b\nzz\n', [
      [2, 6],
      [10, 10],
    ]);
    await page.keyboard.type('~');
    expect(await doc()).toBe('a ~ b\nz~z\n');
  });

  it.each(['$', '%'])('"%s" wraps a selection', async (ch) => {
    await openAt('a x b\n', [[2, 3]]);
    await page.keyboard.type(ch);
    expect(await doc()).toBe(`a ${ch}x${ch} b\n`);
  });
});
