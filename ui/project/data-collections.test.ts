import { describe, expect, it } from 'vitest';
import { dataFileIds, dataLoaders, readDataCollectionIds } from './data-collections';

const config = (body: string) => `import { defineCollection } from 'astro:content';\n${body}`;

describe('data loaders', () => {
  it('reads file, glob and data-type loaders', () => {
    const loaders = dataLoaders(
      config(`
const dataDir = './src/data';
export const collections = {
  authors: defineCollection({ loader: file("src/data/authors.json") }),
  parsed: defineCollection({ loader: file("src/data/a.csv", { parser: (t) => t }) }),
  team: defineCollection({ loader: glob({ pattern: "**/*.yaml", base: "./src/data/team" }) }),
  other: defineCollection({ loader: glob({ pattern: "*.json", base: dataDir }) }),
  posts: defineCollection({ loader: glob({ pattern: "**/*.md", base: "./src/content/posts" }) }),
  places: defineCollection({ loader: glob({ pattern: "cities/*.{json,yml}", base: "src/data/", generateId: ({ entry }) => entry }) }),
  legacy: defineCollection({ type: 'data' }),
};`),
    );
    expect(Object.fromEntries(loaders)).toEqual({
      authors: { kind: 'file', path: 'src/data/authors.json' },
      team: { kind: 'glob', base: 'src/data/team', dir: 'src/data/team', patterns: ['**/*.yaml'], deep: true, customId: false },
      places: { kind: 'glob', base: 'src/data', dir: 'src/data/cities', patterns: ['cities/*.{json,yml}'], deep: false, customId: true },
      legacy: { kind: 'glob', base: 'src/content/legacy', dir: 'src/content/legacy', patterns: ['**/*.{json,yaml,yml}'], deep: true, customId: false },
    });
  });

  it.each([
    ['[{"id":"ann"},{"slug":"bo"},{"id":3},{"name":"x"},"y"]', 'json', ['ann', 'bo', '3']],
    ['{"$schema":"x","ann":{}}', 'json', ['ann']],
    ['{"$schema":{},"ann":{}}', 'json', ['$schema', 'ann']],
    ['{broken', 'json', []],
    ['- id: a\n- slug: b\n', 'YAML', ['a', 'b']],
    ['[one]\nx = 1\n["two words"]\n[\'x\']\n[a.b]\n', 'toml', ['one', 'two words', 'x']],
  ])('ids of %j (%s)', (text, ext, want) => {
    expect(dataFileIds(text, ext)).toEqual(want);
  });

  it('reads the ids through the readers, folders below the base slugged', async () => {
    const f = (name: string) => ({ name, path: name, isDir: false, modifiedMs: 0, createdMs: 0 });
    const d = (name: string, children: ReturnType<typeof f>[]) => ({ name, path: name, isDir: true, modifiedMs: 0, createdMs: 0, children });
    const source = config(`export const collections = {
  authors: defineCollection({ loader: file("./src/data/authors.json") }),
  team: defineCollection({ loader: glob({ pattern: "**/*.yaml", base: "./src/data/team" }) }),
  broken: defineCollection({ loader: file("src/data/missing.json") }),
};`);
    const files: Record<string, string> = { 'src/data/authors.json': '[{"id":"ann"},{"slug":"bo"}]' };
    const { ids, customIds } = await readDataCollectionIds(source, {
      read: async (p) => files[p] ?? null,
      list: async (dir) => (dir === 'src/data/team' ? [d('team-a', [f('index.yaml')]), f('Bob Smith.yaml'), f('notes.md')] : []),
    });
    expect(Object.fromEntries(ids)).toEqual({ authors: ['ann', 'bo'], team: ['team-a', 'bob-smith'] });
    expect(customIds.size).toBe(0);
  });
});
