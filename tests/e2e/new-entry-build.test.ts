// A new entry written from the collection's generated schema builds with the site's own Astro,
// and the same entry without its required date does not: the template is what the build needs.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot, tempDir } from './support/host';
import { mergeCollectionSchemas } from '../../ui/project/schema-merge';
import { newEntryContent, schemaTemplate } from '../../ui/project/new-entry';
import type { CollectionDefinition } from '../../ui/core/project/entries';
import { collectionDefinition } from '../../ui/core/project/definition-fixture';

const fixture = join(repoRoot, 'tests/fixtures/dev-blog');
const env = { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' };
let dir: Awaited<ReturnType<typeof tempDir>>;
let site: string;

const astro = (...args: string[]) => spawnSync(join(site, 'node_modules/.bin/astro'), args, { cwd: site, env, encoding: 'utf8', timeout: 120_000 });

beforeAll(async () => {
  expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/setup.sh for the dev-blog fixture').toBe(true);
  dir = await tempDir('wexa-new-entry-');
  site = join(dir.path, 'dev-blog');
  mkdirSync(site);
  // The packages are hard-linked; everything else is copied.
  for (const name of readdirSync(fixture)) execFileSync('cp', name === 'node_modules' ? ['-al', join(fixture, name), site] : ['-a', join(fixture, name), site]);
});
afterAll(async () => dir?.remove());

const blog: CollectionDefinition = collectionDefinition({
  id: 'learned-blog',
  name: 'Blog',
  collection: 'blog',
  folder: 'blog',
  linkBasePath: '/blog/',
  dateField: 'pubDate',
  descriptionField: 'description',
  imageField: 'heroImage',
  routed: true,
});

describe('a new entry from the schema', () => {
  it('builds, and fails without its publication date', { timeout: 300_000 }, async () => {
    const synced = astro('sync');
    expect(synced.status, synced.stderr).toBe(0);
    const schema = readFileSync(join(site, '.astro/collections/blog.schema.json'), 'utf8');
    const source = readFileSync(join(site, 'src/content.config.ts'), 'utf8');
    const model = mergeCollectionSchemas([{ name: 'blog', json: schema }], source).get('blog')!;
    const template = schemaTemplate(blog, model, 'YYYY-MM-DD', new Date());
    const { slug, content } = newEntryContent({ ...blog, template }, "It's a test", 'YYYY-MM-DD', false);
    expect(content).toMatch(/^---\ntitle: "It's a test"\n/);
    expect(content).toMatch(/\npubDate: \d{4}-\d{2}-\d{2}\n/);
    const file = join(site, 'src/content/blog', `${slug}.md`);
    writeFileSync(file, content);
    const built = astro('build');
    expect(built.status, built.stdout + built.stderr).toBe(0);

    writeFileSync(file, content.replace(/^pubDate:.*\n/m, ''));
    const broken = astro('build');
    expect(broken.status).not.toBe(0);
    expect(broken.stdout + broken.stderr).toMatch(/pubDate/);
  });
});
