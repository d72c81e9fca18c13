// The collection SEO view with the dashboard's run store, over a scripted bridge whose note reads
// the test releases one by one (ui/harness/collection-seo.html), in Chromium.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { harnessPagePerTest } from './support/suites';

type Harness = {
  notes: (list: [string, Record<string, unknown>, string | null][]) => void;
  hold: (rel: string) => void;
  release: (rel: string) => void;
  selectType: (id: string) => void;
  press: () => void;
  failNextRun: () => void;
  state: () => { running: boolean; publishedOnly: boolean; result: string | null; opened: string[] };
  reads: () => string[];
};
declare global {
  interface Window {
    wxCollectionSeo: Harness;
  }
}

let page: Page;
harnessPagePerTest('collection-seo', (p) => (page = p));

const h = <K extends keyof Harness>(name: K, ...args: Parameters<Harness[K]>) =>
  page.evaluate(([n, a]) => (window.wxCollectionSeo[n as K] as (...x: unknown[]) => unknown)(...(a as unknown[])), [name, args] as const) as Promise<
    ReturnType<Harness[K]>
  >;
const text = (sel: string) => page.locator(sel).innerText();
const long = (n: number) => Array.from({ length: n }, (_v, i) => `Word${i % 7} is here.`).join(' ');
const goodBody = `# Heading\n\n${long(330)}\n`;

describe('collection SEO view', () => {
  it('reports progress, lists rows lowest score first with band chips, and counts unreadable notes', async () => {
    await h('notes', [
      ['blog/a.md', { title: 'A title that is long enough to pass the check', description: 'd'.repeat(130) }, goodBody],
      ['blog/b.md', { title: 'Short' }, '# A\n# B\n### C\n![](IMG_1.png) https://x.y\n'],
      ['blog/c.md', { title: 'Middle' }, goodBody],
      ['blog/gone.md', { title: 'Gone' }, null],
      ['docs/x.md', { title: 'Doc' }, 'Doc body.'],
    ]);
    await h('hold', 'blog/b.md');
    await h('press');
    await page.getByText('Auditing 1 of 4…').waitFor();
    await h('release', 'blog/b.md');
    await page.locator('.cseo-rows li').nth(2).waitFor();
    expect(await page.locator('.cseo-title').allInnerTexts()).toEqual([
      'Short',
      'Middle',
      'A title that is long enough to pass the check',
    ]);
    const chips = await page.locator('.cseo-chip').evaluateAll((els) => els.map((e) => [e.getAttribute('data-band'), getComputedStyle(e).color]));
    expect(chips.map((c) => c[0])).toEqual(['bad', 'ok', 'good']);
    expect(chips[1][1]).toBe('rgb(251, 191, 36)');
    expect(chips[2][1]).toBe('rgb(52, 211, 153)');
    expect(await text('.cseo-unreadable')).toBe('1 note could not be read and is not counted in the average.');
    expect(await text('.cseo-bands')).toMatch(/1 good\s*1 needs attention\s*1 needs work/);
    await page.locator('.cseo-row').first().click();
    expect((await h('state')).opened).toEqual(['/v/blog/b.md']);
  });

  it('drops a run overtaken by a type switch and audits the new type on "Run audit"', async () => {
    await h('notes', [
      ['blog/a.md', { title: 'A' }, 'A.'],
      ['blog/b.md', { title: 'B' }, 'B.'],
      ['docs/x.md', { title: 'Doc' }, 'Doc.'],
    ]);
    await h('hold', 'blog/a.md');
    await h('press');
    await page.getByText('Auditing 0 of 0…').waitFor();
    await h('selectType', 'docs');
    await page.getByText('Run an audit to score every note in this collection.').waitFor();
    await h('release', 'blog/a.md');
    await page.getByRole('button', { name: 'Run audit' }).click();
    await page.locator('.cseo-type').waitFor();
    expect(await text('.cseo-type')).toBe('Docs');
    expect(await page.locator('.cseo-title').allInnerTexts()).toEqual(['Doc']);
    // The old run stopped at its held entry: b was never read.
    expect(await h('reads')).toEqual(['/v/blog/a.md', '/v/docs/x.md']);
  });

  it('says what drafts were skipped, and a toggle during a run only stores the choice', async () => {
    await h('notes', [
      ['blog/a.md', { title: 'A', draft: true }, 'A.'],
      ['blog/b.md', { title: 'B', draft: true }, 'B.'],
    ]);
    await h('hold', 'blog/a.md');
    await h('press');
    await page.getByText('Auditing 0 of 2…').or(page.getByText('Auditing 0 of 0…')).first().waitFor();
    await page.getByLabel('Published only').check();
    expect(await h('state')).toMatchObject({ running: true, publishedOnly: true });
    await h('release', 'blog/a.md');
    await page.locator('.cseo-rows li').nth(1).waitFor();
    expect(await h('reads')).toEqual(['/v/blog/a.md', '/v/blog/b.md']);
    await page.getByRole('button', { name: 'Run again' }).click();
    await page.getByText('Nothing to audit in Blog.').waitFor();
    expect(await page.locator('.cseo-nothing').allInnerTexts()).toEqual([
      'Nothing to audit in Blog.',
      '2 drafts skipped. Turn off "Published only" to include them.',
    ]);
  });

  it('shows a failed run in the status for 5,000 ms', async () => {
    await page.clock.install();
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await h('notes', [['blog/a.md', { title: 'A' }, 'A.']]);
    await h('failNextRun');
    await h('press');
    await page.locator('#status:not(:empty)').waitFor();
    const status = await text('#status');
    expect(status).toBe('SEO audit failed: Permission was denied. The folder may be read-only or protected.');
    expect((await h('state')).running).toBe(false);
    await page.clock.runFor(4999);
    expect(await text('#status')).toBe(status);
    await page.clock.runFor(1);
    await page.waitForFunction(() => document.getElementById('status')!.textContent === '');
  });
});
