import { describe, expect, it } from 'vitest';
import type { VaultEntry } from './client';
import {
  acceptsDrop,
  foldersAbove,
  hiddenPathKey,
  indexNoteOf,
  nextHiddenLists,
  rowChildren,
  rowTooltip,
  rowWindow,
  sameLabelPaths,
  treeRows,
  visibleTree,
  type TreeView,
} from './tree';

const V = '/home/u/site';

function file(rel: string, modifiedMs = 0, createdMs = 0): VaultEntry {
  const name = rel.split('/').pop()!;
  return { name, path: `${V}/${rel}`, isDir: false, kind: 'markdown', modifiedMs, createdMs };
}
function dir(rel: string, children: VaultEntry[] = []): VaultEntry {
  return { name: rel.split('/').pop()!, path: `${V}/${rel}`, isDir: true, modifiedMs: 0, createdMs: 0, children };
}

const view = (over: Partial<TreeView> = {}): TreeView => ({
  roots: { vault: V, projectRoot: null },
  focusFolder: null,
  ignoreFilters: [],
  showHiddenFolders: false,
  hiddenPaths: [],
  shownPaths: [],
  sort: 'name-asc',
  ...over,
});

const names = (entries: VaultEntry[]): string[] =>
  entries.map((e) => (e.children ? `${e.name}/[${names(e.children).join(',')}]` : e.name));
const shown = (tree: VaultEntry[], over: Partial<TreeView> = {}) => names(visibleTree(tree, view(over)).entries);

describe('visible tree', () => {
  it('puts folders first and breaks time ties by name', () => {
    const tree = [file('b.md', 5), file('a.md', 5), file('new.md', 9), dir('old')];
    expect(shown(tree, { sort: 'mtime-desc' })).toEqual(['old/[]', 'new.md', 'a.md', 'b.md']);
    expect(shown(tree, { sort: 'mtime-asc' })).toEqual(['old/[]', 'a.md', 'b.md', 'new.md']);
  });

  it('orders names by the locale, ignoring case and accents', () => {
    const tree = [file('Banana.md'), file('apple.md'), file('Äpfel.md')];
    expect(shown(tree)).toEqual(['Äpfel.md', 'apple.md', 'Banana.md']);
    expect(shown(tree, { sort: 'name-desc' })).toEqual(['Banana.md', 'apple.md', 'Äpfel.md']);
  });

  it('hides dot folders until shown, and keeps an unhidden one with the setting off', () => {
    const tree = [dir('.github', [file('.github/ci.md')]), file('a.md')];
    expect(shown(tree)).toEqual(['a.md']);
    expect(shown(tree, { showHiddenFolders: true })).toEqual(['.github/[ci.md]', 'a.md']);
    const key = hiddenPathKey(`${V}/.github`, true, { vault: V, projectRoot: null })!;
    const lists = nextHiddenLists({ hiddenPaths: [], shownPaths: [] }, key, false, true);
    expect(lists).toEqual({ hiddenPaths: [], shownPaths: ['.github/'] });
    expect(shown(tree, lists)).toEqual(['.github/[ci.md]', 'a.md']);
  });

  it('hides by hand through the exact key, which leaves a differently cased twin shown', () => {
    const tree = [dir('Notes'), dir('notes'), dir('other')];
    const lists = nextHiddenLists({ hiddenPaths: ['Stale/', 'Notes'], shownPaths: ['notes', 'NOTES/'] }, 'notes/', true, false);
    expect(lists).toEqual({ hiddenPaths: ['Notes', 'notes/', 'Stale/'], shownPaths: ['NOTES/'] });
    expect(shown(tree, { hiddenPaths: ['Notes/'], shownPaths: [] })).toEqual(['notes/[]', 'other/[]']);
    expect(shown(tree, { hiddenPaths: ['notes/'], shownPaths: [] })).toEqual(['Notes/[]', 'other/[]']);
  });

  it('drops ignored paths and what lies below them, not their look-alikes', () => {
    const tree = [dir('drafts', [file('drafts/x.md')]), dir('drafts2', [file('drafts2/y.md')]), file('drafts.md')];
    expect(shown(tree, { ignoreFilters: ['drafts'] })).toEqual(['drafts2/[y.md]', 'drafts.md']);
    expect(shown(tree, { ignoreFilters: ['drafts2/y.md'] })).toEqual(['drafts/[x.md]', 'drafts2/[]', 'drafts.md']);
  });

  it('never shows the folders tools own', () => {
    expect(shown([dir('Node_Modules'), dir('DIST'), file('a.md')], { showHiddenFolders: true })).toEqual(['a.md']);
  });

  it('shows a focused folder alone, and the whole tree once it is gone', () => {
    const tree = [dir('blog', [file('blog/post.md')]), file('a.md')];
    expect(visibleTree(tree, view({ focusFolder: `${V}/blog` }))).toEqual({ entries: [tree[0].children![0]], focusGone: false });
    const gone = visibleTree([file('a.md')], view({ focusFolder: `${V}/blog` }));
    expect(gone.focusGone).toBe(true);
    expect(names(gone.entries)).toEqual(['a.md']);
  });
});

describe('index-note folders', () => {
  it('show the index note as the folder; a chevron only with other entries', () => {
    const lone = dir('trip', [file('trip/index.md')]);
    expect(indexNoteOf(lone)?.name).toBe('index.md');
    expect(rowChildren(lone)).toEqual([]);
    const full = dir('guide', [file('guide/INDEX.MDX'), file('guide/step.md')]);
    expect(indexNoteOf(full)?.name).toBe('INDEX.MDX');
    expect(names(rowChildren(full))).toEqual(['step.md']);
    expect(indexNoteOf(dir('plain', [file('plain/index.txt')]))).toBeNull();
  });
});

describe('drop targets', () => {
  it.each([
    ['a note over its own folder', { path: `${V}/blog/a.md`, folder: false, page: true }, `${V}/blog`, false],
    ['a note over another folder', { path: `${V}/blog/a.md`, folder: false, page: true }, `${V}/docs`, true],
    ['a folder over itself', { path: `${V}/blog`, folder: true, page: false }, `${V}/blog`, false],
    ['a folder over its subfolder', { path: `${V}/blog`, folder: true, page: false }, `${V}/blog/2024`, false],
    ['a folder over a look-alike sibling', { path: `${V}/blog`, folder: true, page: false }, `${V}/blog2`, true],
    ['a top-level note over the vault', { path: `${V}/a.md`, folder: false, page: true }, V, false],
  ])('%s', (_name, source, target, accepts) => {
    expect(acceptsDrop(source, target)).toBe(accepts);
  });
});

describe('hidden-path keys and reveal', () => {
  it('key entries by the project folder when they lie in it, else by the vault', () => {
    const roots = { vault: `${V}/src/content`, projectRoot: V };
    expect(hiddenPathKey(`${V}/src/content/Blog`, true, roots)).toBe('src/content/Blog/');
    expect(hiddenPathKey(`${V}/src/content/a.MD`, false, { vault: V, projectRoot: null })).toBe('src/content/a.MD');
    expect(hiddenPathKey(V, true, roots)).toBeNull();
  });

  it('open every folder above a revealed path, and no look-alike', () => {
    const tree = [dir('a', [dir('a/b', [file('a/b/c.md')])]), dir('a2')];
    expect(foldersAbove(tree, `${V}/a/b/c.md`)).toEqual([`${V}/a`, `${V}/a/b`]);
    expect(foldersAbove(tree, `${V}/a`)).toEqual([]);
  });
});

describe('row labels', () => {
  const title: Record<string, string> = { 'pt-br': 'Starlight 🌟 Construa', 'pt-pt': 'Starlight 🌟 Construa', de: 'Starlight 🌟 Erstellen' };
  const labelOf = (e: VaultEntry) => title[e.name] ?? e.name;

  it('marks only siblings whose labels read the same', () => {
    const siblings = [dir('docs/de'), dir('docs/pt-br'), dir('docs/pt-pt'), file('docs/guide.md'), file('docs/Guide.md')];
    const same = sameLabelPaths(siblings, (e) => (e.isDir ? labelOf(e) : 'Guide'));
    expect([...same].sort()).toEqual([`${V}/docs/Guide.md`, `${V}/docs/guide.md`, `${V}/docs/pt-br`, `${V}/docs/pt-pt`].sort());
    expect(sameLabelPaths([dir('docs/de'), dir('docs/pt-br')], labelOf).size).toBe(0);
  });

  it('tooltips hold the whole label and the vault-relative path', () => {
    expect(rowTooltip('Starlight 🌟 Construa sites', `${V}/docs/pt-br`, V)).toBe('Starlight 🌟 Construa sites\ndocs/pt-br');
    expect(rowTooltip('x', '/elsewhere/x.md', V)).toBe('x\n/elsewhere/x.md');
  });
});

describe('drawn rows', () => {
  it('list open folders with their rows below them, index notes folded into their folder', () => {
    const tree = [
      dir('blog', [file('blog/index.md'), dir('blog/2024', [file('blog/2024/x.md')]), file('blog/a.md'), file('blog/A.md')]),
      dir('trip', [file('trip/index.md')]),
      file('top.md'),
    ];
    const closed = new Set([`${V}/blog/2024`]);
    const rows = treeRows(tree, (path) => !closed.has(path), (e) => (e.name === 'A.md' ? 'a.md' : e.name));
    expect(rows.map((r) => [r.entry.name, r.depth, r.open, r.kids, r.index?.name ?? null, r.twin])).toEqual([
      ['blog', 0, true, 3, 'index.md', false],
      ['2024', 1, false, 1, null, false],
      ['a.md', 1, false, 0, null, true],
      ['A.md', 1, false, 0, null, true],
      ['trip', 0, true, 0, 'index.md', false],
      ['top.md', 0, false, 0, null, false],
    ]);
  });

  it.each([
    ['the top, with the margin below', 0, 260, 5000, [0, 20]],
    ['a middle scroll, with the margin on both sides', 2600, 260, 5000, [90, 120]],
    ['a row cut at the top and the bottom', 2613, 260, 5000, [90, 121]],
    ['the end, clipped to the rows there are', 129_740, 260, 5000, [4980, 5000]],
    ['a tree shorter than the view', 0, 260, 4, [0, 4]],
    ['a scroll left past the end by a collapse', 9000, 260, 12, [12, 12]],
    ['a view not measured yet', 0, 0, 5000, [0, 10]],
  ])('draw %s', (_name, scrollTop, viewHeight, count, expected) => {
    expect(rowWindow(scrollTop, viewHeight, count, 26, 10)).toEqual(expected);
  });
});
