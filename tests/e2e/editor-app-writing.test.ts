// Writing aids in the whole app over the real core and a real vault: math and a diagram drawn, Ctrl+B written
// by autosave, and the right-click menu of a note.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { readFile } from 'node:fs/promises';
import { openFromTree, openTabs, tabOf, until, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

describe('writing in a note', () => {
  it('draws math and a diagram, and Ctrl+B on a word is written by autosave', async () => {
    const diagram = '```mermaid\nflowchart LR\n  A --> B\n```\n\n';
    t = await openTabs({ 'note.md': `A word here.\n\nSquare $x^2$ inline.\n\n$$\\frac12$$\n\n${diagram}End\n` });
    const path = `${t.V}/note.md`;
    await openFromTree(t.page, path);
    await t.page.locator('.wx-math-inline .katex').waitFor();
    await t.page.locator('.wx-math-block .katex').waitFor();
    await t.page.locator('.wx-mermaid svg').waitFor();
    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+Home');
    await t.page.keyboard.press('ArrowRight');
    await t.page.keyboard.press('ArrowRight');
    await t.page.keyboard.press('ArrowRight');
    await t.page.keyboard.press('Control+b');
    await until(t.page, (s) => !tabOf(s, path)!.dirty, 'the autosave');
    expect(await readFile(path, 'utf8')).toBe(`A **word** here.\n\nSquare $x^2$ inline.\n\n$$\\frac12$$\n\n${diagram}End\n`);
  });

  it('opens the right-click menu with Paste, Insert image… and Select all under no heading', async () => {
    t = await openTabs({ 'note.md': 'Just a line of text\n' });
    await openFromTree(t.page, `${t.V}/note.md`);
    await t.page.click('.cm-line', { button: 'right' });
    const labels = await t.page.locator('.wx-context-menu .wx-menu-label').allTextContents();
    expect(labels).toEqual(['Paste', 'Insert image…', 'Select all']);
  });

  // The palette command reaches the open note at once, with no edit or scroll after (the
  // Settings switch is held in settings-screen.test.ts, in the whole app).
  it.each([
    [
      'the palette command',
      async (page: Page) => {
        await page.keyboard.press('Control+p');
        await page.keyboard.type('Toggle spellcheck');
        await page.keyboard.press('Enter');
      },
    ],
  ])('clears the marks and checks again when spelling is switched by %s', async (_, toggle) => {
    t = await openTabs({ 'note.md': 'A wrold here.\n' });
    await openFromTree(t.page, `${t.V}/note.md`);
    const marks = t.page.locator('.cm-content .wx-misspelled');
    await expect.poll(() => marks.allTextContents()).toEqual(['wrold']);
    await toggle(t.page);
    await expect.poll(() => marks.count()).toBe(0);
    await toggle(t.page);
    await expect.poll(() => marks.allTextContents()).toEqual(['wrold']);
  });
});
