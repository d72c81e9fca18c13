import { beforeEach, describe, expect, it } from 'vitest';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { loadCollectionSchemas, schemaStore } from './schemas.svelte';

const config = `export const collections = { blog: defineCollection({ schema: z.object({ title: z.string() }) }) };`;
const schema = JSON.stringify({ properties: { title: { type: 'string' } }, required: ['title'] });
let fake: FakeBridge;

beforeEach(() => {
  fake = installFakeBridge();
  schemaStore.clear();
  Object.assign(app, { project: { root: '/site', hasAstro: true, packageManager: 'npm' }, schemasSynced: false, schemasStale: false });
});

describe('loading the collection schemas', () => {
  it('stores the merged models and sets the flags', async () => {
    fake.answer('read_astro_schemas', [
      { name: 'blog', json: schema, stale: false },
      { name: 'old', json: schema, stale: true },
    ]);
    let done = 0;
    await loadCollectionSchemas(config, () => done++);
    expect(schemaStore.get('BLOG')?.fields.title).toMatchObject({ kind: 'string', required: true });
    expect([app.schemasSynced, app.schemasStale, done]).toEqual([true, false, 1]);
  });

  it('counts a stale schema only for a collection the configuration names', async () => {
    fake.answer('read_astro_schemas', [{ name: 'blog', json: schema, stale: true }]);
    await loadCollectionSchemas(config);
    expect(app.schemasStale).toBe(true);
    await loadCollectionSchemas('// blogs only');
    expect(app.schemasStale).toBe(false);
    // A removed collection's schema stays behind, its name now only a field of another.
    await loadCollectionSchemas(`export const collections = { posts: defineCollection({ schema: z.object({ blog: z.string() }) }) };`);
    expect(app.schemasStale).toBe(false);
    await loadCollectionSchemas('const all = makeCollections(); // blog and docs');
    expect(app.schemasStale).toBe(true);
  });

  it('clears everything when the schemas cannot be read or there is no project', async () => {
    fake.answer('read_astro_schemas', [{ name: 'blog', json: schema }]);
    await loadCollectionSchemas(config);
    fake.fail('read_astro_schemas', 'Open a project first.');
    await loadCollectionSchemas(config);
    expect([schemaStore.all().size, app.schemasSynced, app.schemasStale]).toEqual([0, false, false]);
    fake.answer('read_astro_schemas', [{ name: 'blog', json: schema }]);
    await loadCollectionSchemas(config);
    app.project = null;
    await loadCollectionSchemas(config);
    expect([schemaStore.all().size, app.schemasSynced]).toEqual([0, false]);
  });

  it('stores nothing when another vault opened while the schemas were read', async () => {
    let release!: () => void;
    fake.answer('read_astro_schemas', () => new Promise((r) => (release = () => r([{ name: 'blog', json: schema }]))));
    const load = loadCollectionSchemas(config);
    await Promise.resolve();
    app.vaultEpoch += 1;
    release();
    await load;
    expect([schemaStore.all().size, app.schemasSynced]).toEqual([0, false]);
  });
});
