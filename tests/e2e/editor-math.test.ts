// Math in the live preview: inline and display formulas typeset by KaTeX, loaded on first use,
// shown as TeX while the selection touches them.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, harnessPerTest } from './editor-harness';

let page: Page;
let requests: string[] = [];
harnessPerTest((harness) => {
  page = harness.page;
  requests = [];
  page.on('request', (r) => requests.push(r.url()));
});

const count = (selector: string) => page.locator(selector).count();
const katexChunks = () => requests.filter((u) => /\/katex[^/]*\.js/.test(u));

async function openAt(text: string, at = text.length) {
  await h(page, 'open', '/v/a.md', text);
  await h(page, 'select', [[at, at]]);
}

describe('math', () => {
  it('typesets inline, display-in-line and block formulas, and loads KaTeX once', async () => {
    await openAt('Intro\n\na $x^2$ b\n\n$$\\frac12$$\n\nc $$y$$ d\n\nend');
    await page.locator('.wx-math-inline .katex').first().waitFor();
    expect(await count('.wx-math-inline .katex')).toBe(2);
    expect(await count('.wx-math-inline .katex-display')).toBe(1);
    expect(await count('.wx-math-block .katex-display')).toBe(1);
    expect(await count('.wx-math-pending')).toBe(0);
    expect(katexChunks()).toHaveLength(1);
  });

  it('requests no KaTeX for a note without math', async () => {
    await openAt('# Plain\n\nNo formulas, just $5 and $ 10.\n');
    await page.waitForTimeout(300);
    expect(await count('.wx-math')).toBe(0);
    expect(katexChunks()).toHaveLength(0);
  });

  it('shows the three-line block as text while the cursor is on any of its lines or just after', async () => {
    const text = 'top\n\n$$\nx+1\n$$\n\nbottom';
    await openAt(text, 0);
    await page.locator('.wx-math-block .katex').waitFor();
    const block = text.indexOf('$$');
    for (const at of [block, block + 4, text.lastIndexOf('$$') + 2]) {
      await h(page, 'select', [[at, at]]);
      expect(await count('.wx-math-block'), `cursor at ${at}`).toBe(0);
    }
    await h(page, 'select', [[0, 0]]);
    expect(await count('.wx-math-block')).toBe(1);
  });

  it('shows a bad formula in the error colour and keeps rendering the rest', async () => {
    await openAt('a $\\nope$ b\n\nc $y^3$ d\n\nend');
    await page.locator('.wx-math-inline .katex').nth(1).waitFor();
    // KaTeX marks an unknown command in its error colour (a parse error gets `katex-error`).
    const [bad, good] = await page.locator('.wx-math-inline').evaluateAll((els) => els.map((e) => e.innerHTML));
    expect(bad).toMatch(/katex-error|color:#cc0000/);
    expect(bad).toContain('\\nope');
    expect(good).toContain('msup');
  });

  it('renders nothing when the site has no math', async () => {
    await h(page, 'dialect', ['math']);
    await openAt('a $x^2$ b\n\n$$y$$\n\nend');
    await page.waitForTimeout(300);
    expect(await count('.wx-math')).toBe(0);
  });

  it('keeps dollar signs in code as text', async () => {
    await openAt('`$x$` and\n\n```\n$$y$$\n```\n\nend');
    await page.waitForTimeout(300);
    expect(await count('.wx-math')).toBe(0);
  });
});
