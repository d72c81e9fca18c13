import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import { projectSettings } from '../project/project-settings.svelte';
import {
  detectLinkForm,
  effectiveLinkForm,
  isBrokenSiteLink,
  knownPageAddressesOf,
  linkToNote,
  pageAddressKey,
  pageAddressMovesOf,
  relativePath,
  winningForm,
} from './forms';

const V = '/v';
let fake: FakeBridge;
const note = (relPath: string, modifiedMs: number): NoteEntry => ({ path: `${V}/${relPath}`, relPath, name: relPath, frontmatter: null, modifiedMs });

beforeEach(() => {
  fake = installFakeBridge();
  app.contentRoot = V;
  app.contentTypes = [];
  app.linkFormDetected = null;
  projectSettings.adopt(null);
});
afterEach(() => {
  app.contentRoot = null;
  app.notesIndex = [];
});

describe('link form detection', () => {
  it('learns the form most links use, and the project setting wins over it', async () => {
    app.notesIndex = [note('posts/b.md', 1), note('notes/a.md', 3), note('notes/c.md', 2), note('c.md', 0)];
    const texts: Record<string, string> = {
      'notes/a.md': '---\ntitle: [[front]]\n---\n[a](../posts/b.md) and [[c]]\n```\n[[in code]]\n```\n`[[inline]]`\n',
      'notes/c.md': '[a](../posts/b.md) [b](<../posts/b.md>) ![i](../posts/b.md) [[c]]',
      'posts/b.md': '[web](https://x.org/a.md) [[#heading]] ![[embed]]',
    };
    fake.answer('read_note', (a: Record<string, unknown>) => {
      const rel = String(a.path).slice(V.length + 1);
      if (!(rel in texts)) throw new Error('unreadable');
      return texts[rel];
    });
    expect(await detectLinkForm()).toBe('relative');
    expect(app.linkFormDetected).toBe('relative');
    expect(effectiveLinkForm()).toBe('relative');
    projectSettings.adopt({ linkForm: 'vault' });
    expect(effectiveLinkForm()).toBe('vault');
  });

  it('finds nothing without internal links, and page addresses are then the form', async () => {
    app.notesIndex = [note('a.md', 1)];
    fake.answer('read_note', 'Text with [a site](https://example.org/) only.');
    expect(await detectLinkForm()).toBeNull();
    expect(effectiveLinkForm()).toBe('url');
  });

  it('does not fold case when it looks for the linked notes', async () => {
    app.notesIndex = [note('Posts/a.md', 2), note('posts/b.md', 1)];
    fake.answer('read_note', (a: Record<string, unknown>) =>
      String(a.path).endsWith('b.md') ? '[x](Posts/a.md) [[y]] [z](../posts/A.md)' : '[[w]] [v](posts/b.md)',
    );
    // Newest first: "[[w]]" votes vault, then posts/b.md as a vault path; the other note's
    // ../posts/A.md names no note, so the forms stand vault 4, relative 0.
    expect(await detectLinkForm()).toBe('vault');
  });

  it('breaks a tie for the form voted for first', () => {
    expect(winningForm(['url', 'vault', 'vault', 'url'])).toBe('url');
    expect(winningForm(['relative', 'vault', 'vault'])).toBe('vault');
    expect(winningForm([])).toBeNull();
  });
});

describe('link destinations', () => {
  it.each([
    ['url', { relPath: 'posts/b.md', title: 'B', url: '/blog/b/' }, 'notes', '/blog/b/'],
    ['url', { relPath: 'docs/b.md', title: 'B', url: '' }, 'notes', '../docs/b.md'],
    ['vault', { relPath: 'Posts/My Post (old).md', title: 'M', url: '/blog/x/' }, 'notes', 'Posts/My%20Post%20%28old%29.md'],
    ['relative', { relPath: 'Posts/a.md', title: 'A', url: '' }, 'posts', '../Posts/a.md'],
    ['relative', { relPath: 'posts/a b.md', title: 'A', url: '' }, 'posts', 'a%20b.md'],
    ['relative', { relPath: 'posts.md', title: 'P', url: '' }, 'posts', '../posts.md'],
  ] as const)('%s link to %o from %s is %s', (form, entry, from, dest) => {
    expect(linkToNote(form, entry, from)).toBe(dest);
  });

  it('keeps the path between folders exact', () => {
    expect(relativePath('a/b', 'a/c/d.md')).toBe('../c/d.md');
    expect(relativePath('', 'a/d.md')).toBe('a/d.md');
    expect(relativePath('a', 'a')).toBe('../a');
  });
});

describe('page addresses', () => {
  it.each([
    ['//Blog//post/?x#y', '/blog/post'],
    ['/', '/'],
    ['///', '/'],
    ['/a/#top', '/a'],
  ])('key of %s is %s', (address, key) => expect(pageAddressKey(address)).toBe(key));

  it('knows the routed pages and the route prefixes of plain collections', () => {
    const blog = collectionDefinition({ id: 'blog', folder: 'blog', routed: true, linkBasePath: '/blog' });
    const docs = collectionDefinition({ id: 'docs', folder: 'docs', routed: true, linkBasePath: '/docs', starlightDocs: true });
    const site = collectionDefinition({ id: 'pages', folder: 'pages', routed: true, linkBasePath: '/' });
    const notes = [
      { relPath: 'blog/First.md', frontmatter: null },
      { relPath: 'docs/intro.md', frontmatter: null },
      { relPath: 'pages/about.md', frontmatter: null },
    ];
    const known = knownPageAddressesOf(notes, [blog, docs, site, blog], (r) => r);
    expect([...known.addresses].sort()).toEqual(['/about', '/blog/first', '/docs/intro']);
    expect(known.prefixes).toEqual(['/blog/']);
  });

  it('knows which note has each address, and the folders of documentation pages as prefixes', () => {
    const docs = collectionDefinition({ id: 'docs', folder: 'docs', routed: true, linkBasePath: '/', starlightDocs: true });
    const notes = [
      { relPath: 'docs/index.mdx', frontmatter: null },
      { relPath: 'docs/guides/sidebar.mdx', frontmatter: null },
      { relPath: 'docs/de/guides/pages.md', frontmatter: null },
      { relPath: 'docs/guides/Fixed.md', frontmatter: { slug: 'elsewhere/kept' } },
    ];
    const known = knownPageAddressesOf(notes, [docs], (r) => r);
    expect([...(known.pages ?? [])]).toEqual([
      ['/', 'docs/index.mdx'],
      ['/guides/sidebar', 'docs/guides/sidebar.mdx'],
      ['/de/guides/pages', 'docs/de/guides/pages.md'],
      ['/elsewhere/kept', 'docs/guides/Fixed.md'],
    ]);
    expect(known.prefixes).toEqual(['/guides/', '/de/', '/de/guides/', '/elsewhere/']);
    const broken = (a: string) => isBrokenSiteLink(a, known);
    expect(['/guides/gone/', '/de/guides/gone', '/guides/sidebar/#x', '/gone/', '/guides/a/b/'].map(broken)).toEqual([true, true, false, false, false]);
  });

  it('knows the pages a documentation theme serves where a language has no translation', () => {
    const docs = collectionDefinition({ id: 'docs', folder: 'docs', routed: true, linkBasePath: '/', starlightDocs: true });
    const site = { locales: [{ folder: '', label: 'English' }, { folder: 'de', label: 'Deutsch' }, { folder: 'hi', label: 'हिंदी' }], defaultFolder: '' };
    const notes = [
      { relPath: 'docs/reference/configuration.md', frontmatter: null },
      { relPath: 'docs/guides/pages.md', frontmatter: null },
      { relPath: 'docs/de/guides/pages.md', frontmatter: null },
      { relPath: 'docs/de/getting-started.md', frontmatter: null },
    ];
    const known = knownPageAddressesOf(notes, [docs], (r) => r, site);
    expect([...(known.pages ?? [])]).toEqual([
      ['/reference/configuration', 'docs/reference/configuration.md'],
      ['/de/reference/configuration', 'docs/reference/configuration.md'],
      ['/hi/reference/configuration', 'docs/reference/configuration.md'],
      ['/guides/pages', 'docs/guides/pages.md'],
      ['/hi/guides/pages', 'docs/guides/pages.md'],
      ['/de/guides/pages', 'docs/de/guides/pages.md'],
      ['/de/getting-started', 'docs/de/getting-started.md'],
    ]);
    const broken = (a: string) => isBrokenSiteLink(a, known);
    // A German page without an English one has no fallback in Hindi.
    expect(['/de/reference/configuration/', '/hi/guides/pages/#x', '/de/reference/gone/', '/hi/getting-started/'].map(broken)).toEqual([false, false, true, true]);
    // Without the site's languages no address falls back.
    expect(knownPageAddressesOf(notes, [docs], (r) => r).addresses.has('/de/reference/configuration')).toBe(false);
    // The moves of a page's addresses: its own, then those under the languages without it.
    expect(pageAddressMovesOf(notes[0], 'docs/reference/configuration.md', 'docs/reference/options.md', notes, [docs], site)).toEqual([
      { from: '/reference/configuration/', to: '/reference/options/' },
      { from: '/de/reference/configuration/', to: '/de/reference/options/' },
      { from: '/hi/reference/configuration/', to: '/hi/reference/options/' },
    ]);
    // The German version keeps its own address; only Hindi falls back to the English page.
    expect(pageAddressMovesOf(notes[1], 'docs/guides/pages.md', 'docs/reference/pages.md', notes, [docs], site)).toEqual([
      { from: '/guides/pages/', to: '/reference/pages/' },
      { from: '/hi/guides/pages/', to: '/hi/reference/pages/' },
    ]);
    // Moved into a language's folder, the page is no fallback any more.
    expect(pageAddressMovesOf(notes[0], 'docs/reference/configuration.md', 'docs/de/configuration.md', notes, [docs], site).slice(1)).toEqual([
      { from: '/de/reference/configuration/', to: '' },
      { from: '/hi/reference/configuration/', to: '' },
    ]);
  });

  it.each([
    ['/blog/missing', true],
    ['/Blog/Missing/?q#a', true],
    ['/blog/first', false],
    ['/blog/2', false],
    ['/blog/a/b', false],
    ['/about', false],
    ['/blog/image.png', false],
    ['/blog/', false],
    ['//blog/missing', false],
    ['blog/missing', false],
  ])('%s is broken: %s', (address, broken) => {
    expect(isBrokenSiteLink(address, { addresses: new Set(['/blog/first']), prefixes: ['/blog/'] })).toBe(broken);
  });
});
