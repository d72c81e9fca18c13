import { beforeEach, describe, expect, it } from 'vitest';
import { app, type NoteEntry } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { prefsReset } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import type { CollectionDefinition } from '../core/project/entries';
import { projectSettings } from '../project/project-settings.svelte';
import { createTypedNote, newNote, newNoteIn } from './create';

type Args = Record<string, unknown>;
let fake: FakeBridge;

const note = (relPath: string, frontmatter: Record<string, unknown> = {}): NoteEntry => ({
  path: `/v/${relPath}`,
  relPath,
  name: relPath.split('/').pop()!,
  frontmatter,
});

function setUp(def: Partial<CollectionDefinition>, notes: NoteEntry[] = []) {
  app.contentTypes = [collectionDefinition({ id: 'docs', name: 'Docs', folder: 'docs', ...def })] as never;
  app.notesIndex = notes;
}

/// Where each `create_note_at` lands: the folder, the name and the extension the call asks for.
const landing = ({ folder, slug, fileOrganization, indexFileName, extension }: Args) =>
  fileOrganization === 'folder' ? `/v/${folder}/${slug}/${indexFileName}.${extension ?? 'md'}` : `/v/${folder}/${slug}.${extension ?? 'md'}`;

beforeEach(() => {
  prefsReset();
  Object.assign(settings, defaultSettings());
  projectSettings.adopt(null);
  fake = installFakeBridge()
    .answer('create_note_at', landing)
    .answer('update_frontmatter_value', null)
    .answer('list_vault', [])
    .answer('scan_notes', () => app.notesIndex)
    .answer('read_note', '---\ntitle: x\n---\n')
    .answer('prefs_set', null);
  Object.assign(app, { contentRoot: '/v', project: null, tabs: [], active: null, status: '', view: 'editor', newNoteOpen: true });
});

const updates = () => fake.callsOf('update_frontmatter_value').map((c) => [c.args.path, c.args.key, c.args.value]);

describe('the order of the group', () => {
  const group = [note('docs/a.md', { order: 1 }), note('docs/b.md', { order: 2 }), note('docs/c.md', { order: 3 }), note('docs/x/d.md', { order: 2 })];
  it.each([
    ['order 2 raises 2 and 3 in index order', 2, [['/v/docs/b.md', 'order', 3], ['/v/docs/c.md', 'order', 4], ['/v/docs/new.md', 'order', 2]]],
    ['no order appends after the highest', null, [['/v/docs/new.md', 'order', 4]]],
  ])('%s', async (_, order, want) => {
    setUp({ orderField: 'order' }, group);
    expect(await createTypedNote('docs', 'New', { order })).toBe(true);
    expect(updates()).toEqual(want);
    expect(app.newNoteOpen).toBe(false);
    expect(app.tabs.map((t) => [t.path, t.name])).toEqual([['/v/docs/new.md', 'New']]);
  });

  it('an empty group starts at 1, and the category joins the new entry', async () => {
    setUp({ orderField: 'order', categoryField: 'category' }, [note('docs/a.md', { order: 5, category: 'Other' })]);
    await createTypedNote('docs', 'New', { order: null, category: ' Tips ' });
    expect(updates()).toEqual([
      ['/v/docs/new.md', 'order', 1],
      ['/v/docs/new.md', 'category', 'Tips'],
    ]);
  });

  it('an entry made but not ordered opens and says what is missing', async () => {
    setUp({ orderField: 'order' }, group);
    fake.answer('update_frontmatter_value', ({ path }: Args) => {
      if (path === '/v/docs/c.md') throw new Error('c.md is read-only or in use by another program.');
      return null;
    });
    expect(await createTypedNote('docs', 'New', { order: 2 })).toBe(true);
    expect(app.status).toBe('Created new.md, but could not update the order of docs/c.md: c.md is read-only or in use by another program.');
    expect([app.newNoteOpen, app.active]).toEqual([false, '/v/docs/new.md']);
    expect(fake.callsOf('create_note_at')).toHaveLength(1);
  });
});

describe('what create_note_at is asked', () => {
  it.each([
    ['underscore drafts', { draftMissing: 'draft' as const }, { section: '' }, { folder: 'docs', slug: '_hello', collectionFolder: true, nest: false }],
    ['no "_" for folder entries', { draftMissing: 'draft' as const, fileOrganization: 'folder' as const }, {}, { slug: 'hello' }],
    ['a section nests', {}, { section: ' \\guides/setup/ ' }, { folder: 'docs/guides/setup', slug: 'hello', collectionFolder: false, nest: true }],
  ])('%s', async (_, def, options, want) => {
    settings.underscoreDrafts = true;
    setUp(def);
    await createTypedNote('docs', 'Hello', options);
    expect(fake.callsOf('create_note_at')[0].args).toMatchObject(want);
  });

  it('a page file gets its layout relative to its own folder', async () => {
    setUp({ pageFiles: true, newPageLayout: 'src/layouts/Page.astro', folder: 'about' } as never);
    app.project = { root: '/site', hasAstro: true, packageManager: 'npm' } as never;
    app.contentRoot = '/site/src/pages';
    await createTypedNote('docs', 'Team', { section: 'people' });
    const content = String(fake.callsOf('create_note_at')[0].args.content);
    // src/pages/about/people → src/layouts
    expect(content).toContain('\nlayout: ../../../layouts/Page.astro\n');
  });

  it.each(['a/../b', '..', './x'])('the section %j is refused before anything is sent', async (section) => {
    setUp({});
    expect(await createTypedNote('docs', 'Hello', { section })).toBe(false);
    expect(app.status).toBe('Invalid section folder');
    expect(fake.calls).toEqual([]);
  });

  it('a refused create keeps the dialog open and says why', async () => {
    setUp({});
    fake.fail('create_note_at', 'Could not write \\\\?\\/v/docs/hello.md: the disk is full.');
    expect(await createTypedNote('docs', 'Hello')).toBe(false);
    expect(app.status).toBe('Could not create "Hello": Could not write /v/docs/hello.md: the disk is full.');
    expect(app.newNoteOpen).toBe(true);
  });

  it('a second create while one runs returns at once', async () => {
    setUp({});
    let release!: (v: unknown) => void;
    fake.answer('create_note_at', () => new Promise((r) => (release = r)));
    const first = createTypedNote('docs', 'One');
    expect(await createTypedNote('docs', 'Two')).toBe(false);
    release('/v/docs/one.md');
    expect(await first).toBe(true);
    expect(fake.callsOf('create_note_at').map((c) => c.args.slug)).toEqual(['one']);
  });
});

describe('a vault without collections', () => {
  it('creates an untitled note and opens it', async () => {
    app.contentTypes = [];
    app.newNoteOpen = false;
    fake.answer('create_note', ({ name }: Args) => `/v/${name}.md`);
    await newNote();
    expect(fake.callsOf('create_note')[0].args).toEqual({ vault: '/v', name: 'untitled' });
    expect([app.newNoteOpen, app.active]).toEqual([false, '/v/untitled.md']);
  });
});

describe('opening the dialog', () => {
  it.each([
    ['/v/docs/guides/setup', 'docs', 'guides/setup'],
    ['/v/docs', 'docs', ''],
    // docs2 only shares the prefix: no collection holds it.
    ['/v/docs2/x', null, null],
  ])('"New entry here" on %s', async (folder, typeId, section) => {
    setUp({});
    Object.assign(app, { newNoteOpen: false, newNoteTypeId: null, newNoteSection: null });
    await newNoteIn(folder);
    expect([app.newNoteOpen, app.newNoteTypeId, app.newNoteSection]).toEqual([true, typeId, section]);
  });

  it('"New entry" takes the active note\'s collection', async () => {
    setUp({});
    Object.assign(app, { newNoteOpen: false, newNoteTypeId: null, newNoteSection: null, active: '/v/docs/a.md' });
    await newNote();
    expect([app.newNoteOpen, app.newNoteTypeId]).toEqual([true, 'docs']);
  });
});
