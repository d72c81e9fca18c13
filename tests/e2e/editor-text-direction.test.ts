// Paragraphs of right-to-left scripts typed into a note in the app, a key at a time: each line is
// laid out in its own text's direction, the English lines around them left to right.

import { describe, expect, it } from 'vitest';
import { readFile } from 'node:fs/promises';
import { openFromTree, openTabs, tabOf, until, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

type Laid = { direction: string; textLeft: number; textRight: number; lineLeft: number; lineRight: number };

// The computed direction of the line holding `text`, and where its text sits in it.
const laidOut = (text: string) =>
  t!.page.evaluate((want) => {
    const line = [...document.querySelectorAll('.cm-content .cm-line')].find((l) => l.textContent === want) as HTMLElement;
    const range = document.createRange();
    range.selectNodeContents(line);
    const textBox = range.getBoundingClientRect();
    const box = line.getBoundingClientRect();
    const style = getComputedStyle(line);
    return {
      direction: style.direction,
      textLeft: textBox.left - box.left - parseFloat(style.paddingLeft),
      textRight: box.right - parseFloat(style.paddingRight) - textBox.right,
      lineLeft: box.left,
      lineRight: box.right,
    } satisfies Laid;
  }, text);

describe('the direction of a line', () => {
  it.each([
    ['Hebrew', 'שלום עולם, זו פסקה'],
    ['Arabic', 'مرحبا بالعالم، هذه فقرة'],
  ])('%s: a paragraph typed under an English one runs right to left', async (_name, words) => {
    t = await openTabs({ 'note.md': 'An English line.\n\n\n\nThe end.\n' });
    const path = `${t.V}/note.md`;
    await openFromTree(t.page, path);
    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+Home');
    for (let i = 0; i < 2; i++) await t.page.keyboard.press('ArrowDown');
    await t.page.keyboard.type(words, { delay: 20 });
    await until(t.page, (s) => !tabOf(s, path)!.dirty, 'the autosave');
    expect(await readFile(path, 'utf8')).toBe(`An English line.\n\n${words}\n\nThe end.\n`);

    const rtl = await laidOut(words);
    expect(rtl.direction).toBe('rtl');
    // Its text starts at the right edge of the text column.
    expect(rtl.textRight).toBeLessThan(2);
    expect(rtl.textLeft).toBeGreaterThan(20);
    const ltr = await laidOut('An English line.');
    expect(ltr.direction).toBe('ltr');
    expect(ltr.textLeft).toBeLessThan(2);
  });
});
