import { afterEach, describe, expect, it, vi } from 'vitest';
import { appHooks } from './hooks';
import { AppState, clearStatusAfter, contentRelative, findNote, findTab, noteTitle, type NoteEntry, type Tab } from './state.svelte';

const tab = (path: string): Tab => ({ path, name: path, kind: 'markdown', dirty: false, missing: false, saveFailed: false });
const note = (path: string, frontmatter: Record<string, unknown> | null = null): NoteEntry => ({
  path,
  relPath: path.replace('/v/', ''),
  name: path.split('/').pop()!,
  frontmatter,
});

describe('paths in the app state compare as given', () => {
  it('keeps README.md and readme.md apart as tabs and as notes', () => {
    const s = new AppState();
    s.tabs = [tab('/v/README.md'), tab('/v/readme.md')];
    s.notesIndex = [note('/v/README.md', { title: 'Upper' }), note('/v/readme.md', { title: 'Lower' })];
    expect(findTab('/v/readme.md', s)).toBe(s.tabs[1]);
    expect(findTab('/v/README.md', s)).toBe(s.tabs[0]);
    expect(findTab('/v/Readme.md', s)).toBeUndefined();
    expect(noteTitle('/v/readme.md', undefined, s)).toBe('Lower');
    expect(findNote('/v/README.MD', s)).toBeUndefined();
  });

  it('finds the first note of a path written either way, in the index as it is now', () => {
    const s = new AppState();
    s.notesIndex = [note('/v/a.md/', { title: 'First' }), note('/v/a.md', { title: 'Second' })];
    expect(findNote('/v/a.md', s)).toBe(s.notesIndex[0]);
    expect(findNote('/v/a.md//', s)).toBe(s.notesIndex[0]);
    s.notesIndex = [note('/v/b.md')];
    expect(findNote('/v/a.md', s)).toBeUndefined();
    expect(findNote('/v/b.md', s)).toBe(s.notesIndex[0]);
  });

  it('finds a tab by its exact path first, then by key', () => {
    const s = new AppState();
    s.tabs = [tab('/v/a/'), tab('/v/a')];
    expect(findTab('/v/a', s)).toBe(s.tabs[1]);
    s.tabs = [tab('/v/a/')];
    expect(findTab('/v/a', s)).toBe(s.tabs[0]);
  });

  it.each([
    ['/v/notes/blog/a.md', 'blog/a.md'],
    ['/v/notes2/x.md', '/v/notes2/x.md'],
    ['/w/a\\b.md', '/w/a\\b.md'],
    ['/v/NOTES/a.md', '/v/NOTES/a.md'],
  ])('contentRelative(%s) = %s', (path, want) => {
    const s = new AppState();
    s.contentRoot = '/v/notes';
    expect(contentRelative(path, s)).toBe(want);
  });
});

describe('note titles', () => {
  afterEach(() => delete appHooks.typeTitle);

  it.each([
    ['not indexed, extension in capitals', '/v/Hello.MD', undefined, null, 'Hello'],
    ['blank front-matter title', '/v/post.mdx', undefined, { title: '   ' }, 'post'],
    ['front-matter title as written', '/v/post.md', undefined, { title: ' My Post ' }, ' My Post '],
    ['given name', '/v/x/index.md', 'Guide.markdown', null, 'Guide'],
  ])('%s', (_name, path, given, fm, want) => {
    const s = new AppState();
    if (fm) s.notesIndex = [note(path, fm)];
    expect(noteTitle(path, given, s)).toBe(want);
  });

  it('lets a known content type decide', () => {
    const s = new AppState();
    s.notesIndex = [note('/v/a.md', { title: 'From front matter' })];
    appHooks.typeTitle = (n) => (n.path === '/v/a.md' ? 'From type' : null);
    expect(noteTitle('/v/a.md', undefined, s)).toBe('From type');
  });
});

describe('clearStatusAfter', () => {
  afterEach(() => vi.useRealTimers());

  it('clears only its own text', () => {
    vi.useFakeTimers();
    const s = new AppState();
    s.status = 'Saved';
    clearStatusAfter(4000, s);
    vi.advanceTimersByTime(1000);
    s.status = 'Copied /blog/post';
    vi.advanceTimersByTime(3000);
    expect(s.status).toBe('Copied /blog/post');
    clearStatusAfter(2000, s);
    vi.advanceTimersByTime(2000);
    expect(s.status).toBe('');
  });
});
