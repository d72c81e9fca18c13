import { describe, expect, it } from 'vitest';
import { readCollectionSchema, unwrapEntrySchema } from './json-schema';

const schemaOf = (properties: object, extra: object = {}) =>
  JSON.stringify({ $ref: '#/definitions/blog', definitions: { blog: { type: 'object', properties, required: ['a'] } }, ...extra });
const field = (prop: object, defs: object = {}) =>
  readCollectionSchema('blog', JSON.stringify({ properties: { a: prop }, required: ['a'], definitions: defs }))!.fields.a;

describe('generated schema fields', () => {
  it.each([
    ['nullable date-time', { anyOf: [{ type: 'string', format: 'date-time' }, { type: 'null' }] }, { kind: 'datetime', nullable: true }],
    [
      'reference',
      { anyOf: [{ type: 'string' }, { type: 'object', properties: { id: { type: 'string' }, collection: { type: 'string' } } }] },
      { kind: 'reference' },
    ],
    ['const choices', { anyOf: [{ const: 'a' }, { const: 'b' }] }, { kind: 'enum', enumValues: ['a', 'b'] }],
    ['array of enum', { type: 'array', items: { type: 'string', enum: ['x', 'y'] } }, { kind: 'array', itemKind: 'enum', enumValues: ['x', 'y'] }],
    ['string or number', { anyOf: [{ type: 'string' }, { type: 'number' }] }, { kind: 'string', union: true }],
    ['type list', { type: ['string', 'null'], maxLength: 5 }, { kind: 'string', nullable: true, maxLength: 5 }],
    ['date with pattern', { type: 'string', format: 'date-time', pattern: '^\\d' }, { kind: 'datetime', dateText: true }],
    ['object keys', { type: 'object', properties: { src: {} }, required: ['src'] }, { kind: 'object', requiredKeys: ['src'] }],
    [
      'description and default move to the chosen alternative',
      { anyOf: [{ type: 'boolean' }, { type: 'null' }], description: 'd', default: false },
      { kind: 'boolean', description: 'd', default: false },
    ],
  ])('%s', (_, prop, expected) => {
    const f = field(prop);
    expect(f).toMatchObject({ required: true, ...expected });
    if (!('union' in expected)) expect(f.union).toBeUndefined();
  });

  it('reads the entry object of a data collection', () => {
    const text = JSON.stringify({
      $ref: '#/definitions/authors',
      definitions: { authors: { type: 'array', items: { type: 'object', properties: { name: { type: 'string' } }, required: ['name'] } } },
    });
    const model = readCollectionSchema('authors', unwrapEntrySchema(text))!;
    expect(model.order).toEqual(['name']);
    expect(model.fields.name).toMatchObject({ kind: 'string', required: true });
    const record = JSON.stringify({ type: 'object', additionalProperties: { type: 'object', properties: { x: { type: 'number' } } } });
    expect(readCollectionSchema('r', unwrapEntrySchema(record))!.fields.x.kind).toBe('number');
    expect(unwrapEntrySchema('not json')).toBe('not json');
  });

  it('stops a reference chain after eight links', () => {
    const defs: Record<string, object> = {};
    for (let i = 0; i < 10; i++) defs[`d${i}`] = i === 9 ? { type: 'integer' } : { $ref: `#/definitions/d${i + 1}` };
    expect(field({ $ref: '#/definitions/d0' }, defs).kind).toBe('unknown');
    defs.d5 = { type: 'integer' };
    expect(field({ $ref: '#/definitions/d0' }, defs).kind).toBe('integer');
  });

  it('answers a definition that refers to itself through anyOf', () => {
    const defs = { tree: { anyOf: [{ $ref: '#/definitions/tree' }, { type: 'array', items: { $ref: '#/definitions/tree' } }] } };
    const f = field({ $ref: '#/definitions/tree' }, defs);
    expect(f.name).toBe('a');
  });

  it('merges allOf, keeps the order, skips $schema and collection, and refuses what is no schema', () => {
    const text = JSON.stringify({
      $ref: '#/definitions/x',
      definitions: {
        x: {
          type: 'object',
          properties: { $schema: {}, Title: { type: 'string' } },
          allOf: [{ properties: { collection: {}, tags: { type: 'array', items: { type: 'string' } } }, required: ['tags'] }],
        },
      },
    });
    const m = readCollectionSchema('x', text)!;
    expect(m.order).toEqual(['Title', 'tags']);
    expect(m.fields.title.name).toBe('Title');
    expect(m.fields.tags).toMatchObject({ kind: 'array', itemKind: 'string', required: true });
    expect(m.synced).toBe(true);
    expect(readCollectionSchema('x', '{"truncated": ')).toBeNull();
    expect(readCollectionSchema('x', '[]')).toBeNull();
    expect(readCollectionSchema('x', schemaOf({ a: { type: 'string' } }))!.fields.a.required).toBe(true);
  });
});
