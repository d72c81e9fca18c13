// Broken-link marks in the real editor: site links under the blog's route that no page has,
// anchors no heading has, nothing in code, and the marks renewed when the notes index changes.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const blog = {
  id: 'blog',
  name: 'Blog',
  folder: 'blog',
  fileOrganization: 'file',
  indexFileName: 'index',
  linkBasePath: '/blog',
  routed: true,
  titleField: 'title',
  slugField: '',
};

const marked = () =>
  page.locator('.cm-wx-broken-link').evaluateAll((els) => els.map((e) => [e.textContent ?? '', e.getAttribute('title') ?? '']));

const PAGE = 'No page on your site has this address. It may have been renamed or deleted.';
const ANCHOR = 'No heading on this page has this anchor, so the link goes nowhere.';

describe('broken-link marks', () => {
  it('marks missing pages under the route and missing anchors, never code, and follows the index', async () => {
    await h(page, 'siteNotes', '/v', ['blog/first.md', 'blog/note.md'], [blog]);
    const text = [
      '# Getting started',
      '',
      '[x](/blog/missing) [p](/blog/2) [n](/blog/a/b) [a](/about) [f](/blog/image.png) [ok](/blog/first/)',
      '',
      '[g](#getting-started) [G](#Getting-Started) [w](#nowhere) ![i](#a) [s](#a b)',
      '',
      '`[c](/blog/missing)`',
      '',
      '```',
      '[c](#nowhere)',
      '```',
      '',
      'end',
    ].join('\n');
    await h(page, 'open', '/v/blog/note.md', text);
    await h(page, 'mode', 'source');
    await h(page, 'painted');
    expect(await marked()).toEqual([
      ['[x](/blog/missing)', PAGE],
      ['[w](#nowhere)', ANCHOR],
      ['[s](#a b)', ANCHOR],
    ]);
    // The missing post is written: once the index knows it, the link is no longer marked.
    await h(page, 'siteNotes', '/v', ['blog/first.md', 'blog/note.md', 'blog/missing.md'], [blog]);
    await h(page, 'painted');
    expect((await marked()).map((m) => m[0])).toEqual(['[w](#nowhere)', '[s](#a b)']);
  });
});
