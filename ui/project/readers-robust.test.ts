// Real-world and broken input through every reader of the content model: the sources of the
// pinned astro and @astrojs/starlight packs, and the recorded fixtures cut short at every length.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { unpackNpmPack } from '../../tests/support/npm_fixtures';
import { codePositions, collectionConfigInfo, configCollections, readZodObject, schemaExpression } from '../core/text/config-scan';
import { readCollectionSchema, unwrapEntrySchema } from './json-schema';
import { learnCollections, readProjectModel } from './learn';
import { configHints, mergeCollectionSchemas, readZodField } from './schema-merge';

const fixtures = resolve(import.meta.dirname, '../../tests/fixtures/content-model');
const read = (name: string) => readFileSync(join(fixtures, name), 'utf8');

function sources(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sources(path, out);
    else if (/\.(ts|mjs)$/.test(name)) out.push(path);
  }
  return out;
}

// Every reader a configuration text meets when a site opens.
function readConfig(text: string) {
  codePositions(text);
  for (const c of configCollections(text)) readZodObject(text, schemaExpression(text, c.body));
  collectionConfigInfo(text);
  configHints(text);
  mergeCollectionSchemas([], text);
}

describe('readers on real and broken input', () => {
  let work: string;
  let files: string[] = [];
  beforeAll(async () => {
    work = mkdtempSync(join(tmpdir(), 'wexa-readers-'));
    for (const pack of ['astro', '@astrojs/starlight']) files.push(...sources(await unpackNpmPack(pack, join(work, pack.replace('/', '-')))));
  }, 120_000);
  afterAll(() => rmSync(work, { recursive: true, force: true }));

  it('reads every .ts and .mjs file of astro and starlight without an exception', () => {
    expect(files.length).toBeGreaterThan(100);
    for (const file of files) {
      const text = readFileSync(file, 'utf8');
      try {
        readConfig(text);
        readZodObject(text, text);
        readZodField('f', text);
      } catch (e) {
        throw new Error(`${file}: ${e}`);
      }
    }
  }, 300_000);

  it('reads the recorded fixtures cut at every length without an exception', () => {
    const configs = [read('dev-blog.content.config.ts'), readProjectModel(JSON.parse(read('starlight-site.learn.json')))!.contentConfigSource!];
    const schema = read('blog.schema.json');
    const notes = JSON.parse(read('blog-site.notes.json'));
    const model = readProjectModel(JSON.parse(read('blog-site.learn.json')))!;
    for (const config of configs) {
      for (let n = 0; n <= config.length; n++) {
        const cut = config.slice(0, n);
        readConfig(cut);
        learnCollections({ ...model, contentConfigSource: cut }, notes);
      }
    }
    for (let n = 0; n <= schema.length; n++) {
      const cut = schema.slice(0, n);
      readCollectionSchema('blog', unwrapEntrySchema(cut));
      mergeCollectionSchemas([{ name: 'blog', json: cut }], configs[0]);
    }
  }, 120_000);
});
