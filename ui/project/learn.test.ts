import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { EntryNote } from '../core/project/entries';
import {
  fallbackCollections,
  inferCollectionFields,
  keptRoutes,
  learnCollections,
  localeRouting,
  matchAltField,
  readProjectModel,
  type ProjectModel,
  type RouteRule,
} from './learn';

const fixtures = resolve(import.meta.dirname, '../../tests/fixtures/content-model');
const recorded = (name: string) => JSON.parse(readFileSync(resolve(fixtures, name), 'utf8'));

const model = (over: Partial<ProjectModel>): ProjectModel => ({
  collections: [],
  routes: [],
  contentConfigSource: null,
  hasMdx: false,
  themeFamily: 'unknown',
  defaultLocale: null,
  entryRoutePrefixes: [],
  astroPageCount: 0,
  prefixDefaultLocale: null,
  ...over,
});
const route = (collection: string, urlPrefix: string, over: Partial<RouteRule> = {}): RouteRule => ({
  collection,
  urlPrefix,
  keepsFolders: false,
  slugField: null,
  localeField: null,
  localePrefixed: false,
  droppedPrefix: null,
  notPagePrefixes: [],
  indexName: null,
  ...over,
});
const note = (relPath: string, frontmatter: Record<string, unknown> = {}): EntryNote => ({ relPath, frontmatter });
const stats = (name: string) => ({ name, folderNotes: 0, fileNotes: 1, mdxCount: 0, mdCount: 1 });
const config = (body: string) => `export const collections = { ${body} };`;

describe('learned collections', () => {
  it('makes loader bases relative to the content root', () => {
    const src = config(`blog: defineCollection({ loader: glob({ base: "./src/content/blog", pattern: "**/*.md" }) }),
      authors: defineCollection({ loader: glob({ base: "./src/data/authors", pattern: "**/*.md" }) })`);
    const { types } = learnCollections(model({ contentConfigSource: src }), [note('blog/a.md')], 'src/content');
    expect(types.map((t) => [t.collection, t.folder, t.pattern, t.entriesFrom])).toEqual([
      ['blog', 'blog', ['**/*.md'], undefined],
      ['authors', 'authors', undefined, { folder: 'src/data/authors' }],
    ]);
  });

  it('keeps one route per collection', () => {
    expect(keptRoutes([route('blog', '/'), route('blog', '/blog/')]).get('blog')!.urlPrefix).toBe('/blog/');
    expect(keptRoutes([route('blog', '/blog/'), route('blog', '/')]).get('blog')!.urlPrefix).toBe('/blog/');
    const pair = keptRoutes([route('blog', '/blog/', { localePrefixed: true }), route('blog', '/blog/')]).get('blog')!;
    expect(pair.localePrefixed).toBe(false);
    expect(keptRoutes([route('docs', '/guides/x/'), route('docs', '/g/')]).get('docs')!.urlPrefix).toBe('/g/');
  });

  it.each([
    [['a/index.md', 'b/index.md', 'c.md'], 'folder'],
    [['a/index.md', 'b.md'], 'folder'],
    [['a/index.md', 'b.md', 'c.md'], 'file'],
  ])('organises %j as %s', (paths, organisation) => {
    const notes = paths.map((p) => note(`posts/${p}`));
    const [t] = learnCollections(model({ collections: [stats('posts')] }), notes).types;
    expect(t.fileOrganization).toBe(organisation);
  });

  it('takes pubDate beside a boolean published as the date, published as a false-draft flag', () => {
    const notes = [note('blog/a.md', { title: 'A', pubDate: '2024-01-01', published: true }), note('blog/b.md', { title: 'B', pubDate: '2024-01-02', published: false })];
    const [t] = learnCollections(model({ collections: [stats('blog')] }), notes).types;
    expect([t.dateField, t.draftField, t.draftLogic, t.hasDraftStatus]).toEqual(['pubDate', 'published', 'false-draft', true]);
  });

  it('reads a status enum that defaults to draft', () => {
    const src = config(`blog: defineCollection({ schema: z.object({ title: z.string(), status: z.enum(["draft", "published"]).default("draft") }) })`);
    const [t] = learnCollections(model({ contentConfigSource: src }), [note('blog/a.md', { title: 'A' })]).types;
    expect(t.draftField).toBe('status');
    expect(t.draftValues).toEqual({ draft: 'draft', published: 'published', missing: 'draft' });
    expect(t.draftMissing).toBe('draft');
  });

  it('sets what a missing flag means from the configured default', () => {
    const src = config(`blog: defineCollection({ schema: z.object({ draft: z.boolean().default(true), title: z.string() }) }),
      news: defineCollection({ schema: z.object({ published: z.boolean().default(false) }) })`);
    const { types } = learnCollections(model({ contentConfigSource: src }), []);
    expect(types.map((t) => [t.draftField, t.draftLogic, t.draftMissing])).toEqual([
      ['draft', 'true-draft', 'draft'],
      ['published', 'false-draft', 'draft'],
    ]);
  });

  it('finds locale folders, prefixed and not', () => {
    expect(localeRouting([route('blog', '/blog/', { localePrefixed: true }), route('blog', '/blog/')], ['en', 'fr'], 'en', '/blog/')).toEqual({
      base: '/blog/',
      locales: ['en', 'fr'],
      defaultLocale: 'en',
      prefixDefaultLocale: false,
    });
    expect(localeRouting([route('blog', '/fr/blog/'), route('blog', '/blog/')], ['en', 'fr'], null, '/blog/')).toEqual({
      base: '/blog/',
      locales: ['en', 'fr'],
      defaultLocale: 'en',
      prefixDefaultLocale: false,
    });
    expect(localeRouting([route('blog', '/blog/', { localePrefixed: true })], ['de', 'fr'], null, null)).toEqual({
      base: '/blog/',
      locales: ['de', 'fr'],
      defaultLocale: '',
      prefixDefaultLocale: false,
    });
    expect(localeRouting([route('blog', '/blog/')], ['en'], null, null)).toBeNull();
  });

  it('chooses the default collection and the extension of new entries', () => {
    const src = config(`docs: defineCollection({ loader: glob({ pattern: "**/*.mdx", base: "src/content/docs" }) }),
      news: defineCollection({ loader: glob({ pattern: "**/*.md", base: "src/content/news" }) })`);
    const learned = learnCollections(model({ contentConfigSource: src }), []);
    expect(learned.types.map((t) => t.extension)).toEqual(['mdx', 'md']);
    expect(learned.defaultTypeId).toBe('learned-news');
    expect(learned.hasMdx).toBe(true);
  });

  it('lists new-entry fields and their starting values', () => {
    const notes = [
      note('posts/a.md', { title: 'A', tags: [], featured: true, author: 'x', slug: 'a' }),
      note('posts/b.md', { title: 'B', tags: ['t'], featured: false, author: 'y', slug: 'b' }),
      note('posts/c.md', { title: 'C', featured: true, author: 3 }),
    ];
    const [t] = learnCollections(model({ collections: [stats('posts')] }), notes).types;
    expect(t.newEntryFields).toEqual(['featured', 'author']);
    expect(t.startingValues).toEqual({ title: '""', featured: 'false', tags: '[]' });
    expect(t.template).toBe('---\ntitle: "{{title}}"\ntags: []\n---\n');
  });

  it('matches the alternative text of an image by its words', () => {
    expect(matchAltField('heroImage', ['heroImageAlt', 'imageAlt', 'title'], true)).toBe('heroImageAlt');
    expect(matchAltField('heroImage', ['imageAlt'], false)).toBe('');
    expect(matchAltField('heroImage', ['imageAlt'], true)).toBe('imageAlt');
    expect(matchAltField('cover', ['coverAlt', 'cover_alt_text'], false)).toBe('coverAlt');
    expect(matchAltField('image', ['alt'], false)).toBe('alt');
  });
});

describe('folders of a plain vault', () => {
  it('gives a posts type for posts beside skipped folders', () => {
    const types = fallbackCollections(['posts', 'assets', '.hidden', '.obsidian']);
    expect(types.map((t) => [t.id, t.folder, t.dateField, t.linkBasePath])).toEqual([['posts', 'posts', 'published', '/posts/']]);
    expect(types[0].template).toBe('---\ntitle: "{{title}}"\npublished: {{date}}\ndescription: ""\ntags: []\ndraft: true\n---\n');
  });

  it('gives one root type when no folder qualifies, and pages at "/"', () => {
    expect(fallbackCollections(['Assets', 'src']).map((t) => [t.id, t.folder, t.linkBasePath])).toEqual([['posts', '', '/']]);
    expect(fallbackCollections(['pages', 'journal']).map((t) => [t.name, t.linkBasePath, t.dateField])).toEqual([
      ['Pages', '/', 'date'],
      ['Journal', '/journal/', 'date'],
    ]);
  });

  it('infers empty roles from the notes', () => {
    const defs = fallbackCollections(['notes']).map((d) => ({ ...d, descriptionField: '', imageField: '', dateField: '' }));
    const notes = [
      note('notes/a.md', { summary: 's', heroImage: 'a.png', heroImageAlt: 'x', imageAlt: 'y', pubDate: '2024-01-01', focusKeyword: 'k' }),
      note('notes/b.md', { summary: 's', date: '2024-01-01' }),
      note('elsewhere/c.md', { description: 'd' }),
    ];
    const [d] = inferCollectionFields(defs, notes);
    expect([d.descriptionField, d.imageField, d.altField, d.dateField, d.keywordField]).toEqual(['summary', 'heroImage', 'heroImageAlt', 'pubDate', 'focusKeyword']);
    const objects = [note('notes/a.md', { cover: { caption: 'x' } })];
    expect(inferCollectionFields(defs, objects)[0].imageField).toBe('');
  });
});

describe('recorded sites', () => {
  it('learns blog-site', () => {
    const m = readProjectModel(recorded('blog-site.learn.json'))!;
    const learned = learnCollections(m, recorded('blog-site.notes.json'), 'src/content');
    expect(learned.types).toHaveLength(1);
    const [t] = learned.types;
    expect(t).toMatchObject({
      id: 'learned-blog',
      folder: 'blog',
      linkBasePath: '/blog/',
      routed: true,
      titleField: 'title',
      dateField: 'pubDate',
      descriptionField: 'description',
      draftField: 'draft',
      draftLogic: 'true-draft',
      imageField: '',
      pattern: ['**/*.{md,mdx}'],
      // as many MDX notes as Markdown ones, in a site that uses MDX
      extension: 'mdx',
    });
    expect(learned.defaultTypeId).toBe('learned-blog');
    expect(learned.hasMdx).toBe(true);
  });

  it('takes the image of the configured schema for dev-blog', () => {
    const m = readProjectModel(recorded('blog-site.learn.json'))!;
    const source = readFileSync(resolve(fixtures, 'dev-blog.content.config.ts'), 'utf8');
    const notes = [{ relPath: 'blog/first-post.md', frontmatter: { title: 'First post', pubDate: '2024-03-01' } }];
    const [t] = learnCollections({ ...m, contentConfigSource: source }, notes, 'src/content').types;
    expect([t.imageField, t.dateField, t.draftField, t.draftMissing]).toEqual(['heroImage', 'pubDate', 'draft', 'published']);
  });

  it('learns starlight-site', () => {
    const m = readProjectModel(recorded('starlight-site.learn.json'))!;
    const learned = learnCollections(m, recorded('starlight-site.notes.json'), 'src/content');
    expect(learned.types.map((t) => [t.id, t.folder, t.starlightDocs, t.linkBasePath, t.titleField, t.draftField])).toEqual([
      ['learned-docs', 'docs', true, '/', 'title', 'draft'],
    ]);
    expect(learned.themeFamily).toBe('starlight');
  });
});

describe('image fields of the configuration', () => {
  it.each([
    ['cover: z.object({ image: image(), caption: z.string() })', 'cover.image'],
    ['cover: z.object({ src: z.string(), alt: z.string() })', 'cover'],
    ['author: image(), banner: image()', 'banner'],
    ['photos: z.object({ thumb: image(), full: image() })', 'photos.thumb'],
    ['avatar: image()', ''],
  ])('%s gives %s', (fields, expected) => {
    const src = `export const collections = { blog: defineCollection({ schema: ({ image }) => z.object({ title: z.string(), ${fields} }) }) };`;
    const [t] = learnCollections(model({ contentConfigSource: src }), []).types;
    expect(t.imageField).toBe(expected);
  });
});
