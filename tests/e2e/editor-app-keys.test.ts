// The editor's registry rows in the whole app (tabs harness over the real core and a real
// vault): the window's keys reach the note commands and the appearance toggles.

import { describe, expect, it } from 'vitest';
import { openFromTree, openTabs, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const doc = () => t!.page.evaluate(() => window.wexaTabs.doc());

describe('editor commands from the keyboard', () => {
  it('Ctrl+L, Ctrl+/ and Ctrl+D act on the note at the caret', async () => {
    t = await openTabs({ 'note.md': 'first\nsecond\nthird' });
    await openFromTree(t.page, `${t.V}/note.md`);
    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+Home');
    await t.page.keyboard.press('Control+l');
    expect(await doc()).toBe('- [ ] first\nsecond\nthird');
    await t.page.keyboard.press('ArrowDown');
    await t.page.keyboard.press('Control+/');
    expect(await doc()).toBe('- [ ] first\n%%second%%\nthird');
    await t.page.keyboard.press('Control+d');
    expect(await doc()).toBe('- [ ] first\nthird');
  });

  it('Ctrl+Shift+M flips the theme', async () => {
    t = await openTabs({ 'note.md': 'text' }, { scheme: 'dark' });
    const light = () => t!.page.evaluate(() => document.documentElement.classList.contains('wx-light'));
    expect(await light()).toBe(false);
    await t.page.keyboard.press('Control+Shift+M');
    expect(await light()).toBe(true);
    await t.page.keyboard.press('Control+Shift+M');
    expect(await light()).toBe(false);
  });
});
