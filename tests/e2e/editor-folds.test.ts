// Heading and list folds in Chromium: the margin chevrons and the fold commands.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const folded = () => h<string[]>(page, 'folded');
const fold = (name: string) => h<boolean>(page, 'fold', name);
const open = async (text: string, cursor = text.length, path = '/v/note.md', kind: 'markdown' | 'text' = 'markdown') => {
  await h(page, 'open', path, text, kind);
  await h(page, 'select', [[cursor, cursor]]);
};
/// The chevron of a 1-based line, or null when the line has none.
const chevronOf = (line: number) =>
  page.evaluate((n) => {
    const w = window as unknown as { wxHarness: { view(): import('@codemirror/view').EditorView } };
    const v = w.wxHarness.view();
    const el = [...v.contentDOM.querySelectorAll('.cm-line')].find((e) => v.state.doc.lineAt(v.posAtDOM(e)).number === n);
    const chevron = el?.querySelector('.wx-fold');
    if (!chevron) return null;
    return { cls: chevron.className, title: (chevron as HTMLElement).title, opacity: getComputedStyle(chevron).opacity };
  }, line);
const clickChevron = async (line: number) => {
  const box = (await page.locator('.wx-fold').nth(await chevronIndex(line)).boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
};
const chevronIndex = (line: number) =>
  page.evaluate((n) => {
    const w = window as unknown as { wxHarness: { view(): import('@codemirror/view').EditorView } };
    const v = w.wxHarness.view();
    return [...v.contentDOM.querySelectorAll('.wx-fold')].findIndex((e) => v.state.doc.lineAt(v.posAtDOM(e)).number === n);
  }, line);

const SECTIONS = '## A\ntext\n### B\nmore\n\n## C\nend';

describe('chevrons', () => {
  it('fold a section through its blank line and show only on hover or while folded', async () => {
    await open(SECTIONS, SECTIONS.length);
    expect(await chevronOf(1)).toEqual({ cls: 'wx-fold', title: 'Collapse', opacity: '0' });
    expect(await chevronOf(2)).toBeNull();
    expect(await chevronOf(6)).not.toBeNull();
    expect(await chevronOf(7)).toBeNull();
    const line = await h<{ x: number; y: number }>(page, 'coords', 2);
    await page.mouse.move(line.x, line.y);
    await expect.poll(async () => (await chevronOf(1))?.opacity).toBe('1');
    await clickChevron(1);
    expect(await folded()).toEqual(['\ntext\n### B\nmore\n']);
    await page.mouse.move(5, 5);
    await expect.poll(() => chevronOf(1)).toEqual({ cls: 'wx-fold is-folded', title: 'Expand', opacity: '1' });
    await clickChevron(1);
    expect(await folded()).toEqual([]);
  });

  it('fold "# x" lines of a text file, and still fold in reading mode', async () => {
    await open('# x\nbody\n# y\nz', 0, '/v/a.txt', 'text');
    await clickChevron(1);
    expect(await folded()).toEqual(['\nbody']);
    await open(SECTIONS, 0, '/v/read.md');
    await h(page, 'mode', 'reading');
    await clickChevron(3);
    expect(await folded()).toEqual(['\nmore\n']);
  });
});

describe('fold commands', () => {
  it('"Fold more" folds the section around the cursor once; "Fold less" unfolds it', async () => {
    await open('# Top\n\n## A\npara\n\n## B\nx', '# Top\n\n## A\npa'.length);
    expect(await fold('foldMore')).toBe(true);
    expect(await folded()).toEqual(['\npara\n']);
    expect(await fold('foldMore')).toBe(false);
    expect(await folded()).toEqual(['\npara\n']);
    expect(await fold('foldLess')).toBe(true);
    expect(await folded()).toEqual([]);
    expect(await fold('foldLess')).toBe(false);
  });

  it('"Fold more" under a nested list item folds that item; above a range that ends first, nothing', async () => {
    const text = '- a\n  - b\n    - c\n- d\n\npara';
    await open(text, text.indexOf('c'));
    expect(await fold('foldMore')).toBe(true);
    expect(await folded()).toEqual(['\n    - c']);
    const flat = '- a\n  - b\n- c\n\npara';
    await open(flat, flat.indexOf('para') + 1, '/v/b.md');
    expect(await fold('foldMore')).toBe(false);
  });

  it('"Fold all" skips sections inside a folded one; "Unfold all" opens every fold', async () => {
    await open('# A\n## A1\nx\n# B\n- item\n  - sub\ny', 0);
    expect(await fold('foldAll')).toBe(true);
    expect(await folded()).toEqual(['\n## A1\nx', '\n- item\n  - sub\ny']);
    expect(await fold('unfoldAll')).toBe(true);
    expect(await folded()).toEqual([]);
  });
});
