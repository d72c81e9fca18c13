// The editor host in Chromium: opening a file.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, lines, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

describe('opening', () => {
  it('puts the cursor after the front matter only in notes that have it', async () => {
    await h(page, 'open', '/v/fm.md', '---\ntitle: A\n---\nBody');
    const fm = await info(page);
    expect(fm.cursor.pos).toBe('---\ntitle: A\n---\n'.length);
    expect(fm.doc.slice(fm.cursor.pos)).toBe('Body');
    expect(fm.words).toBe(1);

    await h(page, 'open', '/v/plain.md', 'Hello there');
    expect((await info(page)).cursor.pos).toBe(0);
    await h(page, 'open', '/v/data.yaml', '---\na: 1\n---\nb: 2\n', 'text');
    expect((await info(page)).cursor.pos).toBe(0);
  });

  it('shows the placeholder in an empty note only', async () => {
    await h(page, 'open', '/v/empty.md', '');
    expect((await info(page)).placeholder).toBe('Start writing…');
    await h(page, 'open', '/v/empty.json', '', 'text');
    expect((await info(page)).placeholder).toBeNull();
  });

  it('clamps goToLine into the document', async () => {
    await h(page, 'open', '/v/a.md', lines(5));
    await h(page, 'goToLine', 0);
    expect((await info(page)).cursor).toEqual({ pos: 0, line: 1, col: 0 });
    await h(page, 'goToLine', 99);
    expect((await info(page)).cursor.line).toBe(6); // the empty line after the last line break
    await h(page, 'goToLine', 3.7);
    expect((await info(page)).cursor.line).toBe(3);
  });
});
