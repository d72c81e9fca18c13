import { describe, expect, it } from 'vitest';
import type { CollectionDefinition } from '../core/project/entries';
import { collectionDefinition } from '../core/project/definition-fixture';
import type { SchemaField } from './json-schema';
import {
  collectionCategories,
  fitDateText,
  hasUncategorised,
  mostUsedLayout,
  namesFilesByTitle,
  newEntryContent,
  relativeLayoutPath,
  removeFrontMatterKey,
  schemaTemplate,
  titleFileName,
} from './new-entry';

function def(more: Partial<CollectionDefinition> = {}): CollectionDefinition {
  return collectionDefinition({
    id: 'blog',
    name: 'Blog',
    folder: 'blog',
    dateField: 'pubDate',
    descriptionField: 'description',
    tagsField: 'tags',
    imageField: 'heroImage',
    ...more,
  });
}

const field = (name: string, kind: SchemaField['kind'], more: Partial<SchemaField> = {}): SchemaField => ({ name, kind, required: true, ...more });
const model = (...fields: SchemaField[]) => ({ order: fields.map((f) => f.name), fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), f])) });
const now = new Date(2024, 2, 5, 10, 20, 30, 123);

describe('titleFileName', () => {
  it.each([
    ['What: a test?', 'What a test'],
    ['...', 'Untitled'],
    ['  a\tb  c ', 'ab c'],
    ['con', 'con 1'],
    ['Ends with dots. . ', 'Ends with dots'],
    ['x'.repeat(130), 'x'.repeat(120)],
  ])('%j -> %j', (title, want) => {
    expect(titleFileName(title)).toBe(want);
  });
});

describe('newEntryContent', () => {
  it.each([
    ["---\ntitle: '{{title}}'\n---\n", "It's", "---\ntitle: 'It''s'\n---\n"],
    ['---\ntitle: "{{title}}"\n---\n', 'Say "hi"', '---\ntitle: "Say \\"hi\\""\n---\n'],
    ['---\ntitle: {{title}}\n---\n# {{title}}\n', 'A: b', '---\ntitle: "A: b"\n---\n# A: b\n'],
    ['---\ntags: ["{{title}}", \'{{title}}\']\n---\n', "O'\"", '---\ntags: ["O\'\\"", \'O\'\'"\']\n---\n'],
    ['No front matter {{date}} {{slug}}\n', 'Hello There', 'No front matter 2024-03-05 hello-there\n'],
    ['---\npubDate: {{date}}\nslug: {{slug}}\n---\n', 'X', '---\npubDate: 2024-03-05\nslug: x\n---\n'],
  ])('template %j with %j', (template, title, want) => {
    expect(newEntryContent(def({ hasDraftStatus: false, template }), title, 'YYYY-MM-DD', false, now).content).toBe(want);
  });

  it('writes its own front matter without a template and sets the draft line of any template', () => {
    expect(newEntryContent(def(), 'It\'s "new"', 'MMMM D, YYYY', true, now)).toEqual({
      slug: 'its-new',
      content: '---\ntitle: "It\'s \\"new\\""\npubDate: "March 5, 2024"\ndraft: true\n---\n',
    });
    const published = def({ draftField: 'published', draftLogic: 'false-draft', template: '---\ntitle: "{{title}}"\n  Published:  yes\n---\n' });
    expect(newEntryContent(published, 'A', 'YYYY-MM-DD', true, now).content).toBe('---\ntitle: "A"\n  published: false\n---\n');
  });
});

describe('schemaTemplate', () => {
  it('writes what the schema needs', () => {
    const m = model(
      field('title', 'string'),
      field('pubDate', 'date'),
      field('description', 'string', { required: false }),
      field('draft', 'boolean', { required: false }),
      field('category', 'enum', { enumValues: ['news', 'blog'] }),
      field('summary', 'string', { minLength: 1 }),
      field('rating', 'integer', { minimum: 0.5 }),
      field('slug', 'string'),
      field('author', 'reference', { reference: 'authors' }),
      field('layoutNotes', 'string', { required: false }),
      field('featured', 'boolean', { required: false, default: true }),
    );
    const d = def({ template: '---\ntitle: "{{title}}"\nextra: kept\n---\nBody {{title}}\n', newEntryFields: ['featured'], referenceStarts: { author: 'ann' } });
    expect(schemaTemplate(d, m, 'YYYY-MM-DD', now)).toBe(
      [
        '---',
        'title: "{{title}}"',
        'pubDate: 2024-03-05',
        'description: ""',
        'draft: false',
        'category: "news"',
        'summary:',
        'rating: 1',
        'slug: {{slug}}',
        'author: ann',
        'featured: true',
        'extra: kept',
        '---',
        'Body {{title}}\n',
      ].join('\n'),
    );
  });

  it.each([
    [field('pubDate', 'date'), 'MMMM D, YYYY', 'pubDate: "March 5, 2024"'],
    [field('pubDate', 'date', { strictDate: true }), 'MMMM D, YYYY', 'pubDate: 2024-03-05'],
    [field('pubDate', 'date', { strictDate: true }), 'YYYY-MM-DD HH:mm', 'pubDate: 2024-03-05 10:20:00'],
    [field('pubDate', 'datetime', { dateText: true, pattern: '^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$' }), 'YYYY-MM-DD', `pubDate: "${new Date(now.getTime() - 123).toISOString().replace('.000Z', 'Z')}"`],
    [field('pubDate', 'string', { pattern: '^\\d{4}-\\d{2}-\\d{2}$' }), 'MMMM D, YYYY', 'pubDate: "2024-03-05"'],
  ])('date field %o in %j', (f, format, line) => {
    expect(schemaTemplate(def({ hasDraftStatus: false }), model(f), format, now)).toBe(`---\n${line}\n---\n`);
  });

  it('adds starting values to a template without a schema', () => {
    const d = def({ template: '---\ntitle: "{{title}}"\n---\n', newEntryFields: ['lang', 'title'], startingValues: { lang: 'en', title: 'x' } });
    expect(schemaTemplate(d, null, 'YYYY-MM-DD', now)).toBe('---\ntitle: "{{title}}"\nlang: en\n---\n');
  });
});

describe('fitDateText', () => {
  const strict = field('pubDate', 'date', { strictDate: true });
  it.each([
    [strict, '2024-03-05 10:20', '2024-03-05 10:20:00'],
    [strict, '2024-02-30', null],
    [strict, 'tomorrow', null],
    [field('d', 'date', { union: true }), '2024-03-05', null],
    [field('d', 'date'), '2024-03-05', '2024-03-05'],
    [field('d', 'string'), '2024-03-05', '"2024-03-05"'],
  ])('%o %j', (f, typed, want) => {
    expect(fitDateText(f, typed)?.written ?? null).toBe(want);
  });
});

describe('collections of new entries', () => {
  const notes = ['blog/2024/a.md', 'blog/2024/b.md', 'blog/intro/index.md', 'blog/top.md'].map((relPath) => ({ relPath, frontmatter: null }));
  it('groups by first folder, a lone folder note being an entry', () => {
    expect(collectionCategories(def(), notes, [def()])).toEqual(['2024']);
    expect(hasUncategorised(def(), notes, [def()])).toBe(true);
  });

  it('names by title when title-like names outnumber slugs', () => {
    const named = (...names: string[]) => names.map((n) => ({ relPath: `blog/${n}`, frontmatter: null }));
    expect(namesFilesByTitle(def(), named('My Post.md', 'Other.md', 'a-slug.md'), [def()])).toBe(true);
    expect(namesFilesByTitle(def(), named('My Post.md', 'a-slug.md', '_b-slug.md', 'index.md'), [def()])).toBe(false);
  });

  it('finds the most used layout and writes it from the new page', () => {
    const pages = [
      { relPath: 'blog/a.md', frontmatter: { layout: '../../layouts/Post.astro' } },
      { relPath: 'blog/b.md', frontmatter: { layout: '../../layouts/Post.astro' } },
      { relPath: 'blog/c.md', frontmatter: { layout: '@/layouts/Other.astro' } },
    ];
    const layout = mostUsedLayout(pages, def(), [def()], 'src/pages');
    expect(layout).toBe('src/layouts/Post.astro');
    expect(relativeLayoutPath(layout, 'src/pages', 'blog')).toBe('../../layouts/Post.astro');
    expect(relativeLayoutPath('src/pages/blog/L.astro', 'src/pages', 'blog')).toBe('./L.astro');
    expect(relativeLayoutPath('@/layouts/Other.astro', 'src/pages', 'blog')).toBe('@/layouts/Other.astro');
  });

  it('removes a front-matter key with its indented lines', () => {
    expect(removeFrontMatterKey('---\ntitle: x\nTags:\n  - a\n  - b\ndate: 1\n---\nTags: body', 'tags')).toBe('---\ntitle: x\ndate: 1\n---\nTags: body');
    expect(removeFrontMatterKey('no front matter', 'tags')).toBe('no front matter');
  });
});
