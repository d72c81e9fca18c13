import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { shownTags, TagsPaneState, questionText } from './tags-pane.svelte';
import { shownRightTabs } from '../core/right-panel';

const V = '/home/u/site';
let fake: FakeBridge;
const TAGS = [
  { tag: 'blog', count: 3 },
  { tag: 'news', count: 2 },
  { tag: 'Next', count: 2 },
  { tag: 'astro', count: 5 },
];

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  app.contentRoot = V;
  app.tabs = [];
  app.notesIndex = [];
  fake.answer('list_tags', TAGS).answer('scan_notes', []).answer('read_note', '---\ntags: [b]\n---\n');
});
afterEach(() => {
  vi.useRealTimers();
  app.contentRoot = null;
});

describe('the shown list', () => {
  it.each([
    ['#ne', ['news', 'Next']],
    ['   ', ['astro', 'blog', 'news', 'Next']],
    ['NE', ['news', 'Next']],
    ['zz', []],
  ])('filter %j shows %j, by count then locale order', (filter, want) => {
    expect(shownTags(TAGS, filter).map((t) => t.tag)).toEqual(want);
  });
});

async function loaded(): Promise<TagsPaneState> {
  const pane = new TagsPaneState();
  await pane.load();
  return pane;
}

describe('renaming a tag', () => {
  it('names what the rename could not reach, and it stays until the next action', async () => {
    fake.answer('rename_tag', { changed: [`${V}/a.md`], skipped: [`${V}/locked.md`, `${V}/deep/d/d`] });
    const pane = await loaded();
    pane.tags = [{ tag: 'blog', count: 3 }];
    pane.startEditing('blog');
    pane.editValue = 'news';
    await pane.apply();
    expect(pane.success).toBe('Renamed in 1 file');
    expect(pane.actionError).toBe('Not changed, as Wexa could not reach them: locked.md, deep/d/d.');
    await vi.advanceTimersByTimeAsync(4000);
    expect(pane.actionError).toBe('Not changed, as Wexa could not reach them: locked.md, deep/d/d.');
  });


  it('sends a change of case with leading "#" as a plain rename, without a question', async () => {
    fake.answer('rename_tag', { changed: [`${V}/a.md`, `${V}/b.md`], skipped: [] });
    const pane = await loaded();
    pane.tags = [{ tag: 'Blog', count: 3 }];
    pane.startEditing('Blog');
    pane.editValue = '##blog ';
    await pane.apply();
    expect(pane.confirm).toBeNull();
    expect(fake.callsOf('rename_tag').map((c) => c.args)).toEqual([{ vault: V, from: 'Blog', to: 'blog' }]);
    expect(pane.success).toBe('Renamed in 2 files');
    expect(pane.editing).toBeNull();
    await vi.advanceTimersByTimeAsync(4000);
    expect(pane.success).toBe('');
  });

  it('asks before merging into a listed tag, and sends its shown text', async () => {
    fake.answer('rename_tag', { changed: [`${V}/a.md`], skipped: [] });
    const pane = await loaded();
    pane.startEditing('blog');
    pane.editValue = 'News';
    await pane.apply();
    expect(pane.confirm).toEqual({ kind: 'merge', from: 'blog', to: 'news', count: 3 });
    expect(questionText(pane.confirm!)).toBe('Merge #blog into #news?');
    expect(fake.callsOf('rename_tag')).toEqual([]);
    await pane.confirmed();
    expect(fake.callsOf('rename_tag')[0].args).toEqual({ vault: V, from: 'blog', to: 'news' });
    expect(pane.success).toBe('Merged into #news in 1 file');
  });

  it('asks before removing on an empty name', async () => {
    fake.answer('rename_tag', { changed: [], skipped: [] });
    const pane = await loaded();
    pane.startEditing('blog');
    pane.editValue = ' # ';
    await pane.apply();
    expect(questionText(pane.confirm!)).toBe('Remove #blog from 3 files?');
    await pane.confirmed();
    expect(fake.callsOf('rename_tag')[0].args.to).toBe('');
    expect(pane.success).toBe('Removed #blog from 0 files');
  });

  it('closes the field without a request when the name is unchanged', async () => {
    const pane = await loaded();
    pane.startEditing('news');
    await pane.apply();
    expect(pane.editing).toBeNull();
    expect(fake.callsOf('rename_tag')).toEqual([]);
  });

  it('reports no changed files with the plural and lists the tags again', async () => {
    fake.answer('rename_tag', { changed: [], skipped: [] });
    const pane = await loaded();
    pane.startEditing('news');
    pane.editValue = 'updates';
    await pane.apply();
    await vi.advanceTimersByTimeAsync(0);
    expect(pane.success).toBe('Renamed in 0 files');
    expect(fake.callsOf('list_tags')).toHaveLength(2);
    expect(fake.callsOf('read_note')).toEqual([]);
  });

  it('reads the changed open tabs again from disk', async () => {
    fake.answer('rename_tag', { changed: [`${V}/a.md`], skipped: [] });
    app.tabs = [
      { path: `${V}/a.md`, name: 'a', kind: 'markdown', dirty: false, missing: false, saveFailed: false },
      { path: `${V}/c.md`, name: 'c', kind: 'markdown', dirty: false, missing: false, saveFailed: false },
    ];
    const pane = await loaded();
    pane.startEditing('news');
    pane.editValue = 'updates';
    await pane.apply();
    expect(fake.callsOf('read_note').map((c) => c.args.path)).toEqual([`${V}/a.md`]);
  });

  it('shows a failed rename above the list and drops the question', async () => {
    fake.fail('rename_tag', 'Permission denied (os error 13)');
    const pane = await loaded();
    pane.startEditing('blog');
    pane.editValue = '';
    await pane.apply();
    await pane.confirmed();
    expect(pane.actionError).toBe('Permission denied (os error 13)');
    expect(pane.confirm).toBeNull();
    expect(pane.busy).toBe(false);
    expect(pane.tags).toEqual(TAGS);
  });
});

describe('the tab', () => {
  it('is offered only while tags are shown', () => {
    const ids = (showTags: boolean) => shownRightTabs({ showTags, showSeo: false, translations: false }).map((t) => t.id);
    expect(ids(true)).toContain('tags');
    expect(ids(false)).not.toContain('tags');
  });
});
