// The editor host's front-matter writes: one key of an open or parked file, and the properties
// block's rewrite of a parked file.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const note = "---\n# kept\ntitle: 'Old'\ntags: [a]\n---\nBody\n";

describe('front-matter writes through the host', () => {
  it('sets a key in the view: only that line changes and the file turns dirty', async () => {
    await h(page, 'open', '/v/a.md', note);
    expect(await h(page, 'setFrontmatterField', '/v/a.md', 'Title', 'New')).toBe(true);
    expect((await info(page)).doc).toBe("---\n# kept\ntitle: 'New'\ntags: [a]\n---\nBody\n");
    expect(await h(page, 'dirty', '/v/a.md')).toBe(true);
  });

  it('keeps a parked clean file clean, and answers false without a block', async () => {
    await h(page, 'open', '/v/a.md', note);
    await h(page, 'open', '/v/b.md', 'No block\n');
    expect(await h(page, 'setFrontmatterField', '/v/a.md', 'draft', true)).toBe(true);
    expect(await h(page, 'text', '/v/a.md')).toBe("---\n# kept\ntitle: 'Old'\ntags: [a]\ndraft: true\n---\nBody\n");
    expect(await h(page, 'dirty', '/v/a.md')).toBe(false);
    expect(await h(page, 'setFrontmatterField', '/v/b.md', 'draft', true)).toBe(false);
    expect(await h(page, 'setFrontmatterField', '/v/none.md', 'draft', true)).toBe(false);
  });

  it('rewrites a parked block from fields, removes it for none, and leaves a broken one alone', async () => {
    await h(page, 'open', '/v/a.md', note);
    await h(page, 'open', '/v/c.md', '---\ntitle: [a\n---\nx\n');
    await h(page, 'open', '/v/b.md', 'other');
    const body = await h(page, 'writeParkedFrontmatter', '/v/a.md', [
      { key: 'title', value: 'Old' },
      { key: 'tags', value: ['a', 'b'] },
    ]);
    expect(body).toBe("# kept\ntitle: 'Old'\ntags: [ a, b ]\n");
    expect(await h(page, 'dirty', '/v/a.md')).toBe(true);
    expect(await h(page, 'writeParkedFrontmatter', '/v/a.md', [])).toBeNull();
    expect(await h(page, 'text', '/v/a.md')).toBe('Body\n');
    const broken = await h<{ error: string }>(page, 'writeParkedFrontmatter', '/v/c.md', [{ key: 'title', value: 'x' }]);
    expect(broken.error).toMatch(/^The front matter has a YAML error \(.+\), so nothing was changed\. Fix it in source mode\.$/);
    expect(await h(page, 'text', '/v/c.md')).toBe('---\ntitle: [a\n---\nx\n');
  });
});
