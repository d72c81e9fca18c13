import { describe, expect, it } from 'vitest';
import {
  bracketBody,
  collectionConfigInfo,
  configCollections,
  declarationValueAt,
  objectEntry,
  readZodObject,
  schemaExpression,
  topLevelItems,
} from './config-scan';

const names = (src: string) => configCollections(src).map((c) => c.name);
const fieldsOf = (src: string, collection = 'blog') => {
  const c = configCollections(src).find((x) => x.name === collection)!;
  const r = readZodObject(src, schemaExpression(src, c.body));
  return { names: r.fields.map((f) => f.name), complete: r.complete };
};

describe('collections of the configuration', () => {
  it.each([
    ['export list at the end', `const collections = { blog: defineCollection({ schema: z.object({}) }) };\nexport { collections };`, ['blog']],
    ['not exported', `const collections = { blog: defineCollection({ schema: z.object({}) }) };`, []],
    [
      'named and inline, in definition order',
      `const blog = defineCollection({ schema: z.object({}) });\nexport const collections = { docs: defineCollection({ loader: x }), blog };`,
      ['blog', 'docs'],
    ],
    [
      'comment mentioning collections',
      `// export const collections = { fake: defineCollection({}) }\nexport const collections = { real: defineCollection({ a: 1 }) };`,
      ['real'],
    ],
    [
      'string holding /*',
      `const s = "/*"; export const collections = { blog: defineCollection({ a: 1 }) }; const t = "*/";`,
      ['blog'],
    ],
    [
      'division is no regular expression',
      `const a = b / c / d; export const collections = { blog: defineCollection({ a: 1 }) };`,
      ['blog'],
    ],
    [
      'a regular expression holding a brace',
      `const r = /\\{/; export const collections = { blog: defineCollection({ a: 1 }) };`,
      ['blog'],
    ],
  ])('%s', (_, src, expected) => expect(names(src)).toEqual(expected));
});

describe('zod object fields', () => {
  it('reads a schema function of image', () => {
    const src = `export const collections = { blog: defineCollection({ schema: ({ image }) => z.object({ cover: image(), title: z.string() }) }) };`;
    expect(fieldsOf(src)).toEqual({ names: ['cover', 'title'], complete: true });
  });

  it('follows extend and omit of a named schema', () => {
    const src = `const base = z.object({ title: z.string(), hidden: z.boolean() });
export const collections = { blog: defineCollection({ schema: base.extend({ tags: z.array(z.string()) }).omit({ hidden: true }) }) };`;
    expect(fieldsOf(src)).toEqual({ names: ['title', 'tags'], complete: true });
  });

  it('keeps what it can of a union with an undeclared option', () => {
    const src = `const b = z.object({ x: z.string() });
export const collections = { blog: defineCollection({ schema: z.union([a, b]) }) };`;
    expect(fieldsOf(src)).toEqual({ names: ['x'], complete: false });
  });

  it('stops a self-referring schema', () => {
    const src = `const s = z.object({ a: z.string() }).extend(s);
export const collections = { blog: defineCollection({ schema: s }) };`;
    const r = fieldsOf(src);
    expect(r.names).toEqual(['a']);
    expect(r.complete).toBe(false);
  });

  it('reads a named schema, a spread, a block body and pick', () => {
    const src = `const extra = { tags: z.array(z.string()) };
const schema = z.object({ title: z.string(), ...extra, 'quoted-key': z.number() });
export const collections = {
  blog: defineCollection({ schema }),
  docs: defineCollection({ schema: function () { return z.object({ a: z.string(), b: z.string() }).pick({ b: true }); } }),
};`;
    expect(fieldsOf(src)).toEqual({ names: ['title', 'tags', 'quoted-key'], complete: true });
    expect(fieldsOf(src, 'docs').names).toEqual(['b']);
  });

  it('reads the extend option of an unknown schema helper as incomplete', () => {
    const src = `export const collections = { docs: defineCollection({ schema: docsSchema({ extend: z.object({ banner: z.string() }) }) }) };`;
    expect(fieldsOf(src, 'docs')).toEqual({ names: ['banner'], complete: false });
  });
});

describe('loader facts', () => {
  const info = (src: string) => collectionConfigInfo(src);

  it('gives none for data loaders', () => {
    const src = `export const collections = {
  a: defineCollection({ loader: glob({ pattern: "**/*.json", base: "./src/data" }) }),
  b: defineCollection({ loader: file("x.json") }),
  c: defineCollection({ type: 'data' }),
  d: defineCollection({ loader: glob({ pattern: "**/*.{json,md}" }) }),
};`;
    expect([...info(src).keys()]).toEqual(['d']);
  });

  it('reads patterns, base with a constant, generateId, mdx and the loader name', () => {
    const src = `const root: string = "./src/content";
export const collections = {
  blog: defineCollection({
    loader: glob({ base: \`\${root}/blog\`, pattern: ["**/*.{md, mdx}", "!drafts/**"], generateId: ({ entry }) => entry }),
    schema: z.object({ title: z.string(), loader: z.string() }),
  }),
  feed: defineCollection({ loader: rssLoader(), schema: docsSchema() }),
  live: defineCollection({ loader: async () => [] }),
};`;
    const blog = info(src).get('blog')!;
    expect(blog).toMatchObject({
      patterns: ['**/*.{md, mdx}', '!drafts/**'],
      base: './src/content/blog',
      customId: true,
      allowsMdx: true,
      loader: 'glob',
      keys: ['title'],
      complete: true,
    });
    expect(info(src).get('feed')).toMatchObject({ loader: 'rssLoader', starlightDocs: true, patterns: null, base: '' });
    expect(info(src).get('live')!.loader).toBe('inline');
  });
});

describe('script text helpers', () => {
  it('match brackets over code, split at top level and read entries', () => {
    const text = `{ a: "}", b: [1, (2, 3)], /* } */ c }`;
    expect(bracketBody(text, 0)).toBe(` a: "}", b: [1, (2, 3)], /* } */ c `);
    expect(bracketBody('{ ( }', 0)).toBe('');
    expect(topLevelItems(bracketBody(text, 0))).toEqual(['a: "}"', 'b: [1, (2, 3)]', '/* } */ c']);
    expect(objectEntry('/* } */ c')).toEqual({ key: 'c', value: 'c' });
    expect(objectEntry("'x-y': 1")).toEqual({ key: 'x-y', value: '1' });
    expect(objectEntry('a b')).toBeNull();
  });

  it('find a declaration value past a type annotation, not a comparison', () => {
    const text = `if (x == 1) {}\nconst t: Record<string, () => number> = { a: 1 };`;
    expect(text.slice(declarationValueAt(text, 't'))).toBe('{ a: 1 };');
    expect(declarationValueAt('const x == 2', 'x')).toBe(-1);
    expect(declarationValueAt('const xy = 2', 'x')).toBe(-1);
  });
});
