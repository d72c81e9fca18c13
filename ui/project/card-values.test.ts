import { describe, expect, it } from 'vitest';
import {
  cardFieldCandidates,
  cardFieldValues,
  cardValueText,
  cleanCardFields,
  formatNoteDate,
  parseNoteDate,
  type CardContext,
  type CardType,
} from './card-values';

const type = (cardFields: string[], over: Partial<CardType> = {}): CardType => ({
  titleField: 'title',
  useFilenameAsTitle: false,
  dateField: 'pubDate',
  descriptionField: 'description',
  tagsField: 'tags',
  imageField: '',
  hasDraftStatus: true,
  draftField: 'draft',
  cardFields,
  ...over,
});
const values = (fm: Record<string, unknown>, ctx: CardContext = {}) => cardFieldValues(fm, type(Object.keys(fm)), ctx).map((f) => [f.key, f.value]);

describe('card fields', () => {
  it('cleans picked names: trimmed, core fields and repeats dropped, first spelling kept', () => {
    expect(cleanCardFields(['Author', 'author ', 'AUTHOR', ' ', 'Title', 'image', 'Draft', 'mood'], type([]))).toEqual(['Author', 'mood']);
    // A type titled by file names may show its title field on cards; a dotted image field is no core field.
    expect(cleanCardFields(['title', 'cover.src'], type([], { useFilenameAsTitle: true, imageField: 'cover.src' }))).toEqual(['title', 'cover.src']);
  });

  it('offers the schema order first, then the notes\' keys in locale order', () => {
    const schema = { order: ['rating', 'Title', 'author'], fields: { author: { kind: 'string' as const, name: 'Author' } } };
    expect(cardFieldCandidates(type([]), schema, [{ zeta: 1, Émile: 2, alpha: 3, author: 'x' }, null])).toEqual(['rating', 'Author', 'alpha', 'Émile', 'zeta']);
  });

  it.each([
    ['a number', { n: 4 }, [['n', { kind: 'text', text: '4' }]]],
    ['a boolean with a checkbox kind', { featured: true }, [['featured', { kind: 'check', checked: true }]]],
    ['empty list and blank text', { list: [], blank: '  ', gone: null }, []],
    ['three objects', { people: [{ a: 1 }, { b: 2 }, { c: 3 }] }, [['people', { kind: 'text', text: '3 items' }]]],
    ['one object', { people: [{ a: 1 }] }, [['people', { kind: 'text', text: '1 item' }]]],
    ['image paths', { shots: ['a.png', '![x](b.JPG)'] }, [['shots', { kind: 'images', paths: ['a.png', 'b.JPG'], flagMissing: false }]]],
    ['images mixed with words', { shots: ['a.png', 'cat'] }, [['shots', { kind: 'pills', items: ['a.png', 'cat'], dangling: [] }]]],
    ['a .webp with a width query', { hero: 'hero.webp?w=300' }, [['hero', { kind: 'images', paths: ['hero.webp?w=300'], flagMissing: false }]]],
    ['a Markdown image', { hero: '![Alt](<./pics/a.png> "T")' }, [['hero', { kind: 'images', paths: ['./pics/a.png'], flagMissing: false }]]],
    ['a plain text', { mood: 'calm' }, [['mood', { kind: 'text', text: 'calm' }]]],
  ])('%s', (_n, fm, want) => expect(values(fm)).toEqual(want));

  it('formats date fields, with the time when the text holds one', () => {
    expect(values({ date: '2024-05-01', updated: '2024-05-01 14:05', created: 'soon' })).toEqual([
      ['date', { kind: 'date', text: 'May 1, 2024' }],
      ['updated', { kind: 'date', text: 'May 1, 2024, 2:05 PM' }],
      ['created', { kind: 'text', text: 'soon' }],
    ]);
  });

  it('flattens objects to three levels and shows four entries', () => {
    const nine = Object.fromEntries(Array.from({ length: 9 }, (_v, i) => [`k${i}`, i]));
    const [[, v]] = values({ meta: nine });
    expect(v).toMatchObject({ kind: 'fields', more: 5 });
    expect(values({ meta: { a: { b: { c: 'three', d: { e: 'four' } } }, on: false, list: ['x', null, 'y'], objs: [{}, {}] } })).toEqual([
      [
        'meta',
        {
          kind: 'fields',
          entries: [
            { key: 'a.b.c', value: { kind: 'text', text: 'three' } },
            { key: 'on', value: { kind: 'check', checked: false } },
            { key: 'list', value: { kind: 'text', text: 'x, y' } },
            { key: 'objs', value: { kind: 'text', text: '2 items' } },
          ],
          more: 0,
        },
      ],
    ]);
    expect(values({ meta: { a: { b: { c: { d: 1 } } } } })).toEqual([]);
  });

  it('reads schema images and references, with dangling items from the context', () => {
    const schema = {
      fields: {
        cover: { kind: 'image' as const },
        gallery: { kind: 'array' as const, itemKind: 'image' as const, union: true as const },
        author: { kind: 'reference' as const, reference: 'authors' },
        related: { kind: 'array' as const, itemKind: 'reference' as const, reference: 'posts' },
      },
    };
    const dangling = (_f: unknown, v: string | string[]) => (Array.isArray(v) ? v : [v]).filter((x) => x.startsWith('gone'));
    expect(values({ cover: 'c', gallery: ['g'], author: 'gone-jo', related: ['a', 'gone-b'] }, { schema, dangling })).toEqual([
      ['cover', { kind: 'images', paths: ['c'], flagMissing: true }],
      ['gallery', { kind: 'images', paths: ['g'], flagMissing: false }],
      ['author', { kind: 'pills', items: ['gone-jo'], dangling: ['gone-jo'] }],
      ['related', { kind: 'pills', items: ['a', 'gone-b'], dangling: ['gone-b'] }],
    ]);
    expect(values({ author: 'x' }, { schema })).toEqual([['author', { kind: 'pills', items: ['x'], dangling: [] }]]);
  });

  it('finds a key ignoring case and skips core fields', () => {
    const fields = cardFieldValues({ AUTHOR: 'Jo', title: 'T' }, type(['author', 'title']));
    expect(fields).toEqual([{ key: 'author', value: { kind: 'text', text: 'Jo' } }]);
    expect(cardFieldValues({ a: 1 }, type([]))).toEqual([]);
  });

  it('gives the searchable text of each kind', () => {
    expect(
      [
        { kind: 'text', text: 't' },
        { kind: 'check', checked: true },
        { kind: 'pills', items: ['a', 'b'], dangling: [] },
        { kind: 'images', paths: ['x.png', 'y.png'], flagMissing: false },
        { kind: 'fields', entries: [{ key: 'a', value: { kind: 'text', text: 'one' } }, { key: 'b', value: { kind: 'check', checked: false } }, { key: 'c', value: { kind: 'date', text: 'May 1, 2024' } }], more: 0 },
      ].map((v) => cardValueText(v as never)),
    ).toEqual(['t', '', 'a b', 'x.png y.png', 'one  May 1, 2024']);
  });

  it.each([
    ['2024-05-01', new Date(2024, 4, 1).getTime()],
    ['  2024-05-01T14:05Z ', new Date(2024, 4, 1, 14, 5).getTime()],
    ['2024-05-01 14:05:09', new Date(2024, 4, 1, 14, 5, 9).getTime()],
    ['2024-05-01T00:00:00.000Z garbage', new Date(2024, 4, 1).getTime()],
    ['', NaN],
    [null, NaN],
    ['not a date', NaN],
  ])('parseNoteDate(%j)', (v, want) => expect(parseNoteDate(v)).toBe(want));

  it('formats in US English', () => {
    const ms = new Date(2024, 0, 9, 9, 3).getTime();
    expect([formatNoteDate(ms, false), formatNoteDate(ms, true)]).toEqual(['Jan 9, 2024', 'Jan 9, 2024, 9:03 AM']);
  });
});
