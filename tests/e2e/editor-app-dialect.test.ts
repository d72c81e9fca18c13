// The site's dialect in the whole app over the real core: an Astro site without a highlight
// plugin gets its "==x==" left as typed and underlined with what the page will show.

import { describe, expect, it } from 'vitest';
import { openFromTree, openTabs, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

describe('the site dialect', () => {
  it('leaves highlights undrawn on a site that does not render them, with the sentence', async () => {
    t = await openTabs({
      'package.json': JSON.stringify({ dependencies: { astro: '^5.2.0', 'remark-math': '^6.0.0' } }),
      'astro.config.mjs':
        "import { defineConfig } from 'astro/config';\nimport remarkMath from 'remark-math';\n" +
        'export default defineConfig({ markdown: { remarkPlugins: [remarkMath] } });\n',
      'note.md': 'Some ==marked== text and $x^2$.\n',
    });
    await openFromTree(t.page, `${t.V}/note.md`);
    const mark = t.page.locator('.cm-wx-unrendered');
    await mark.waitFor();
    expect(await mark.allTextContents()).toEqual(['==marked==']);
    expect(await mark.getAttribute('title')).toBe(
      'Your site has no plugin for highlights, so it shows the equals signs. If Wexa has this wrong, correct it in Settings > Content.',
    );
    expect(await t.page.locator('.wx-hl').count()).toBe(0);
    await t.page.locator('.wx-math-inline .katex').waitFor();
  });
});
