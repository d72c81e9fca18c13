// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import type { VaultEntry } from '../core/client';
import type { NoteEntry } from '../core/state.svelte';
import { QUICK_OPEN_ROWS, contentItems, rankItems, siteItems, type QuickItem } from './quick-open';
import { recentFileList, recordRecentFile } from './recent-files';

const V = '/v';
const note = (relPath: string, title?: string): NoteEntry => ({
  path: `${V}/${relPath}`,
  relPath,
  name: relPath.split('/').pop()!,
  frontmatter: title ? { title } : {},
});
const titleOf = (n: NoteEntry) => (n.frontmatter?.title as string | undefined) ?? n.name.replace(/\.md$/, '');
const item = (label: string, detail: string): QuickItem => ({ label, detail, path: `${V}/${detail}`, note: true });

beforeEach(() => localStorage.clear());

describe('quick open ranking', () => {
  it('lists the recent notes first, then the index in order, 40 rows in all', () => {
    const notes = Array.from({ length: 60 }, (_, i) => note(`n${i}.md`));
    const items = contentItems(notes, titleOf);
    const recent = Array.from({ length: 20 }, (_, i) => `n${59 - i}.md`).concat('gone.md');
    const rows = rankItems(items, '', recent);
    expect(rows).toHaveLength(QUICK_OPEN_ROWS);
    expect(rows.slice(0, 20).map((r) => r.detail)).toEqual(recent.slice(0, 20));
    expect(rows.slice(20).map((r) => r.detail)).toEqual(Array.from({ length: 20 }, (_, i) => `n${i}.md`));
  });

  it('scores the label, the path less one, or the better of both; ties go to the shorter path, then item order', () => {
    const items = [
      item('Other', 'plan.md'), // the path only: 10.93 less one
      item('Plan for the long weekend ahead', 'x.md'), // the label only: 10.69
      item('a plan', 'plan.md'), // both: the label's 10.74 beats the path's 9.93
      item('Zed', 'plan.md'), // as Other, after it
      item('Unrelated', 'zzz.md'),
    ];
    expect(rankItems(items, 'plan').map((r) => r.label)).toEqual(['a plan', 'Plan for the long weekend ahead', 'Other', 'Zed']);
    expect(rankItems(items, 'qqq')).toEqual([]);
    // Equal labels: the shorter path, the page rather than its translation.
    const pages = [item('Themes', 'de/guides/themes.md'), item('Themes', 'guides/themes.md')];
    expect(rankItems(pages, 'themes').map((r) => r.detail)).toEqual(['guides/themes.md', 'de/guides/themes.md']);
  });

  it('flattens a site listing to its files, by path inside the project', () => {
    const tree: VaultEntry[] = [
      { name: 'src', path: '/site/src', isDir: true, modifiedMs: 0, createdMs: 0, children: [
        { name: 'index.astro', path: '/site/src/index.astro', isDir: false, kind: 'text', modifiedMs: 0, createdMs: 0 },
      ] },
      { name: 'README.md', path: '/site/README.md', isDir: false, kind: 'markdown', modifiedMs: 0, createdMs: 0 },
    ];
    expect(siteItems(tree, '/site')).toEqual([
      { label: 'index.astro', detail: 'src/index.astro', path: '/site/src/index.astro', note: false },
      { label: 'README.md', detail: 'README.md', path: '/site/README.md', note: true },
    ]);
  });
});

describe('recent files', () => {
  it('keeps 20: the 21st distinct note drops the oldest', () => {
    for (let i = 1; i <= 21; i++) recordRecentFile(V, `n${i}.md`);
    const list = recentFileList(V);
    expect([list.length, list[0], list[19]]).toEqual([20, 'n21.md', 'n2.md']);
    recordRecentFile(V, 'n10.md');
    expect(recentFileList(V).slice(0, 2)).toEqual(['n10.md', 'n21.md']);
    expect(recentFileList(V)).toHaveLength(20);
  });

  it('keeps Notes/A.md and notes/a.md apart, per vault', () => {
    recordRecentFile(V, 'notes/a.md');
    recordRecentFile(V, 'Notes/A.md');
    recordRecentFile('/other', 'b.md');
    recordRecentFile(V, 'image.png');
    expect(recentFileList(V)).toEqual(['Notes/A.md', 'notes/a.md']);
    expect(localStorage.getItem('wexa.recentFiles:/other')).toBe('["b.md"]');
  });

  it('reads anything but a list of texts as none', () => {
    localStorage.setItem('wexa.recentFiles:/v', '{"a":1}');
    expect(recentFileList(V)).toEqual([]);
    localStorage.setItem('wexa.recentFiles:/v', '["a.md", 3]');
    expect(recentFileList(V)).toEqual([]);
  });
});
