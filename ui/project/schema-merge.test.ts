import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { mergeCollectionSchemas, propertyInputType, readZodField } from './schema-merge';

const config = (schema: string, head = '') => `${head}\nexport const collections = { blog: defineCollection({ schema: ${schema} }) };`;
const generated = (properties: object, required: string[] = []) =>
  JSON.stringify({ $ref: '#/definitions/blog', definitions: { blog: { type: 'object', properties, required } } });
const fieldsOf = (schema: string, json?: string, head = '') =>
  mergeCollectionSchemas(json ? [{ name: 'blog', json, stale: false }] : [], config(schema, head)).get('blog')!;

describe('hints over a generated schema', () => {
  it('turns string fields into images and arrays of images', () => {
    const m = fieldsOf(
      '({ image }) => z.object({ cover: image(), covers: z.array(image()), alt: image().or(z.string()) })',
      generated({ cover: { type: 'string' }, covers: { type: 'array', items: { type: 'string' } }, alt: { type: 'string' } }, ['cover']),
    );
    expect(m.synced).toBe(true);
    expect(m.fields.cover).toMatchObject({ kind: 'image', required: true });
    expect(m.fields.covers).toMatchObject({ kind: 'array', itemKind: 'image' });
    expect(m.fields.alt).toMatchObject({ kind: 'image', union: true });
  });

  it('sets neither loose nor a date style for a coerced date', () => {
    const m = fieldsOf('z.object({ date: z.coerce.date(), at: z.string().datetime() })', generated({
      date: { type: 'string', format: 'date-time' },
      at: { type: 'string', format: 'date-time' },
    }));
    expect(m.fields.date.loose).toBeUndefined();
    expect(m.fields.date.dateText).toBeUndefined();
    expect(m.fields.date.strictDate).toBeUndefined();
    expect(m.fields.at.dateText).toBe(true);
  });

  it('gives no image kind when the configuration has its own image function', () => {
    const m = fieldsOf('z.object({ cover: image() })', generated({ cover: { type: 'string' } }), 'function image() { return z.string(); }');
    expect(m.fields.cover.kind).toBe('string');
    expect(fieldsOf('({ image }) => z.object({ cover: image() })', undefined, 'function image() {}').fields.cover.kind).toBe('image');
  });

  it('reads a stale schema\'s collection from the configuration, marking the fields it newly requires', () => {
    const json = generated({ title: { type: 'string' }, role: { type: 'string', enum: ['editor', 'writer'] }, tag: { type: 'string' } }, ['title', 'tag']);
    const source = config("z.object({ title: z.string(), author: z.string(), tag: z.string(), role: z.enum(['editor', 'writer', 'admin']), note: z.string().optional() })");
    const m = mergeCollectionSchemas([{ name: 'blog', json, stale: true }], source).get('blog')!;
    expect([m.stale, m.synced, m.order]).toEqual([true, false, ['title', 'author', 'tag', 'role', 'note']]);
    expect(m.fields.role.enumValues).toEqual(['editor', 'writer', 'admin']);
    expect(Object.values(m.fields).filter((f) => f.newlyRequired).map((f) => f.name)).toEqual(['author', 'role']);
  });

  it('keeps a stale schema, marked, where the configuration does not say its fields', () => {
    const json = generated({ title: { type: 'string' } });
    const m = mergeCollectionSchemas([{ name: 'blog', json, stale: true }], config('postSchema', "import { postSchema } from './schemas';")).get('blog')!;
    expect([m.stale, m.synced, m.order, m.fields.title.stale]).toEqual([true, true, ['title'], true]);
  });
});

describe('zod field reading', () => {
  it.each([
    ['z.string().optional()', false, { kind: 'string', required: false }],
    ['z.string().optional()', true, { kind: 'string', required: true }],
    ['z.enum(["a", "b"]).default("a")', false, { kind: 'enum', enumValues: ['a', 'b'], required: false }],
    ['z.array(z.string()).nonempty()', false, { kind: 'array', itemKind: 'string', minItems: 1 }],
    ['z.string().array()', false, { kind: 'array', itemKind: 'string' }],
    ['z.number().int().positive()', false, { kind: 'integer', minimum: 1 }],
    ['z.number().min(-2.5).lte(10)', false, { kind: 'number', minimum: -2.5, maximum: 10 }],
    ['z.string().url().max(80).trim()', false, { kind: 'string', format: 'uri', maxLength: 80, trims: true }],
    ['z.string().regex(/^[a-z]+$/)', false, { kind: 'string', pattern: '^[a-z]+$' }],
    ['z.date()', false, { kind: 'date', strictDate: true }],
    ['z.coerce.date()', false, { kind: 'date', strictDate: undefined }],
    ['z.literal("x")', false, { kind: 'enum', enumValues: ['x'] }],
    ['z.optional(z.boolean())', false, { kind: 'boolean', required: false }],
    ['z.string().nullable()', false, { kind: 'string', nullable: true }],
    ['z.object({ src: z.string(), alt: z.string().optional() })', false, { kind: 'object', requiredKeys: ['src'] }],
    ["reference('authors').array()", false, { kind: 'array', itemKind: 'reference', reference: 'authors' }],
  ])('%s (required forced: %s)', (expr, forced, expected) => {
    const f = readZodField('f', expr, forced) as Record<string, unknown>;
    for (const [key, value] of Object.entries(expected)) expect([key, f[key]]).toEqual([key, value]);
  });

  it('understands nothing of other expressions', () => {
    expect(readZodField('f', 'someHelper()')).toBeNull();
    expect(readZodField('f', 'z.custom()')).toBeNull();
    expect(readZodField('f', '')).toBeNull();
  });

  it('keeps a field required in a schema that calls required()', () => {
    const m = fieldsOf('z.object({ a: z.string().optional() }).required()');
    expect(m.fields.a.required).toBe(true);
  });
});

describe('documentation theme', () => {
  it('adds the fifteen built-in fields after the extension without a generated schema', () => {
    const src = `export const collections = { docs: defineCollection({ loader: docsLoader(), schema: docsSchema({ extend: z.object({ banner2: z.string() }) }) }) };`;
    const m = mergeCollectionSchemas([], src).get('docs')!;
    expect(m.synced).toBe(false);
    expect(m.order).toHaveLength(16);
    expect(m.order[0]).toBe('banner2');
    expect(m.fields.title).toMatchObject({ kind: 'string', required: true, builtin: true });
    expect(m.fields.head).toMatchObject({ kind: 'array', itemKind: 'object' });
  });

  it('marks the built-in names of a synced schema', () => {
    const src = `export const collections = { docs: defineCollection({ schema: docsSchema() }) };`;
    const json = JSON.stringify({ properties: { title: { type: 'string' }, mine: { type: 'string' } } });
    const m = mergeCollectionSchemas([{ name: 'docs', json }], src).get('docs')!;
    expect(m.synced).toBe(true);
    expect(m.fields.title.builtin).toBe(true);
    expect(m.fields.mine.builtin).toBeUndefined();
    expect(m.order).toEqual(['title', 'mine']);
  });
});

describe('property input type', () => {
  it.each([
    ['boolean', undefined, 'checkbox'],
    ['number', undefined, 'number'],
    ['integer', undefined, 'number'],
    ['date', undefined, 'date'],
    ['datetime', undefined, 'datetime'],
    ['array', 'string', 'multitext'],
    ['array', 'object', null],
    ['array', 'unknown', null],
    ['object', undefined, null],
    ['image', undefined, 'text'],
    ['reference', undefined, 'text'],
    ['enum', undefined, 'text'],
    ['string', undefined, 'text'],
    ['unknown', undefined, null],
  ] as const)('%s of %s', (kind, itemKind, expected) => expect(propertyInputType({ kind, itemKind })).toBe(expected));
});

describe('the recorded dev-blog schema', () => {
  const dir = resolve(import.meta.dirname, '../../tests/fixtures/content-model');
  const source = readFileSync(resolve(dir, 'dev-blog.content.config.ts'), 'utf8');
  const json = readFileSync(resolve(dir, 'blog.schema.json'), 'utf8');

  it.each([
    ['with the generated schema', [{ name: 'blog', json, stale: false }], true],
    ['from the zod text alone', [], false],
  ])('merges %s', (_, schemas, synced) => {
    const m = mergeCollectionSchemas(schemas, source).get('blog')!;
    expect(m.synced).toBe(synced);
    expect(m.fields.title).toMatchObject({ kind: 'string', required: true });
    expect(m.fields.heroimage).toMatchObject({ name: 'heroImage', kind: 'image', required: false });
    expect(m.fields.draft).toMatchObject({ kind: 'boolean', required: false });
    expect(m.fields.description.required).toBe(false);
    expect(m.fields.pubdate).toMatchObject({ kind: synced ? 'datetime' : 'date', required: true });
    expect(m.order).toEqual(['title', 'description', 'pubDate', 'heroImage', 'draft']);
  });
});
