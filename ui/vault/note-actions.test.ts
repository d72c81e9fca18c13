import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import { settings, defaultSettings } from '../core/prefs/settings.svelte';
import { setWordGoal, wordGoalOf } from '../core/word-goals.svelte';
import { prefsSetValues } from '../core/prefs/prefs';
import { bulkAddTags, bulkRemoveTags, bulkSetDraft, bulkSetFrontmatter, setDraftState, toggleDraft } from './note-actions';
import { formatDate } from '../core/dates';

const V = '/home/u/site';
let fake: FakeBridge;
let disk: Map<string, string>;

const note = (rel: string, frontmatter: Record<string, unknown> | null): NoteEntry => ({
  path: `${V}/${rel}`,
  relPath: rel,
  name: rel.slice(rel.lastIndexOf('/') + 1),
  frontmatter,
});

function useTypes(over: Parameters<typeof collectionDefinition>[0]) {
  app.contentTypes = [collectionDefinition({ id: 'blog', name: 'Blog', folder: 'blog', ...over })] as never;
}

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  disk = new Map();
  Object.assign(settings, defaultSettings());
  prefsSetValues({ wordGoals: {} });
  app.contentRoot = V;
  app.project = null;
  app.status = '';
  app.tabs = [];
  app.active = null;
  app.notesIndex = [];
  fake
    .answer('update_frontmatter_value', () => null)
    .answer('read_note', (a: Record<string, unknown>) => disk.get(a.path as string) ?? '')
    .answer('write_note', (a: Record<string, unknown>) => void disk.set(a.path as string, a.content as string))
    .answer('scan_notes', () => app.notesIndex)
    .answer('list_vault', []);
});
afterEach(() => {
  vi.useRealTimers();
  app.contentRoot = null;
  app.contentTypes = [];
});

const writes = () => fake.callsOf('update_frontmatter_value').map((c) => [c.args.path, c.args.key, c.args.value]);

describe('the draft state', () => {
  it('publishes _post.md with underscore drafts: the draft field, then the rename, with the tab and goal following', async () => {
    settings.underscoreDrafts = true;
    useTypes({});
    const post = note('blog/_post.md', { title: 'P', draft: true });
    app.notesIndex = [post];
    app.tabs = [{ path: post.path, name: 'P', kind: 'markdown', dirty: false, missing: false, saveFailed: false }];
    app.active = post.path;
    setWordGoal(post.path, 800);
    fake.answer('rename_note', `${V}/blog/post.md`);

    await setDraftState(post.path, false);

    expect(fake.names().filter((n) => n === 'update_frontmatter_value' || n === 'rename_note')).toEqual(['update_frontmatter_value', 'rename_note']);
    expect(writes()).toEqual([[post.path, 'draft', false]]);
    expect(fake.callsOf('rename_note')[0].args).toEqual({ vault: V, path: post.path, newSlug: 'post' });
    expect(app.tabs[0].path).toBe(`${V}/blog/post.md`);
    expect(app.active).toBe(`${V}/blog/post.md`);
    expect(wordGoalOf(`${V}/blog/post.md`)).toBe(800);
    expect(wordGoalOf(post.path)).toBe(0);
  });

  it.each([
    ['draft values', { draftValues: { draft: 'wip', published: 'live', missing: 'published' as const }, draftField: 'status' }, 'status', 'wip', 'live'],
    ['true-draft', { draftLogic: 'true-draft' as const }, 'draft', true, false],
    ['false-draft', { draftLogic: 'false-draft' as const, draftField: 'published' }, 'published', false, true],
  ])('writes the value of %s for each state', async (_name, over, key, draftValue, publishedValue) => {
    useTypes(over);
    const a = note('blog/a.md', {});
    app.notesIndex = [a];
    await setDraftState(a.path, true);
    app.notesIndex = [{ ...a, frontmatter: { [key]: draftValue } }];
    await toggleDraft(a.path);
    expect(writes()).toEqual([
      [a.path, key, draftValue],
      [a.path, key, publishedValue],
    ]);
  });

  it('writes the date on publish once, and not again when it already holds today', async () => {
    settings.syncDateOnPublish = true;
    useTypes({ dateField: 'pubDate' });
    const today = formatDate(new Date(), settings.dateFormat);
    const a = note('blog/a.md', { draft: true, pubDate: '2020-01-01' });
    app.notesIndex = [a];
    disk.set(a.path, '---\ndraft: false\npubDate: 2020-01-01\n---\nBody\n');
    await setDraftState(a.path, false);
    expect(fake.callsOf('write_note')).toHaveLength(1);
    expect(disk.get(a.path)).toContain(`pubDate: ${today}`);
    expect(disk.get(a.path)).toContain('Body');

    app.notesIndex = [{ ...a, frontmatter: { draft: true, pubDate: today } }];
    await setDraftState(a.path, false);
    expect(fake.callsOf('write_note')).toHaveLength(1);
  });

  it('leaves an entry without draft support or already in the state alone', async () => {
    useTypes({ hasDraftStatus: false });
    const a = note('blog/a.md', {});
    app.notesIndex = [a];
    await setDraftState(a.path, true);
    useTypes({});
    await setDraftState(a.path, false);
    expect(writes()).toEqual([]);
  });
});

describe('bulk actions', () => {
  it('drafts what can be drafted and counts the rest as skipped', async () => {
    useTypes({});
    const a = note('blog/a.md', {});
    const b = note('blog/b.md', { draft: true });
    const loose = note('notes/c.md', {});
    app.notesIndex = [a, b, loose];
    await bulkSetDraft([a.path, b.path, loose.path], true);
    expect(writes()).toEqual([[a.path, 'draft', true]]);
    expect(app.status).toBe('Drafted 1 entry (1 skipped)');
  });

  it('says there is nothing to change when every entry already has the tag', async () => {
    useTypes({ tagsField: 'tags' });
    app.notesIndex = [note('blog/a.md', { tags: ['news', 'x'] }), note('blog/b.md', { tags: 'x, news' })];
    await bulkAddTags(app.notesIndex.map((n) => n.path), 'news');
    expect(writes()).toEqual([]);
    expect(app.status).toBe('Nothing to change');
  });

  it('appends and removes tags in the form each entry keeps them, skipping a collection without a tags field', async () => {
    app.contentTypes = [
      collectionDefinition({ id: 'blog', folder: 'blog', tagsField: 'tags' }),
      collectionDefinition({ id: 'docs', folder: 'docs', tagsField: '' }),
    ] as never;
    const a = note('blog/a.md', { tags: ['x'] });
    const b = note('blog/b.md', { tags: 'x' });
    const d = note('docs/d.md', { tags: ['x'] });
    app.notesIndex = [a, b, d];
    await bulkAddTags([a.path, b.path, d.path], ['news', 'x']);
    expect(writes()).toEqual([
      [a.path, 'tags', ['x', 'news']],
      [b.path, 'tags', 'x, news'],
    ]);
    expect(app.status).toBe('Tagged 2 entries (1 skipped)');

    app.notesIndex = [{ ...a, frontmatter: { tags: ['x', 'news'] } }, b, d];
    await bulkRemoveTags([a.path], 'news');
    expect(writes().at(-1)).toEqual([a.path, 'tags', ['x']]);
    expect(app.status).toBe('Untagged 1 entry');
  });

  it('writes a field only into the given entries of the index', async () => {
    useTypes({});
    app.notesIndex = ['a', 'b', 'c', 'd', 'e'].map((n) => note(`blog/${n}.md`, {}));
    await bulkSetFrontmatter([app.notesIndex[1].path, app.notesIndex[3].path], ' author ', 'Ann');
    expect(writes()).toEqual([
      [`${V}/blog/b.md`, 'author', 'Ann'],
      [`${V}/blog/d.md`, 'author', 'Ann'],
    ]);
    expect(app.status).toBe('Updated 2 entries');

    await bulkSetFrontmatter([`${V}/blog/b.md`, `${V}/gone.md`], 'author', 'Bo');
    expect(app.status).toBe('Updated 1 entry (1 skipped)');
    await bulkSetFrontmatter([`${V}/blog/b.md`], '  ', 'x');
    expect(writes()).toHaveLength(3);
  });
});
