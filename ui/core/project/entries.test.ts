import { describe, expect, it } from 'vitest';
import {
  collectionFolderOf,
  contentTypeOf,
  draftValue,
  entriesByType,
  entriesOfType,
  entryCategory,
  entryId,
  entryName,
  entryOrder,
  entryTags,
  entryTitle,
  frontmatterValue,
  guessDescriptionField,
  isDraftEntry,
  isEntryPath,
  noteRoute,
  noteSlug,
  patternAccepts,
  type CollectionDefinition,
  type EntryNote,
} from './entries';
import { collectionDefinition } from './definition-fixture';

const note = (relPath: string, frontmatter: Record<string, unknown> = {}): EntryNote => ({ relPath, frontmatter });
const def = (over: Partial<CollectionDefinition>): CollectionDefinition =>
  collectionDefinition({ folder: 'blog', linkBasePath: '/blog/', imagePathStyle: 'auto', routed: true, ...over });

describe('note slug', () => {
  it.each([
    ["Ça va? L'été 2024!", 'ca-va-lete-2024'],
    ['???', 'untitled'],
    ['CON', 'con-1'],
    ['lpt9', 'lpt9-1'],
    ['Überraschung — Straße', 'uberraschung-straße'],
    ['日本語 テキスト', '日本語-テキスト'],
    ['a'.repeat(200), 'a'.repeat(120)],
    ['a'.repeat(119) + ' b', 'a'.repeat(119)],
  ])('%s', (title, slug) => expect(noteSlug(title)).toBe(slug));
});

describe('collection of a note', () => {
  const types = [def({ id: 'root', folder: '' }), def({ id: 'blog', folder: 'blog' })];
  it.each([
    ['blog/a.md', 'blog'],
    ['about.md', 'root'],
    ['Blog/b.md', 'root'],
    ['blog2/c.md', 'root'],
  ])('%s belongs to %s', (path, id) => expect(contentTypeOf(note(path), types)?.id).toBe(id));

  it('takes the longest folder, and the root only when no other holds the path', () => {
    expect(collectionFolderOf('docs/guides/a.md', ['docs', 'docs/guides', ''])).toBe('docs/guides');
    expect(collectionFolderOf('x.md', ['docs'])).toBeNull();
  });

  it('lists the notes of a type without those of a deeper type', () => {
    const all = [def({ id: 'd', folder: 'docs' }), def({ id: 'g', folder: 'docs/guides' })];
    const notes = [note('docs/a.md'), note('docs/guides/b.md'), note('other/c.md')];
    expect(entriesOfType(notes, all[0], all).map((n) => n.relPath)).toEqual(['docs/a.md']);
  });

  it('groups every type in one pass as a pass per type would', () => {
    const all = [
      def({ id: 'root', folder: '' }),
      def({ id: 'd', folder: 'docs' }),
      def({ id: 'g', folder: '/docs/guides/' }),
      def({ id: 'md', folder: 'posts', pattern: ['**/*.md'] }),
      def({ id: 'mdx', folder: 'posts', pattern: ['**/*.mdx'] }),
      def({ id: 'again', folder: 'docs' }),
    ];
    const notes = [
      note('about.md'),
      note('docs/a.md'),
      note('docs/guides/b.md'),
      note('docsx/c.md'),
      note('posts/d.md'),
      note('posts/_e.mdx'),
      note('posts/f.txt'),
      note('docs/guides/deep/h.md'),
    ];
    const grouped = entriesByType(notes, [...all, all[1]]);
    expect(grouped.size).toBe(all.length);
    for (const d of all) expect(grouped.get(d)).toEqual(entriesOfType(notes, d, all));
  });

  it('accepts a name marked with "_" as the unmarked name, and keeps an unusable list open', () => {
    expect(patternAccepts('blog/_post-1.md', 'blog', ['post-*.md'])).toBe(true);
    expect(patternAccepts('blog/other.md', 'blog', ['post-*.md'])).toBe(false);
    expect(patternAccepts('blog/other.md', 'blog', ['+(a|b)'])).toBe(true);
    expect(patternAccepts('elsewhere/x.md', 'blog', ['post-*.md'])).toBe(true);
    expect(isEntryPath('blog/_hidden/a.md', def({}))).toBe(false);
    expect(isEntryPath('blog/drafts/a.md', def({ pattern: ['**/*.md', '!drafts/**'] }))).toBe(false);
  });

  it('keeps "\\" as a name character of a path', () => {
    expect(contentTypeOf(note('blog\\a.md'), [def({ id: 'blog', folder: 'blog' })])).toBeNull();
  });
});

describe('entry id and page URL', () => {
  it.each([
    ['blog/Hello World/index.md', {}, {}, 'hello-world'],
    ['blog/Hello World/index.md', { slug: 'custom/path' }, {}, 'custom/path'],
    ['blog/Hello World/INDEX.MDX', { slug: '  ' }, {}, 'hello-world'],
    ['blog/Hello World/index.md', { slug: 'x' }, { customId: true }, 'Hello World'],
    ['blog/A.b (1).md', {}, {}, 'ab-1'],
  ])('%s %j %j has id %s', (path, fm, over, id) => expect(entryId(note(path, fm), def(over))).toBe(id));

  it.each([
    ['blog/2024/post.md', {}, {}, '/blog/2024/post/'],
    ['blog/2024/post.md', { slug: 'hello' }, {}, '/blog/hello/'],
    ['blog/2024/post.md', { slug: 'hello' }, { keepFoldersInUrl: true }, '/blog/2024/hello/'],
    ['blog/_x/2024/post.md', {}, { keepFoldersInUrl: true }, '/blog/2024/post/'],
    ['blog/fr/post.md', {}, { localeFolders: ['en', 'fr'], defaultLocale: 'en' }, '/fr/blog/post/'],
    ['blog/en/post.md', {}, { localeFolders: ['en', 'fr'], defaultLocale: 'en' }, '/blog/post/'],
    ['blog/en/post.md', {}, { localeFolders: ['en', 'fr'], defaultLocale: 'en', prefixDefaultLocale: true }, '/en/blog/post/'],
    ['blog/post.md', { lang: 'de' }, { localeField: 'lang', defaultLocale: 'en' }, '/de/blog/post/'],
    ['blog/post.md', { permalink: ' p/q ' }, { slugField: 'permalink' }, '/blog/p/q/'],
    ['blog/a/index.md', {}, {}, '/blog/a/'],
    ['blog/index.md', {}, {}, '/blog/'],
    ['blog/a/home.md', {}, { indexFileName: 'Home' }, '/blog/a/'],
    ['blog/post.md', {}, { routed: false }, ''],
    ['blog/drafts/post.md', {}, { notPagePrefixes: ['drafts/'] }, ''],
    ['blog/post.md', {}, { linkBasePath: ' news\\x ' }, '/news/x/post/'],
  ])('%s %j %j is at %s', (path, fm, over, url) => expect(noteRoute(note(path, fm), def(over))).toBe(url));

  it('forms the documentation theme URLs', () => {
    const docs = def({ folder: 'docs', starlightDocs: true, linkBasePath: '/' });
    expect(noteRoute(note('docs/index.mdx'), docs)).toBe('/');
    expect(noteRoute(note('docs/guides/First One.md'), docs)).toBe('/guides/first-one/');
    expect(noteRoute(note('docs/guides/index.md'), docs)).toBe('/guides/');
    expect(noteRoute(note('docs/a.md', { slug: '/own/' }), docs)).toBe('/own/');
  });
});

describe('drafts', () => {
  it.each([
    ['_draft.md', { draft: false }, {}, true],
    ['post.md', { draft: 'true' }, {}, true],
    ['post.md', {}, {}, false],
    ['post.md', { published: 'false' }, { draftField: 'published', draftLogic: 'false-draft' }, true],
    ['post.md', { published: true }, { draftField: 'published', draftLogic: 'false-draft' }, false],
    ['post.md', {}, { draftField: 'published', draftLogic: 'false-draft', draftMissing: 'published' }, false],
    ['post.md', {}, { draftMissing: 'draft' }, true],
    ['post.md', { draft: true }, { hasDraftStatus: false }, false],
    ['post.md', {}, { draftField: 'status', draftValues: { draft: 'draft', published: 'live', missing: 'draft' } }, true],
    ['post.md', { status: ' live ' }, { draftField: 'status', draftValues: { draft: 'draft', published: 'live', missing: 'draft' } }, false],
    ['post.md', { status: 'review' }, { draftField: 'status', draftValues: { draft: 'draft', published: 'live', missing: 'draft' } }, true],
  ] as [string, Record<string, unknown>, Partial<CollectionDefinition>, boolean][])('%s %j %j is a draft: %s', (name, fm, over, expected) =>
    expect(isDraftEntry(note(`blog/${name}`, fm), def(over))).toBe(expected),
  );

  it('writes the draft value of the rules', () => {
    expect(draftValue(def({}), true)).toBe(true);
    expect(draftValue(def({ draftLogic: 'false-draft' }), true)).toBe(false);
    expect(draftValue(def({ draftValues: { draft: 'wip', published: 'live', missing: 'draft' } }), false)).toBe('live');
  });
});

describe('accessors', () => {
  it('reads titles, names, tags, order, category and dotted values', () => {
    const d = def({ tagsField: 'tags', orderField: 'order', categoryField: 'category' });
    expect(entryTitle(note('blog/my_first-post.md', { title: '  ' }), d)).toBe('My First Post');
    expect(entryTitle(note('blog/x.md', { title: 42 }), d)).toBe('42');
    expect(entryTitle(note('blog/x.md', { title: 'T' }), def({ useFilenameAsTitle: true }))).toBe('X');
    expect(entryName(note('blog/trip/Index.md'), d)).toBe('trip');
    expect(entryTags(note('blog/x.md', { tags: 'a, ,b' }), d)).toEqual(['a', 'b']);
    expect(entryTags(note('blog/x.md', { tags: ['a', '', 3] }), d)).toEqual(['a', '3']);
    expect(entryOrder(note('blog/x.md', { order: '2.5' }), d)).toBe(2.5);
    expect(entryOrder(note('blog/x.md', { sidebar: { order: 3 } }), d)).toBe(3);
    expect(entryOrder(note('blog/x.md', { order: 'x' }), d)).toBeNull();
    expect(entryCategory(note('blog/travel/x.md'), d)).toBe('travel');
    expect(entryCategory(note('blog/x.md', { category: ' Food ' }), d)).toBe('Food');
    expect(frontmatterValue({ a: { b: 1 }, 'c.d': 2 }, 'a.b')).toBe(1);
    expect(frontmatterValue({ a: { b: 1 }, 'c.d': 2 }, 'c.d')).toBe(2);
    expect(frontmatterValue({ a: [1] }, 'a.0')).toBeUndefined();
    expect(guessDescriptionField({ Summary: 'x', description: undefined })).toBe('Summary');
  });
});
