import { describe, expect, it } from 'vitest';
import type { CollectionSchemaModel } from '../project/json-schema';
import { danglingIds, imagesRelativeTo, knownKeys, knownTags, schemaHints, valuesInNotes } from './known';

const schema: CollectionSchemaModel = {
  collection: 'blog',
  order: ['Title', 'draft', 'hero'],
  fields: {
    title: { name: 'Title', kind: 'string', required: true },
    draft: { name: 'draft', kind: 'boolean', required: false },
    hero: { name: 'hero', kind: 'object', required: false },
  },
  synced: true,
};

describe('known keys', () => {
  it('layers fixed keys, the registry, the schema and the notes, later sources winning', () => {
    const keys = knownKeys({ Draft: 'text', tags: 'text' }, schema, [
      { title: 'a', count: 3, pubDate: 'soon', cover: 'x.png', hero: { a: 1 } },
      { TAGS: ['x'], order: [1] },
    ]);
    expect(keys.map((k) => `${k.key}:${k.type}`)).toEqual([
      'aliases:aliases',
      'count:number',
      'cover:text',
      'cssclasses:multitext',
      'draft:checkbox',
      'hero:text',
      'order:multitext',
      'pubDate:date',
      'tags:text',
      'Title:text',
    ]);
  });
});

describe('known values and tags', () => {
  const notes = [{ category: 'News', tags: ['#a', 'b'] }, { Category: ['News', 'Tips', ' '], tags: '#c' }, null, { tags: [3, 'a'] }];
  it('collects distinct non-blank texts under a key of any case, list items too', () => {
    expect(valuesInNotes('category', notes)).toEqual(['News', 'Tips']);
  });
  it('collects tags without their "#"', () => {
    expect(knownTags(notes)).toEqual(['3', 'a', 'b', 'c']);
  });
});

it('offers image files relative to the note, the nearest first, at most 200', () => {
  const files = ['blog/post/cover.png', 'blog/post/img/a.jpg', 'blog/b.webp', 'assets/z.svg', 'notes.md', 'blog/post/x.PNG'];
  expect(imagesRelativeTo('blog/post/index.md', files)).toEqual(['./cover.png', './img/a.jpg', './x.PNG', '../b.webp', '../../assets/z.svg']);
  const many = Array.from({ length: 250 }, (_, i) => `img/${String(i).padStart(3, '0')}.png`);
  expect(imagesRelativeTo('a.md', many)).toHaveLength(200);
});

it('finds dangling ids and words the schema hints', () => {
  const ids = danglingIds(['ann', 'bob', 'ann', ' ', 7], new Set(['bob']));
  expect(ids).toEqual(['ann', '7']);
  expect(
    schemaHints(
      { name: 'author', kind: 'reference', reference: 'authors', required: true, description: 'Who wrote it' },
      ids,
      'author is bad.',
    ),
  ).toEqual([
    'Who wrote it',
    'References the authors collection.',
    'Required by the collection schema.',
    'No entry in authors has the id "ann", "7", so the build will fail on it.',
    'author is bad.',
  ]);
  expect(schemaHints({ name: 's', kind: 'enum', enumValues: ['a', 'b'], required: false }, [], null)).toEqual(['Allowed: a, b']);
});
