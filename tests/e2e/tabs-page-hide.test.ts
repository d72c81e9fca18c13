// A reload or a closed browser tab right after typing keeps the text: the page saves what is
// unsaved as it goes, with requests that outlive it.

import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { openFromTree, openTabs, typeAtEnd, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

// The longest autosave delay: the page is gone long before it, so only its going saves.
const slow = { autosaveMs: 5000 };

describe('saving as the page goes', () => {
  it('a reload within 200 ms of typing keeps the typed text on disk', async () => {
    t = await openTabs({ 'note.md': 'start' }, slow);
    await openFromTree(t.page, `${t.V}/note.md`);
    await typeAtEnd(t.page, ' typed just now');
    await t.page.reload({ waitUntil: 'commit' });
    await expect.poll(() => readFile(join(t!.V, 'note.md'), 'utf8'), { timeout: 10_000 }).toBe('start typed just now');
  });

  it('a closed tab keeps the typed text on disk', async () => {
    t = await openTabs({ 'note.md': 'start' }, slow);
    await openFromTree(t.page, `${t.V}/note.md`);
    await typeAtEnd(t.page, ' and closed');
    await t.page.close({ runBeforeUnload: true });
    await expect.poll(() => readFile(join(t!.V, 'note.md'), 'utf8'), { timeout: 10_000 }).toBe('start and closed');
  });
});
