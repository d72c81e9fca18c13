// The learning step over a generated site: 10,000 notes in 5 collections whose loaders name
// glob patterns. Prints ms of learn_collections, infer_collection_fields and entry_url for every
// note, and µs per collection_of_note.
import { it } from 'vitest';
import { contentTypeOf, noteRoute, type EntryNote } from '../../ui/core/project/entries';
import { inferCollectionFields, learnCollections, type ProjectModel } from '../../ui/project/learn';

const COLLECTIONS = ['blog', 'docs', 'news', 'recipes', 'notes'];
const NOTES = 10_000;
const ROUNDS = 5;

const config = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';
${COLLECTIONS.map(
  (c) => `const ${c} = defineCollection({
  loader: glob({ base: './src/content/${c}', pattern: ['**/*.{md,mdx}', '!drafts/**', '!**/_*.md'] }),
  schema: ({ image }) => z.object({
    title: z.string(),
    description: z.string().optional(),
    pubDate: z.coerce.date(),
    heroImage: image().optional(),
    tags: z.array(z.string()).default([]),
    draft: z.boolean().default(false),
  }),
});`,
).join('\n')}
export const collections = { ${COLLECTIONS.join(', ')} };
`;

const model: ProjectModel = {
  collections: COLLECTIONS.map((name) => ({ name, folderNotes: 0, fileNotes: NOTES / 5, mdxCount: 0, mdCount: NOTES / 5 })),
  routes: COLLECTIONS.map((c) => ({
    collection: c,
    urlPrefix: `/${c}/`,
    keepsFolders: c === 'docs',
    slugField: null,
    localeField: null,
    localePrefixed: false,
    droppedPrefix: null,
    notPagePrefixes: [],
    indexName: null,
  })),
  contentConfigSource: config,
  hasMdx: true,
  themeFamily: 'unknown',
  defaultLocale: null,
  entryRoutePrefixes: COLLECTIONS.map((c) => `/${c}/`),
  astroPageCount: 5,
  prefixDefaultLocale: null,
};

const notes: EntryNote[] = Array.from({ length: NOTES }, (_, i) => {
  const c = COLLECTIONS[i % 5];
  const folder = i % 7 === 0 ? `${2020 + (i % 5)}/` : i % 11 === 0 ? 'drafts/' : '';
  return {
    relPath: `${c}/${folder}Post number ${i}${i % 3 === 0 ? '/index.md' : '.md'}`,
    frontmatter: {
      title: `Post ${i}`,
      description: 'About it.',
      pubDate: '2024-03-01',
      heroImage: './cover.png',
      tags: ['a', 'b'],
      draft: i % 9 === 0,
    },
  };
});

function median(xs: number[]) {
  return [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
}

function time(fn: () => void): number {
  const runs: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t = performance.now();
    fn();
    runs.push(performance.now() - t);
  }
  return median(runs);
}

it('content model over 10,000 notes in 5 collections', () => {
  let types = learnCollections(model, notes).types;
  const learn = time(() => void (types = learnCollections(model, notes).types));
  const infer = time(() => void inferCollectionFields(types, notes));
  const urls = time(() => {
    for (const n of notes) {
      const t = contentTypeOf(n, types);
      if (t) noteRoute(n, t);
    }
  });
  const ofNote = time(() => {
    for (const n of notes) contentTypeOf(n, types);
  });
  console.log(`content-model: ${NOTES} notes, ${types.length} collections with glob patterns (median of ${ROUNDS})`);
  console.log(`  learn_collections        ${learn.toFixed(1)} ms`);
  console.log(`  infer_collection_fields  ${infer.toFixed(1)} ms`);
  console.log(`  entry_url, every note    ${urls.toFixed(1)} ms`);
  console.log(`  collection_of_note       ${((ofNote * 1000) / NOTES).toFixed(2)} µs per note`);
});
