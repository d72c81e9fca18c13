// Link following and the find bar in the whole app over the real core and a temporary vault.

import { describe, expect, it } from 'vitest';
import { openFromTree, openTabs, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const active = () => t!.page.evaluate(() => window.wexaTabs.state().active);
const findField = () =>
  t!.page.evaluate(() => {
    const input = document.querySelector<HTMLInputElement>('.wx-find .wx-find-input');
    return input && { value: input.value, focused: document.activeElement === input };
  });
const editorFocused = () => t!.page.evaluate(() => !!document.activeElement?.closest('.cm-content'));

describe('links and the find bar in the app', () => {
  it('a click on a link opens its note; Ctrl+F finds the selection, Escape gives the editor back, Ctrl+H opens the replace row', async () => {
    t = await openTabs({ 'a.md': 'see [b](b.md) here\n\nend', 'b.md': 'B note\n' });
    await openFromTree(t.page, `${t.V}/a.md`);
    await t.page.locator('.cm-md-linktext', { hasText: 'b' }).first().click();
    await expect.poll(active).toBe(`${t.V}/b.md`);

    await t.page.keyboard.press('Control+Home');
    await t.page.keyboard.press('Shift+End');
    await t.page.keyboard.press('Control+f');
    expect(await findField()).toEqual({ value: 'B note', focused: true });
    await t.page.keyboard.press('Escape');
    expect(await findField()).toBeNull();
    expect(await editorFocused()).toBe(true);
    await t.page.keyboard.press('Control+h');
    expect(await t.page.locator('.wx-find-replace').isVisible()).toBe(true);
    expect((await findField())!.focused).toBe(true);
  });
});
