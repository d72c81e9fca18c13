import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { prefsLoad, prefsReset } from '../core/prefs/prefs';
import { settings, settingsReset } from '../core/prefs/settings.svelte';
import { schemaStore } from '../project/schemas.svelte';
import { forgetImportAliases } from '../editor/media/paths';
import { altFieldFor, saveFieldImage } from './fieldImage';

const P = '/site';
const V = '/site/src/content';
let fake: FakeBridge;

type Setup = { values?: Record<string, unknown>[]; blog?: Record<string, string>; note?: string; tsconfig?: string; schemaKind?: string };

function setup({ values = [], blog = {}, note = 'blog/post.md', tsconfig, schemaKind }: Setup) {
  app.contentTypes = [{ id: 'blog', name: 'Blog', folder: 'blog', imageField: 'cover', altField: '', imageFolder: '', imagePathStyle: 'auto', indexFileName: 'index', ...blog }];
  const others: NoteEntry[] = values.map((fm, i) => ({ path: `${V}/blog/e${i}.md`, relPath: `blog/e${i}.md`, name: `e${i}.md`, frontmatter: fm }));
  app.notesIndex = [{ path: `${V}/${note}`, relPath: note, name: 'post.md', frontmatter: {} }, ...others];
  app.tabs = [{ path: `${V}/${note}`, name: 'post.md', kind: 'markdown', dirty: false, missing: false, saveFailed: false }];
  app.active = `${V}/${note}`;
  fake.answer('read_file_bytes', () => {
    if (tsconfig === undefined) throw new Error('no such file');
    return Array.from(new TextEncoder().encode(tsconfig));
  });
  schemaStore.set(schemaKind ? new Map([['blog', { collection: 'blog', fields: { cover: { name: 'cover', kind: schemaKind as 'string', required: false } }, order: ['cover'], synced: true }]]) : new Map());
}

const slug = (s: string) => s.toLowerCase().replace(/[^a-z0-9]+/g, '-');

beforeEach(async () => {
  prefsReset();
  fake = installFakeBridge().answer('prefs_get', {}).answer('prefs_set', null);
  await prefsLoad();
  settingsReset();
  settings.askAltText = false;
  forgetImportAliases();
  app.contentRoot = V;
  app.project = { root: P, hasAstro: true, packageManager: 'pnpm' };
  app.status = '';
  fake.answer('import_image', (a: Record<string, unknown>) => `${a.vault}/${a.relDir}/${slug(String(a.nameHint))}.jpg`);
  fake.answer('plugin:image|shrink', null);
  fake.answer('read_note', '');
  fake.answer('path_exists', false);
});
afterEach(() => {
  app.notesIndex = [];
  app.contentTypes = [];
  app.tabs = [];
  app.active = null;
  schemaStore.clear();
});

describe('an image for a front-matter field', () => {
  it.each<[string, Setup, string, string, string]>([
    ['a /images/covers habit', { values: [{ cover: '/images/covers/a.jpg' }, { cover: '/images/covers/b.jpg' }] }, `${P}`, 'public/images/covers', '/images/covers/sunset-beach.jpg'],
    ['a /public/ habit stays from the root', { values: [{ cover: '/public/img/a.jpg' }] }, P, 'public/img', '/public/img/sunset-beach.jpg'],
    ['a Markdown-form habit', { values: [{ cover: '![](./covers/a.jpg)' }, { cover: '![x](./covers/b.jpg)' }] }, P, 'src/content/blog/covers', '![](./covers/sunset-beach.jpg)'],
    [
      'an alias to src/assets',
      { values: [{ cover: '@assets/a.jpg' }], tsconfig: '{ "compilerOptions": { "paths": { "@assets/*": ["src/assets/*"], }, }, }' },
      P,
      'src/assets',
      '@assets/sunset-beach.jpg',
    ],
    ['an alias no tsconfig covers is no habit', { values: [{ cover: '@nowhere/a.jpg' }] }, V, 'blog', './sunset-beach.jpg'],
    ['imageFolder ./img below the entry', { blog: { imageFolder: './img' }, note: 'blog/2024/post.md' }, P, 'src/content/blog/2024/img', './img/sunset-beach.jpg'],
    ['imageFolder written from the project', { blog: { imageFolder: '/src/images/' } }, P, 'src/images', '../../images/sunset-beach.jpg'],
    ['no values and a string schema', { schemaKind: 'string' }, P, 'public/images', '/images/sunset-beach.jpg'],
    ['no values and no schema: the note`s own target', {}, V, 'blog', './sunset-beach.jpg'],
    ['the plain setting over a relative habit', { values: [{ cover: './a.jpg' }], blog: { imagePathStyle: 'plain' } }, P, 'src/content/blog', 'sunset-beach.jpg'],
  ])('%s', async (_name, s, root, relDir, value) => {
    setup(s);
    const got = await saveFieldImage('cover', '/home/me/sunset_beach.jpg');
    expect(fake.callsOf('import_image')[0]?.args).toMatchObject({ vault: root, relDir, nameHint: 'Sunset beach' });
    expect(got).toEqual({ path: value, description: 'Sunset beach' });
    expect(app.status).toBe('Image saved as sunset-beach.jpg');
  });

  it('finds the alt field: none for a dotted key, the collection`s own, or the best-named key', async () => {
    const def = { imageField: 'cover', altField: 'coverAlt' };
    expect(altFieldFor('hero.image', def, ['heroAlt', 'hero.alt'])).toBeNull();
    expect(altFieldFor('cover', def, ['alt'])).toBe('coverAlt');
    expect(altFieldFor('ogImage', def, ['alt', 'ogImageAlt', 'imageAlt'])).toBe('ogImageAlt');
    expect(altFieldFor('image', { imageField: 'cover', altField: '' }, ['alt', 'imageAlt'])).toBe('imageAlt');
    expect(altFieldFor('banner', { imageField: 'cover', altField: '' }, ['alt', 'coverAlt'])).toBeNull();

    setup({ values: [{ ogImage: '/og/a.jpg', ogImageAlt: 'An old one' }] });
    settings.askAltText = true;
    const saving = saveFieldImage('ogImage', '/home/me/sunset_beach.jpg');
    expect(dialogs.prompt?.request.detail).toContain('puts it in ogImageAlt');
    dialogs.prompt?.answer('  A  sunset ');
    expect(await saving).toEqual({ path: '/og/a-sunset.jpg', description: 'A sunset', altKey: 'ogImageAlt', alt: 'A sunset' });
    expect(fake.callsOf('import_image')[0].args).toMatchObject({ relDir: 'public/og' });
  });

  it('names an unnamed clipboard picture after the entry and the field', async () => {
    setup({ note: 'blog/trip/index.md' });
    fake.answer('write_binary_file', (a: Record<string, unknown>) => `${a.vault}/${a.relDir}/${a.name}`);
    await saveFieldImage('hero.image', new File([new Uint8Array([1])], 'image.png', { type: 'image/png' }));
    await saveFieldImage('cover', new File([new Uint8Array([1])], 'image.png', { type: 'image/png' }));
    expect(fake.callsOf('write_binary_file').map((c) => c.args.name)).toEqual(['trip-hero.png', 'trip.png']);
  });

  it('Cancel gives null without a status; a failure says so and gives null', async () => {
    setup({});
    settings.askAltText = true;
    const cancelled = saveFieldImage('cover', '/p/a.jpg');
    dialogs.prompt?.answer(null);
    expect(await cancelled).toBeNull();
    expect([app.status, fake.callsOf('import_image').length]).toEqual(['', 0]);
    settings.askAltText = false;
    fake.fail('import_image', 'image exceeds the 20 MB cap');
    expect(await saveFieldImage('cover', '/p/a.jpg')).toBeNull();
    expect(app.status).toBe('Could not save the image: image exceeds the 20 MB cap');
  });
});
