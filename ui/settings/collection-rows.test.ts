import { describe, expect, it } from 'vitest';
import { collectionDefinition } from '../core/project/definition-fixture';
import { hasPageFolders, loaderText, offersDefaultLocalePrefix, offersKeptFolders } from './collection-rows';

const note = (relPath: string) => ({ relPath, frontmatter: {} });

describe('which collections have folders of pages', () => {
  const blog = collectionDefinition({ id: 'blog', folder: 'blog' });
  const docs = collectionDefinition({ id: 'docs', folder: 'docs' });
  it.each([
    ['only top-level files', blog, ['blog/a.md', 'blog/b.md'], false],
    ['a page in a folder', blog, ['blog/a.md', 'blog/guides/intro.md'], true],
    ['entries as folders, each only its own index', collectionDefinition({ id: 'p', folder: 'blog', fileOrganization: 'folder' }), ['blog/a/index.md', 'blog/b/INDEX.mdx'], false],
    ['a folder page named as its folder', blog, ['blog/guides/guides.md'], false],
    ['a renamed index name', collectionDefinition({ id: 'r', folder: 'blog', indexFileName: '_index' }), ['blog/a/_index.md', 'blog/a/more.md'], true],
    ['locale folders list by language', collectionDefinition({ id: 'l', folder: 'blog', localeFolders: ['en', 'fr'] }), ['blog/en/a.md'], false],
    ['a nested collection owns its folder', blog, ['blog/a.md', 'blog/docs/x.md'], false],
    ['the content root as collection', collectionDefinition({ id: 'root', folder: '' }), ['x/y.md'], true],
  ])('%s', (_, type, paths, expected) => {
    expect(hasPageFolders(type, paths.map(note), [blog, collectionDefinition({ id: 'nested', folder: 'blog/docs' }), docs, type])).toBe(expected);
  });
});

describe('the URL rows a collection offers', () => {
  it.each([
    ['no pages', {}, false, false],
    ['pages', { routed: true }, true, false],
    ['a documentation set', { routed: true, starlightDocs: true, localeFolders: ['en'], defaultLocale: 'en' }, false, false],
    ['locale folders and a default', { routed: true, localeFolders: ['en', 'fr'], defaultLocale: 'en' }, true, true],
    ['a locale field and a default', { routed: true, localeField: 'lang', defaultLocale: ' en ' }, true, true],
    ['locales without a default', { routed: true, localeFolders: ['en'], defaultLocale: ' ' }, true, false],
    ['a default without locales', { routed: true, defaultLocale: 'en' }, true, false],
  ])('%s', (_, over, keptFolders, localePrefix) => {
    const type = collectionDefinition(over);
    expect([offersKeptFolders(type), offersDefaultLocalePrefix(type)]).toEqual([keptFolders, localePrefix]);
  });
});

describe('a data collection loader as its row reads', () => {
  it.each([
    [{ kind: 'file', path: 'src/data/authors.json' }, 'src/data/authors.json'],
    [{ kind: 'glob', base: 'src/data/team', dir: 'src/data/team', patterns: ['*.yaml'], deep: false, customId: false }, 'src/data/team/*.yaml'],
    [{ kind: 'glob', base: 'data', dir: 'data', patterns: ['**/*.json', '!drafts/**'], deep: true, customId: false }, 'data/**/*.json, !data/drafts/**'],
    [{ kind: 'glob', base: '', dir: '', patterns: ['*.toml'], deep: false, customId: false }, '*.toml'],
    [null, ''],
  ])('%j', (loader, text) => {
    expect(loaderText(loader)).toBe(text);
  });
});
