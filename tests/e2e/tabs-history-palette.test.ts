// Walking the visited files with Alt+Left and Alt+Right, and running a command from the palette.
import { rm } from 'node:fs/promises';
import { describe, expect, it, vi } from 'vitest';
import { openFromTree, openTabs, state, until, type Tabs, tabsPagePerTest } from './tabs-page';

// Each test starts its own host and page; a busy machine needs more than the default time.
vi.setConfig({ testTimeout: 90_000 });

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const editorFocused = (t: Tabs) => t.page.evaluate(() => document.activeElement?.closest('.cm-content') != null);

describe('history-palette', () => {
  it('walks back and forward over a deleted file, and runs close tab from the palette', async () => {
    t = await openTabs({ 'a.md': 'A\n', 'b.md': 'B\n', 'c.md': 'C\n', 'd.md': 'D\n' });
    const [A, B, C, D] = ['a', 'b', 'c', 'd'].map((n) => `${t!.V}/${n}.md`);
    for (const p of [A, B, C, D]) await openFromTree(t.page, p);
    await t.page.evaluate((p) => window.wexaTabs.closeTab(p), B);
    await rm(B);
    await until(t.page, (s) => !s.navBack.includes(B), 'the deleted file to leave the history');

    await t.page.click('.cm-content');
    await t.page.keyboard.press('Alt+ArrowLeft');
    await until(t.page, (s) => s.active === C);
    await t.page.keyboard.press('Alt+ArrowLeft');
    await until(t.page, (s) => s.active === A);
    await t.page.keyboard.press('Alt+ArrowRight');
    await until(t.page, (s) => s.active === C);
    await t.page.keyboard.press('Alt+ArrowRight');
    const s = await until(t.page, (s) => s.active === D);
    expect(s.navFwd).toEqual([]);

    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+p');
    const input = t.page.locator('.wx-cp-input');
    await input.waitFor();
    expect(await input.getAttribute('placeholder')).toBe('Run a command…');
    await input.fill('close tab');
    // The list follows the query once the page has handled the input; Enter acts on that list.
    await expect.poll(() => t!.page.textContent('.wx-cp-row.is-selected .wx-cp-name')).toBe('Close tab');
    await t.page.keyboard.press('Enter');
    await until(t.page, (s) => !s.tabs.some((x) => x.path === D), 'the active tab to close');
    expect((await state(t.page)).active).toBe(C);

    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+p');
    await t.page.waitForSelector('.wx-cp-divider');
    expect(await t.page.textContent('.wx-cp-divider')).toBe('Recently used');
    expect(await t.page.textContent('.wx-cp-row .wx-cp-name')).toBe('Close tab');
    expect(await t.page.$$eval('.wx-cp-row.is-selected .wx-cp-keys kbd', (ks) => ks.map((k) => k.textContent))).toEqual(['Ctrl', 'W']);
    await t.page.keyboard.press('Escape');
    await t.page.locator('.wx-cp').waitFor({ state: 'detached' });
    // The focus goes back in the turn after the palette is gone, once its elements have left.
    await expect.poll(() => editorFocused(t!)).toBe(true);
  });
});
