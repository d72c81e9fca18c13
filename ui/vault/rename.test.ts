// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { app, type NoteEntry } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { prefsReset } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import type { CollectionDefinition } from '../core/project/entries';
import { resetEntries } from './entries';
import { folderChoices, pickDestination } from './folder-choices';
import { duplicateNote, moveFolderTo, moveNoteTo, promptMoveNote } from './move';
import { setSiteLocales } from '../project/translations';
import { currentSlug, moveRefusal, promptRenameNote, renameFolder, renameNoteBySlug, slugRenameRefusal } from './rename';

type Args = Record<string, unknown>;
let fake: FakeBridge;
const host = document.createElement('div');

beforeAll(() => {
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

// The notes on "disk": renames move them, front-matter patches change them, scans list them.
let disk: Map<string, Record<string, unknown>>;
const indexOf = (): NoteEntry[] =>
  [...disk].map(([path, frontmatter]) => ({ path, relPath: path.slice(3), name: path.split('/').pop()!, frontmatter: { ...frontmatter } }));

function setUp(notes: Record<string, Record<string, unknown>>, defs: Partial<CollectionDefinition>[]) {
  disk = new Map(Object.entries(notes).map(([rel, fm]) => [`/v/${rel}`, fm]));
  app.notesIndex = indexOf();
  app.contentTypes = defs.map((d) => collectionDefinition(d)) as never;
}

beforeEach(() => {
  prefsReset();
  Object.assign(settings, defaultSettings());
  editor.resetEditor();
  resetEntries();
  fake = installFakeBridge()
    .answer('prefs_set', null)
    .answer('list_vault', [])
    .answer('scan_notes', () => indexOf())
    .answer('read_note', '---\n---\n')
    .answer('path_exists', false)
    .answer('rewrite_links', { changed: [], skipped: [] })
    .answer('rename_note', ({ path, newSlug }: Args) => {
      const to = String(path).replace(/[^/]+\.md$/, `${newSlug}.md`);
      disk.set(to, disk.get(String(path))!);
      disk.delete(String(path));
      return to;
    })
    .answer('update_frontmatter_value', ({ path, key, value }: Args) => {
      disk.get(String(path))![String(key)] = value;
      return null;
    });
  Object.assign(app, { contentRoot: '/v', project: null, tabs: [], active: null, status: '', redirectsSetting: null, navBack: [], navFwd: [] });
});

// Reads and settings writes aside (a redirect's index reload may still be on its way).
const sent = () => fake.calls.filter((c) => !['prefs_set', 'scan_notes'].includes(c.cmd));

/// Answers the next question; keeps its text.
function answerConfirm(yes: boolean): Promise<string> {
  return new Promise((resolve) => {
    const wait = () => {
      const p = dialogs.confirm;
      if (!p) return void setTimeout(wait, 0);
      resolve(p.request.message);
      p.answer(yes);
    };
    wait();
  });
}

describe('pages named by their folder stay with it', () => {
  const notes = { 'blog/index.md': {}, 'blog/trip/index.md': {}, 'blog/trip/a.md': {}, 'blog/trip/b.md': {}, 'blog/solo/index.md': {} };
  const defs = [{ id: 'blog', name: 'Blog', folder: 'blog' }];
  it.each([
    ['/v/blog/index.md', slugRenameRefusal, "This is the collection's own index page, named by the collection's folder. Add a slug field to change its URL."],
    ['/v/blog/index.md', (p: string) => moveRefusal(p, 'moved'), "This is the collection's own index page, named by the collection's folder, so it cannot be moved on its own."],
    ['/v/blog/index.md', (p: string) => moveRefusal(p, 'copied'), "This is the collection's own index page, named by the collection's folder, so it cannot be copied on its own."],
    [
      '/v/blog/trip/index.md',
      slugRenameRefusal,
      'This page is named by its folder, which holds 2 other pages that would move with it. Rename the folder from the file tree if that is what you want.',
    ],
    ['/v/blog/trip/index.md', (p: string) => moveRefusal(p, 'moved'), 'This page is named by its folder, which holds 2 other pages that would be moved with it.'],
    ['/v/blog/solo/index.md', slugRenameRefusal, null],
    ['/v/blog/trip/a.md', slugRenameRefusal, null],
  ])('%s %#', (path, check, text) => {
    setUp(notes, defs);
    expect(check(path)).toBe(text);
  });

  it('a refused rename, move or copy sends nothing', async () => {
    setUp(notes, defs);
    await renameNoteBySlug('/v/blog/index.md', 'x');
    await moveNoteTo('/v/blog/trip/index.md', '/v/notes');
    await duplicateNote('/v/blog/index.md');
    expect(sent()).toEqual([]);
    expect(app.status).toBe("This is the collection's own index page, named by the collection's folder, so it cannot be copied on its own.");
  });

  it.each([
    ['/v/blog/solo/index.md', 'solo'],
    ['/v/blog/trip/a.md', 'a'],
    ['/v/blog/post.mdx', 'post'],
  ])('the current slug of %s is %s', (path, slug) => {
    setUp(notes, defs);
    expect(currentSlug(path)).toBe(slug);
  });
});

describe('renaming by slug', () => {
  it('keeps both old addresses as redirects, never the current one', async () => {
    settings.redirectField = 'redirectFrom';
    setUp({ 'blog/first.md': { redirectFrom: [] } }, [{ id: 'blog', folder: 'blog', routed: true }]);
    await renameNoteBySlug('/v/blog/first.md', 'second');
    expect(app.status).toBe('Redirect saved: first');
    await renameNoteBySlug('/v/blog/second.md', 'third');
    await renameNoteBySlug('/v/blog/third.md', 'first');
    expect(disk.get('/v/blog/first.md')!.redirectFrom).toEqual(['second', 'third']);
  });

  it.each([
    [[], 'Renamed. This site keeps no redirects, so the old address will stop working.'],
    [['/v/a.md', '/v/b.md', '/v/c.md'], 'Updated links in 3 files. This site keeps no redirects, so the old address will stop working.'],
    [
      ['/v/a.md'],
      'Updated links in 1 file. Links in other notes still name the old address: Wexa could not reach locked.md, deep/d.',
      ['/v/locked.md', '/v/deep/d'],
    ],
  ])('a routed site without redirects, %j rewritten', async (changed, status, skipped: string[] = []) => {
    settings.redirectField = 'redirectFrom';
    app.redirectsSetting = false;
    setUp({ 'blog/first.md': { redirectFrom: ['x'] } }, [{ id: 'blog', folder: 'blog', routed: true }]);
    fake.answer('rewrite_links', { changed, skipped });
    // Every sentence said becomes a notice: the rename says one.
    const said: string[] = [];
    const line = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(app), 'status')!;
    Object.defineProperty(app, 'status', {
      configurable: true,
      get: () => line.get!.call(app),
      set: (v: string) => (v !== '' && said.push(v), line.set!.call(app, v)),
    });
    try {
      await renameNoteBySlug('/v/blog/first.md', 'second');
    } finally {
      delete (app as { status?: string }).status;
    }
    expect(said).toEqual([status]);
    // The collection gives the page its address, which links by address follow.
    expect(fake.callsOf('rewrite_links')[0].args).toEqual({
      vault: '/v',
      oldRel: 'blog/first.md',
      newRel: 'blog/second.md',
      oldAddresses: ['/first/'],
      newAddresses: ['/second/'],
    });
    expect(app.status).toBe(status);
    expect(fake.callsOf('update_frontmatter_value')).toEqual([]);
  });

  it.each([
    ['a docs page', 'docs/guides/pages.md', { oldAddresses: ['/guides/pages/'], newAddresses: ['/guides/custom-pages/'] }],
    ['a page whose slug fixes its address', 'docs/guides/fixed.md', { oldAddresses: ['/guides/kept/'], newAddresses: ['/guides/kept/'] }],
    ['a note of no page', 'notes/pages.md', {}],
  ])('%s: the rewrite is given its old and new site address', async (_, rel, addresses) => {
    setUp({ 'docs/guides/pages.md': {}, 'docs/guides/fixed.md': { slug: 'guides/kept' }, 'notes/pages.md': {} }, [
      { id: 'docs', folder: 'docs', routed: true, linkBasePath: '/', starlightDocs: true },
      { id: 'notes', folder: 'notes', routed: false },
    ]);
    const newRel = rel.replace(/[^/]+\.md$/, 'custom-pages.md');
    await renameNoteBySlug(`/v/${rel}`, 'custom-pages');
    expect(fake.callsOf('rewrite_links')[0].args).toEqual({ vault: '/v', oldRel: rel, newRel, ...addresses });
  });

  it('the question names the translations that keep the old name', async () => {
    setUp({ 'docs/en/a.md': {}, 'docs/de/a.md': {}, 'docs/fr/a.md': {}, 'docs/en/b.md': {} }, [
      { id: 'docs', folder: 'docs', routed: true, linkBasePath: '/' },
    ]);
    const asked: (string | null)[] = [];
    const answer = () => {
      if (!dialogs.prompt) return void setTimeout(answer, 0);
      asked.push(dialogs.prompt.request.detail);
      dialogs.prompt.answer(null);
    };
    answer();
    await promptRenameNote('/v/docs/en/a.md');
    answer();
    await promptRenameNote('/v/docs/en/b.md');
    expect(asked).toEqual(['Its translations docs/de/a.md and docs/fr/a.md keep the old name.', null]);
  });

  it('a link rewrite that stopped half-way is said', async () => {
    setUp({ 'blog/first.md': {} }, [{ id: 'blog', folder: 'blog', routed: false }]);
    fake.fail('rewrite_links', 'There is no space left on the disk.');
    await renameNoteBySlug('/v/blog/first.md', 'second');
    expect(app.status).toBe(
      'Renamed. Links in other notes still name the old address: There is no space left on the disk.',
    );
  });

  it('README.md and readme.md: renaming one leaves the other', async () => {
    setUp({ 'README.md': {}, 'readme.md': {} }, []);
    app.tabs = [
      { path: '/v/README.md', name: 'README', kind: 'markdown', dirty: false, missing: false, saveFailed: false },
      { path: '/v/readme.md', name: 'readme', kind: 'markdown', dirty: false, missing: false, saveFailed: false },
    ];
    await renameNoteBySlug('/v/readme.md', 'notes');
    expect(app.tabs.map((t) => t.path)).toEqual(['/v/README.md', '/v/notes.md']);
    expect([...disk.keys()].sort()).toEqual(['/v/README.md', '/v/notes.md']);
  });
});

describe('folders a collection loads from', () => {
  it.each([
    [[{ id: 'blog', name: 'Blog', collection: 'blog', folder: 'content/blog' }], 'Blog loads its pages from this folder'],
    [
      [
        { id: 'blog', name: 'Blog', collection: 'blog', folder: 'content/blog' },
        { id: 'docs', name: 'Docs', collection: 'docs', folder: 'Content/docs' },
      ],
      'Blog, Docs load their pages from this folder',
    ],
  ])('asks first; declined, nothing is sent', async (defs, start) => {
    setUp({}, defs);
    const asked = answerConfirm(false);
    await renameFolder('/v/content');
    expect(await asked).toBe(
      `${start}, which content.config.ts names. Renamed, those pages drop off your site until the config names the new folder. Rename it anyway?`,
    );
    const moving = answerConfirm(false);
    await moveFolderTo('/v/content', '/v/old');
    expect(await moving).toMatch(/\. Moved, those pages drop off your site until the config names the new folder\. Move it anyway\?$/);
    expect(sent()).toEqual([]);
  });
});

describe('links to the notes of a renamed or moved folder', () => {
  const notes = { 'trips/rome.md': {}, 'trips/sub/oslo.md': {}, 'tripsx/far.md': {}, 'top.md': {} };
  const answerPrompt = (text: string) => {
    const wait = () => (dialogs.prompt ? dialogs.prompt.answer(text) : setTimeout(wait, 0));
    wait();
  };

  it.each([
    ['renamed', () => (answerPrompt('journeys'), renameFolder('/v/trips')), '/v/journeys', 'journeys', 'Renamed to journeys'],
    ['moved', () => moveFolderTo('/v/trips', '/v/archive'), '/v/archive/trips', 'archive/trips', 'Moved to archive'],
  ])('%s: one rewrite for all its notes, and each moved note re-based', async (_, run, now, newRel, message) => {
    setUp(notes, []);
    fake
      .answer('rename_folder', now)
      .answer('move_folder', now)
      .answer('rewrite_links', { changed: ['/v/top.md', '/v/tripsx/far.md'], skipped: [] });
    await run();
    expect(fake.callsOf('rewrite_links').map((c) => c.args)).toEqual([
      { vault: '/v', oldRel: 'trips', newRel, notes: ['trips/rome.md', 'trips/sub/oslo.md'] },
    ]);
    // Only a move changes the folder the notes' own relative links start from.
    const rebased = fake.callsOf('read_note').map((c) => c.args.path);
    expect(rebased).toEqual(newRel === 'journeys' ? [] : [`${now}/rome.md`, `${now}/sub/oslo.md`]);
    expect(app.status).toBe(`${message}. Updated links in 2 files`);
  });

  it('a rewrite that stopped half-way is said; a folder without notes sends none', async () => {
    setUp(notes, []);
    fake
      .answer('rename_folder', '/v/journeys')
      .fail('rewrite_links', 'Wexa updated links in 1 note, then stopped at /v/top.md: top.md is read-only or in use by another program. Already updated: /v/a.md.');
    answerPrompt('journeys');
    await renameFolder('/v/trips');
    expect(app.status).toBe(
      'Renamed to journeys. Links in other notes still name the old address: Wexa updated links in 1 note, then stopped at /v/top.md: top.md is read-only or in use by another program. Already updated: /v/a.md.',
    );
    fake.answer('rename_folder', '/v/empty2');
    answerPrompt('empty2');
    await renameFolder('/v/empty');
    expect(fake.callsOf('rewrite_links')).toHaveLength(1);
    expect(app.status).toBe('Renamed to empty2');
  });
});

describe('destinations', () => {
  const dir = (path: string, children: unknown[] = []) => ({ name: path.split('/').pop()!, path, isDir: true, modifiedMs: 0, createdMs: 0, children });
  const tree = [dir('/v/blog', [dir('/v/blog/2024'), dir('/v/blog/.drafts')]), dir('/v/.git'), dir('/v/notes', [dir('/v/notes/a')])];
  it.each([
    [null, ['/', 'blog', 'blog/2024', 'notes', 'notes/a']],
    ['/v/blog', ['/', 'notes', 'notes/a']],
  ])('leaving out %s', (without, want) => expect(folderChoices(tree as never, '/v', without)).toEqual(want));

  it("the move's question names the translations that stay where they are", async () => {
    app.tree = [];
    setUp(
      { 'docs/guides/pages.md': {}, 'docs/de/guides/pages.md': {}, 'docs/fr/guides/pages.md': {}, 'docs/guides/first.md': {} },
      [{ id: 'docs', name: 'Docs', folder: 'docs', starlightDocs: true }],
    );
    setSiteLocales({ locales: [{ folder: '', label: 'English' }, { folder: 'de', label: 'Deutsch' }, { folder: 'fr', label: 'Français' }], defaultFolder: '' });
    const asked = async (path: string) => {
      const seen = new Promise<string | null>((resolve) => {
        const wait = () => (dialogs.folder ? (resolve(dialogs.folder.request.detail), dialogs.folder.answer(null)) : setTimeout(wait, 0));
        wait();
      });
      await promptMoveNote(path);
      return seen;
    };
    try {
      expect(await asked('/v/docs/guides/pages.md')).toBe('Its translations docs/de/guides/pages.md and docs/fr/guides/pages.md stay where they are.');
      expect(await asked('/v/docs/de/guides/pages.md')).toBe('Its translations docs/guides/pages.md and docs/fr/guides/pages.md stay where they are.');
      expect(await asked('/v/docs/guides/first.md')).toBeNull();
    } finally {
      setSiteLocales(null);
    }
  });

  it('a typed new folder is made level by level', async () => {
    app.tree = [];
    fake.answer('path_exists', ({ path }: Args) => path === '/v/new').answer('create_folder', ({ relDir, name }: Args) => `/v/${relDir}/${name}`);
    const wait = () => (dialogs.folder ? dialogs.folder.answer({ folder: 'new/sub/deeper', create: true }) : setTimeout(wait, 0));
    wait();
    expect(await pickDestination()).toBe('/v/new/sub/deeper');
    expect(fake.calls.filter((c) => c.cmd === 'path_exists' || c.cmd === 'create_folder').map((c) => [c.cmd, c.args])).toEqual([
      ['path_exists', { path: '/v/new' }],
      ['path_exists', { path: '/v/new/sub' }],
      ['create_folder', { vault: '/v', relDir: 'new', name: 'sub' }],
      ['path_exists', { path: '/v/new/sub/deeper' }],
      ['create_folder', { vault: '/v', relDir: 'new/sub', name: 'deeper' }],
    ]);
  });
});
