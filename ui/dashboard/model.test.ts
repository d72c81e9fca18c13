import { describe, expect, it } from 'vitest';
import { collectionDefinition } from '../core/project/definition-fixture';
import {
  bulkValue,
  chooseSort,
  chooseView,
  dashPrefsKey,
  duplicateIdIssues,
  entryRows,
  listGroups,
  missingReferenceIssue,
  readDashPrefs,
  sectionTree,
  sortRows,
  sortSections,
  visibleRows,
  withSidebarPlaces,
  yamlIssue,
  type Filters,
} from './model';

const docs = collectionDefinition({ id: 'docs', folder: 'docs', titleField: 'title', dateField: 'date' });
const note = (relPath: string, frontmatter: Record<string, unknown> | null = null, modifiedMs = 0) => ({
  path: `/v/${relPath}`,
  relPath,
  frontmatter,
  modifiedMs,
});
const none: Filters = { search: '', tags: [], draft: 'all', problemsOnly: false };

describe('dashboard preferences', () => {
  it.each([
    ['a stored sidebar sort of a collection without a sidebar', JSON.stringify({ sort: 'sidebar', view: 'list' }), false, { sort: 'newest', view: 'list' }],
    ['a stored sidebar sort of a documentation collection', JSON.stringify({ sort: 'sidebar' }), true, { sort: 'sidebar', view: 'list' }],
    ['an order sort stored with cards', JSON.stringify({ sort: 'order', view: 'cards' }), false, { sort: 'newest', view: 'cards' }],
    ['an unreadable value', '{broken', false, { sort: 'newest', view: 'cards' }],
    ['nothing, for documentation', null, true, { sort: 'sidebar', view: 'list' }],
    ['an unknown view', JSON.stringify({ sort: 'title', view: 'grid' }), false, { sort: 'title', view: 'cards' }],
  ])('%s opens as %o', (_name, stored, docsWithSidebar, prefs) => {
    expect(readDashPrefs(stored, docsWithSidebar)).toEqual(prefs);
  });

  it('switches to the list for "Order" and back to "newest" in the cards', () => {
    const list = chooseSort({ sort: 'newest', view: 'cards' }, 'order');
    expect(list).toEqual({ sort: 'order', view: 'list' });
    expect(chooseView(list, 'cards')).toEqual({ sort: 'newest', view: 'cards' });
    expect(dashPrefsKey('/Sites/Blog/src/content', 'blog')).toBe('wexa.dashPrefs./Sites/Blog/src/content.blog');
  });
});

describe('sections and filters', () => {
  const notes = [
    note('docs/top.md', { title: 'Top cats' }),
    note('docs/guides/index.md', { title: 'Guides' }),
    note('docs/guides/cats.md', { title: 'Cats guide' }),
    note('docs/guides/deep/more-cats.md', { title: 'Deep cats' }),
    note('docs/my-folder/page.md', { title: 'Dogs' }),
  ];
  const rows = entryRows(notes, docs, [docs]);

  it('places folder pages in their parent and names sections after them', () => {
    const tree = sectionTree(rows);
    expect([...tree.values()].map((s) => [s.path, s.name, s.count, s.ownPage?.title ?? null]).sort()).toEqual([
      ['guides', 'Guides', 3, 'Guides'],
      ['guides/deep', 'Deep', 1, null],
      ['my-folder', 'My folder', 1, null],
    ]);
  });

  it('shows matches at every depth of the section while searching, else its direct entries', () => {
    const titles = (section: string, f: Filters) => visibleRows(rows, section, f).map((r) => r.title);
    expect(titles('', { ...none, search: 'cats' })).toEqual(['Top cats', 'Cats guide', 'Deep cats']);
    expect(titles('guides', { ...none, search: 'cats' })).toEqual(['Cats guide', 'Deep cats']);
    expect(titles('guides', none)).toEqual(['Cats guide']);
    expect(titles('', none)).toEqual(['Top cats', 'Guides']);
    expect(sortRows(visibleRows(rows, 'guides', { ...none, search: 'g' }), 'title', 'guides').map((r) => r.title)).toEqual(['Guides', 'Cats guide']);
  });
});

describe('sorting', () => {
  it('orders by sidebar place, order number, then title, and pins the section page', () => {
    const def = collectionDefinition({ id: 'docs', folder: 'docs', orderField: 'order' });
    const rows = entryRows(
      [note('docs/b.md', { title: 'B', order: 2 }), note('docs/a.md', { title: 'A' }), note('docs/c.md', { title: 'C', order: 1 }), note('docs/d.md', { title: 'D' })],
      def,
      [def],
    );
    const titles = (list: typeof rows) => list.map((r) => r.title);
    expect(titles(sortRows(rows, 'order'))).toEqual(['C', 'B', 'A', 'D']);
    const placed = withSidebarPlaces(
      rows,
      new Map([
        ['/v/docs/d.md', { groupIndex: 0, position: 0, groupLabel: 'Start' }],
        ['/v/docs/a.md', { groupIndex: 0, position: 1, groupLabel: 'Start' }],
      ]),
    );
    expect(titles(sortRows(placed, 'sidebar'))).toEqual(['D', 'A', 'C', 'B']);
  });
});

describe('the grouped list', () => {
  const def = collectionDefinition({ id: 'docs', folder: 'docs', orderField: 'order', categoryField: 'category' });
  const titles = (groups: ReturnType<typeof listGroups>) => groups?.map((g) => [g.label, g.rows.map(({ row, sub }) => (sub ? `${sub}: ${row.title}` : row.title))]);

  it('groups the sidebar sort by sidebar group, Other last, with a heading where the sub-path changes', () => {
    const rows = entryRows(['a', 'b', 'c', 'd', 'e'].map((t) => note(`docs/${t}.md`, { title: t.toUpperCase() })), def, [def]);
    const placed = withSidebarPlaces(
      rows,
      new Map([
        ['/v/docs/a.md', { groupIndex: 1, position: 0, groupLabel: 'Reference', path: [] }],
        ['/v/docs/b.md', { groupIndex: 0, position: 0, groupLabel: 'Start', path: [] }],
        ['/v/docs/c.md', { groupIndex: 0, position: 1, groupLabel: 'Start', path: ['Deep', 'Deeper'] }],
        ['/v/docs/d.md', { groupIndex: 0, position: 2, groupLabel: 'Start', path: ['Deep', 'Deeper'] }],
      ]),
    );
    expect(titles(listGroups(sortRows(placed, 'sidebar'), 'sidebar'))).toEqual([
      ['Start', ['B', 'Deep / Deeper: C', 'D']],
      ['Reference', ['A']],
      ['Other', ['E']],
    ]);
    expect(placed.find((r) => r.title === 'A')?.search).toContain('reference');
  });

  it('groups the order sort by category, by smallest order number, then name, General last', () => {
    const rows = entryRows(
      [
        note('docs/a.md', { title: 'A', order: 5 }),
        note('docs/b.md', { title: 'B', order: 3, category: 'Zeta' }),
        note('docs/c.md', { title: 'C', category: 'Alpha' }),
        note('docs/d.md', { title: 'D', order: 1, category: 'Beta' }),
        note('docs/e.md', { title: 'E', order: 4, category: 'Zeta' }),
        note('docs/f.md', { title: 'F', category: 'Aleph' }),
      ],
      def,
      [def],
    );
    expect(titles(listGroups(sortRows(rows, 'order'), 'order'))).toEqual([
      ['Beta', ['D']],
      ['Zeta', ['B', 'E']],
      ['Aleph', ['F']],
      ['Alpha', ['C']],
      ['General', ['A']],
    ]);
    expect(listGroups(rows, 'newest')).toBeNull();
  });

  it('reads the sidebar label, badge and hidden flag, and searches them', () => {
    const [plain, labelled, badged, hidden, same] = entryRows(
      [
        note('docs/a.md', { title: 'Plain' }),
        note('docs/b.md', { title: 'Intro', sidebar: { label: 'Start here' } }),
        note('docs/c.md', { title: 'New', sidebar: { badge: { text: 'Fresh', variant: 'tip' } } }),
        note('docs/d.md', { title: 'Secret', sidebar: { hidden: true, badge: 'Old' } }),
        note('docs/e.md', { title: 'Same', sidebar: { label: 'Same', badge: { text: 'Odd', variant: 'purple' } } }),
      ],
      def,
      [def],
    );
    expect([plain, labelled, badged, hidden, same].map((r) => [r.sidebarLabel, r.badge, r.sidebarHidden])).toEqual([
      ['', null, false],
      ['Start here', null, false],
      ['', { text: 'Fresh', variant: 'tip' }, false],
      ['', { text: 'Old', variant: 'default' }, true],
      ['', { text: 'Odd', variant: 'default' }, false],
    ]);
    expect(visibleRows([plain, labelled, badged, hidden], '', { ...none, search: 'start here' }).map((r) => r.title)).toEqual(['Intro']);
    expect(visibleRows([plain, labelled, badged, hidden], '', { ...none, search: 'fresh' }).map((r) => r.title)).toEqual(['New']);
  });

  it('shows a sorted list at any depth while grouped', () => {
    const rows = entryRows([note('docs/top.md', { title: 'Top' }), note('docs/guides/deep.md', { title: 'Deep' })], def, [def]);
    expect(visibleRows(rows, '', none).map((r) => r.title)).toEqual(['Top']);
    expect(visibleRows(rows, '', none, true).map((r) => r.title)).toEqual(['Top', 'Deep']);
  });
});

describe('sub-section cards', () => {
  const list = [
    { name: 'Beta', newest: 300 },
    { name: 'alpha', newest: 100 },
    { name: 'Gamma', newest: 200 },
  ];
  it.each([
    ['title', ['alpha', 'Beta', 'Gamma']],
    ['oldest', ['alpha', 'Gamma', 'Beta']],
    ['newest', ['Beta', 'Gamma', 'alpha']],
    ['modified', ['Beta', 'Gamma', 'alpha']],
  ] as const)('the %s sort orders them %j', (sort, names) => {
    expect(sortSections(list, sort).map((s) => s.name)).toEqual(names);
  });
});

describe('bulk values', () => {
  it.each([
    ['0.5', 0.5],
    ['-3', -3],
    ['12', 12],
    ['true', true],
    ['false', false],
    ['yes', 'yes'],
    ['007', '007'],
    ['1e3', '1e3'],
    ['0x1', '0x1'],
    ['', ''],
  ])('%j is written as %j', (typed, value) => expect(bulkValue(typed)).toBe(value));
});

describe('build check', () => {
  it('warns about entries sharing an id', () => {
    const blog = collectionDefinition({ id: 'blog', folder: 'blog' });
    const rows = entryRows([note('blog/a.md'), note('blog/x/a.md', { slug: 'a' }), note('blog/b.md')], blog, [blog]);
    const issues = duplicateIdIssues(rows, blog);
    expect(issues.get('/v/blog/a.md')).toEqual([{ field: '', message: 'Has the id "a", and so does blog/x/a.md. Astro keeps only one of them.', sure: false }]);
    expect(issues.has('/v/blog/b.md')).toBe(false);
  });

  it('warns about references to missing entries', () => {
    expect(missingReferenceIssue('author', 'ghost', 'authors', new Set(['ada']))?.message).toBe(
      'author names "ghost", and authors has no entry with that id. The build fails if a page uses it.',
    );
    expect(missingReferenceIssue('authors', ['ada', { id: 'x' }, 'y'], 'authors', new Set(['ada']))?.message).toBe(
      'authors names "x", "y", and authors has no entry with those ids. The build fails if a page uses it.',
    );
    expect(missingReferenceIssue('author', 'ada', 'authors', new Set(['ada']))).toBeNull();
  });

  it('gives the YAML error with its line', () => {
    expect(yamlIssue('title: a\nlist: [1, 2\nmore: x\n')?.message).toMatch(/^The frontmatter is not valid YAML, so the build will fail: .+ \(line \d+\)$/);
    expect(yamlIssue('title: a\n')).toBeNull();
  });

  it('names a key written twice in one mapping, at the top or nested', () => {
    expect(yamlIssue('title: a\nauthor: x\ndraft: false\nauthor: y\n')?.message).toBe(
      'The frontmatter is not valid YAML, so the build will fail: author appears twice in one mapping (line 4)',
    );
    expect(yamlIssue('meta:\n  status: draft\n  status: done\n')?.message).toBe(
      'The frontmatter is not valid YAML, so the build will fail: status appears twice in one mapping (line 3)',
    );
  });
});
