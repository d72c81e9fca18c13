// Ctrl+Shift+Z is the registry's "Toggle zen mode" inside the editor and out of it: it never
// undoes. Ctrl+Z undoes and Ctrl+Y redoes.

import { describe, expect, it } from 'vitest';
import { openFromTree, openTabs, typeAtEnd, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const doc = () => t!.page.evaluate(() => window.wexaTabs.doc());
const zen = () => t!.page.evaluate(() => document.querySelector('.frame')?.classList.contains('zen') ?? null);

describe('the zen key', () => {
  // Playwright sends "Z" as the shifted letter and "z" as the letter left lower-case with Shift
  // held (as Caps Lock or some layouts give it); both are the same key to the registry.
  it.each(['Control+Shift+Z', 'Control+Shift+z'])('%s toggles zen mode and leaves the text alone', async (key) => {
    t = await openTabs({ 'note.md': 'start' });
    await openFromTree(t.page, `${t.V}/note.md`);
    await typeAtEnd(t.page, ' typed');
    expect(await doc()).toBe('start typed');

    // The editor has focus.
    await t.page.keyboard.press(key);
    await expect.poll(zen).toBe(true);
    expect(await doc()).toBe('start typed');
    await t.page.keyboard.press(key);
    await expect.poll(zen).toBe(false);
    expect(await doc()).toBe('start typed');

    // Focus elsewhere: the tree.
    await t.page.focus('.wx-tree-row');
    await t.page.keyboard.press(key);
    await expect.poll(zen).toBe(true);
    await t.page.keyboard.press(key);
    await expect.poll(zen).toBe(false);
    expect(await doc()).toBe('start typed');
  });

  it('Ctrl+Z undoes and Ctrl+Y redoes', async () => {
    t = await openTabs({ 'note.md': 'start' });
    await openFromTree(t.page, `${t.V}/note.md`);
    await typeAtEnd(t.page, ' typed');
    await t.page.keyboard.press('Control+z');
    expect(await doc()).toBe('start');
    await t.page.keyboard.press('Control+y');
    expect(await doc()).toBe('start typed');
    expect(await zen()).toBe(false);
  });
});
