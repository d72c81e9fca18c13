import { describe, expect, it } from 'vitest';
import type { CollectionDefinition } from '../core/project/entries';
import { ownLocaleFirst } from './picker-order';

const docs = { id: 'docs', name: 'docs', folder: 'docs', localeFolders: [], defaultLocale: '' } as unknown as CollectionDefinition;
const blog = { id: 'blog', name: 'blog', folder: 'blog', localeFolders: [], defaultLocale: '' } as unknown as CollectionDefinition;
const site = { locales: [{ folder: '', label: 'English' }, { folder: 'de', label: 'Deutsch' }, { folder: 'fr', label: 'Français' }], defaultFolder: '' };
const paths = ['docs/de/guides/sidebar.mdx', 'docs/fr/guides/sidebar.mdx', 'blog/sidebar-news.md', 'docs/guides/sidebar.mdx', 'docs/de/index.mdx', 'docs/index.mdx'];
const notes = paths.map((relPath) => ({ relPath, frontmatter: null }));
const entries = paths.map((relPath) => ({ relPath }));

describe('the link picker order', () => {
  it.each([
    ['an English page', 'docs/index.mdx', ['blog/sidebar-news.md', 'docs/guides/sidebar.mdx', 'docs/index.mdx', 'docs/de/guides/sidebar.mdx', 'docs/fr/guides/sidebar.mdx', 'docs/de/index.mdx']],
    ['a German page', 'docs/de/index.mdx', ['docs/de/guides/sidebar.mdx', 'blog/sidebar-news.md', 'docs/de/index.mdx', 'docs/fr/guides/sidebar.mdx', 'docs/guides/sidebar.mdx', 'docs/index.mdx']],
    ['a note without a locale', 'blog/sidebar-news.md', paths],
    ['no open note', null, paths],
  ])('from %s', (_, active, want) => {
    expect(ownLocaleFirst(entries, active, notes, [docs, blog], site).map((e) => e.relPath)).toEqual(want);
  });
});
