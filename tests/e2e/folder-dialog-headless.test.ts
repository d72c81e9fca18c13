// The headless host without --pick has no folder dialog: "Open another folder…" says so in a
// notice and the open vault stays as it was.

import { describe, expect, it } from 'vitest';
import { openTabs, state, type Tabs, tabsPagePerTest } from './tabs-page';
import { treeLabels } from './vault-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

describe('the folder dialog of the headless host', () => {
  it('answers with a notice and changes nothing', async () => {
    t = await openTabs({ 'note.md': '# note', 'docs/guide.md': '# guide' });
    const before = { root: (await state(t.page)).contentRoot, tree: await treeLabels(t.page) };
    await t.page.click('.wx-vault-name');
    await t.page.click('button:has-text("Open another folder…")');
    const notice = t.page.locator('.notice.error .notice-text');
    await notice.waitFor();
    expect(await notice.textContent()).toBe(
      'This window has no folder dialog. Start wexa-headless with --vault DIR to open another folder.',
    );
    expect((await state(t.page)).contentRoot).toBe(before.root);
    expect(await treeLabels(t.page)).toEqual(before.tree);
  });
});
