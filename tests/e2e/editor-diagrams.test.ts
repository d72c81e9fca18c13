// Diagrams in the live preview: `mermaid` blocks drawn as SVG by the renderer loaded on the first
// diagram, an error shown with its text and the source, the source shown while the cursor is in
// the block.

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
const rendererChunks = () => requests.filter((u) => /\/diagram-renderer[^/]*\.js/.test(u));
const calls = () => h<{ cmd: string; args: Record<string, unknown> }[]>(page, 'calls');

async function openAt(text: string, at = 0) {
  await h(page, 'open', '/v/a.md', text);
  await h(page, 'select', [[at, at]]);
}

const FLOW = '```mermaid\nflowchart LR\n  A[Start] --> B[Done]\n```';

/// Resolves once `n` diagrams are drawn, with the loading text seen on the way (null if none).
const diagramsDrawn = (n: number) =>
  page.evaluate(
    (n) =>
      new Promise<string | null>((resolve) => {
        let seen: string | null = null;
        const look = () => {
          const loading = document.querySelector('.wx-mermaid-loading');
          if (loading) seen ??= loading.textContent;
          if (document.querySelectorAll('.wx-mermaid svg.wx-diagram').length === n) {
            watch.disconnect();
            resolve(seen);
          }
        };
        const watch = new MutationObserver(look);
        watch.observe(document.body, { childList: true, subtree: true, characterData: true });
      }),
    n,
  );

describe('diagrams', () => {
  it('shows "Drawing diagram…" and then an SVG; a later block draws without the loading text', async () => {
    // The loading text is there until the renderer module has arrived; a watcher set before the
    // note opens sees it however fast the module comes.
    const firstLoading = diagramsDrawn(1);
    await openAt(`Intro\n\n${FLOW}\n\nend`);
    expect(await firstLoading).toBe('Drawing diagram…');
    expect(await count('.wx-mermaid-loading')).toBe(0);
    const labels = await page.locator('.wx-mermaid svg').textContent();
    expect(labels).toContain('Start');
    expect(labels).toContain('Done');
    // No label is drawn as HTML inside the SVG.
    expect(await count('.wx-mermaid svg foreignObject')).toBe(0);

    const loadingSeen = diagramsDrawn(2);
    const text = `Intro\n\n${FLOW}\n\nend\n\n\`\`\`mermaid\nsequenceDiagram\n  Ann->>Ben: Hi\n\`\`\`\n`;
    await h(page, 'open', '/v/b.md', text);
    await h(page, 'select', [[0, 0]]);
    expect(await loadingSeen).toBeNull();
    expect(rendererChunks()).toHaveLength(1);
  });

  it('keeps labels SVG text when a diagram asks for HTML labels', async () => {
    const directive = '%%{init: {"htmlLabels": true, "securityLevel": "loose", "flowchart": {"htmlLabels": true}}}%%';
    const frontMatter = '---\nconfig:\n  htmlLabels: true\n  flowchart:\n    htmlLabels: true\n---';
    const block = (head: string) => `\`\`\`mermaid\n${head}\nflowchart LR\n  A["<b>bold</b>"] --> B\n\`\`\``;
    await openAt(`top\n\n${block(directive)}\n\n${block(frontMatter)}\n\nend`);
    await page.locator('.wx-mermaid svg.wx-diagram').nth(1).waitFor();
    expect(await count('.wx-mermaid svg foreignObject')).toBe(0);
    expect(await count('.wx-mermaid svg b')).toBe(0);
  });

  it('requests no renderer for a note without diagrams', async () => {
    await openAt('# Plain\n\n```js\nlet a = 1;\n```\n\n```Mermaid\ngraph TD\n```\n');
    await page.waitForTimeout(300);
    expect(await count('.wx-mermaid')).toBe(0);
    expect(rendererChunks()).toHaveLength(0);
  });

  it('shows a broken diagram as "Mermaid: " with the error and the source as written', async () => {
    const source = 'flowchart LR\n  A --> B -->';
    await openAt(`top\n\n\`\`\`mermaid\n${source}\n\`\`\`\n\n${FLOW}\n\nend`);
    const note = page.locator('.wx-mermaid-error-note');
    await note.waitFor();
    expect(await note.textContent()).toMatch(/^Mermaid: \S/);
    expect(await page.locator('pre.wx-mermaid-source').textContent()).toBe(source);
    // The good block after it still draws.
    await page.locator('.wx-mermaid svg.wx-diagram').waitFor();
    expect(await count('.wx-mermaid svg.wx-diagram')).toBe(1);
  });

  it('shows the source while the cursor is on any line of the block, and draws again after', async () => {
    const text = `top\n\n${FLOW}\n\nbottom`;
    await openAt(text);
    await page.locator('.wx-mermaid svg.wx-diagram').waitFor();
    const start = text.indexOf('```');
    const end = text.lastIndexOf('```') + 3;
    for (const at of [start, text.indexOf('A['), end]) {
      await h(page, 'select', [[at, at]]);
      expect(await count('.wx-mermaid'), `cursor at ${at}`).toBe(0);
    }
    await h(page, 'select', [[0, 0]]);
    await page.locator('.wx-mermaid svg.wx-diagram').waitFor();
    // A press on the drawing puts the cursor in the block, which shows its source.
    await page.locator('.wx-mermaid').click();
    expect(await count('.wx-mermaid')).toBe(0);
    expect((await h<{ cursor: { pos: number } }>(page, 'info')).cursor.pos).toBe(start);
  });

  it('opens an http link of a drawing in the system browser and keeps the page; other schemes do nothing', async () => {
    await h(page, 'script', 'open_url', { answer: null });
    const text = [
      '```mermaid',
      'flowchart LR',
      '  A[Site] --> B[Other]',
      '  click A href "https://example.com/page" _blank',
      '  click B href "javascript:alert(1)"',
      '```',
      '',
      'end',
    ].join('\n');
    await openAt(text, text.length);
    await page.locator('.wx-mermaid svg.wx-diagram').waitFor();
    const before = page.url();
    const pages = page.context().pages().length;
    await page.locator('.wx-mermaid a', { hasText: 'Site' }).click();
    await page.locator('.wx-mermaid a', { hasText: 'Other' }).click();
    await page.waitForTimeout(200);
    expect((await calls()).filter((c) => c.cmd === 'open_url')).toEqual([{ cmd: 'open_url', args: { url: 'https://example.com/page' } }]);
    expect(page.url()).toBe(before);
    expect(page.context().pages()).toHaveLength(pages);
    // A press on a link is not a press on the block: the drawing stays.
    expect(await count('.wx-mermaid svg.wx-diagram')).toBe(1);
  });

  it('redraws in the new colours when the scheme changes', async () => {
    await openAt(`top\n\n${FLOW}\n\nend`);
    await page.locator('.wx-mermaid svg.wx-diagram').waitFor();
    const fill = () => page.locator('.wx-mermaid svg style').first().textContent();
    const dark = await fill();
    await page.evaluate(() => {
      const root = document.documentElement;
      root.style.setProperty('--text', '#111111');
      root.style.setProperty('--bg-1', '#fafafa');
      root.classList.add('wx-light');
    });
    await page.waitForFunction((old) => document.querySelector('.wx-mermaid svg style')?.textContent !== old, dark);
    expect(await fill()).toContain('rgb(250, 250, 250)');
  });

  it('keeps code a fence in a list item, and every block when the site draws no diagrams', async () => {
    await openAt(`- item\n\n  \`\`\`mermaid\n  graph TD\n  \`\`\`\n\nend`);
    await page.waitForTimeout(300);
    expect(await count('.wx-mermaid')).toBe(0);
    await h(page, 'dialect', ['mermaid']);
    await openAt(`top\n\n${FLOW}\n\nend`);
    await page.waitForTimeout(300);
    expect(await count('.wx-mermaid')).toBe(0);
    expect(rendererChunks()).toHaveLength(0);
  });
});
