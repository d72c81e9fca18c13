// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { expectedRows, expectedSnippetRow, pending, registryProblems, type Also, type ExpectedRow } from './expected';
import { commandList } from './list';
import { commandForHotkey, registerCommands, registry, runCommand, type AppCommand } from '../../core/commands/registry.svelte';
import { app, type FileKind, type Tab } from '../../core/state.svelte';
import { installFakeBridge } from '../../core/testing/fake-bridge';
import { settings, STARTER_SNIPPETS } from '../../core/prefs/settings.svelte';

const allRows = (): ExpectedRow[] => [...expectedRows, ...settings.textSnippets.map(expectedSnippetRow)];

const tab = (path: string, kind: FileKind = 'markdown'): Tab => ({
  path,
  name: path.split('/').pop()!,
  kind,
  dirty: false,
  missing: false,
  saveFailed: false,
});

type Fixture = { contentRoot?: string; tabs?: Tab[]; active?: string; view?: 'editor' | 'dashboard'; project?: boolean };

const STATES: [string, Fixture][] = [
  ['no vault', {}],
  ['a vault', { contentRoot: '/v', view: 'dashboard' }],
  ['a Markdown note in the editor', { contentRoot: '/v', tabs: [tab('/v/a.md')], active: '/v/a.md' }],
  ['an .mdx note', { contentRoot: '/v', tabs: [tab('/v/a.md'), tab('/v/b.MDX')], active: '/v/b.MDX' }],
  ['a text file', { contentRoot: '/v', tabs: [tab('/v/notes.txt', 'text')], active: '/v/notes.txt' }],
  ['a recognised project', { contentRoot: '/site/src/content', project: true }],
];

function enter(f: Fixture) {
  app.contentRoot = f.contentRoot ?? null;
  app.tabs = f.tabs ?? [];
  app.active = f.active ?? null;
  app.view = f.view ?? 'editor';
  app.navBack = [];
  app.navFwd = [];
  app.project = f.project ? { root: '/site', hasAstro: true, packageManager: 'npm' } : null;
  app.siteConfigs = f.project
    ? { siteConfig: null, astroConfig: '/site/astro.config.mjs', contentConfig: null, hasConfigMarkers: false }
    : null;
}

/// Each availability letter, and each further condition, read off the fixture rather than the
/// app, so a row's own test cannot vouch for itself.
const LETTERS: Record<string, (f: Fixture) => boolean> = {
  V: (f) => f.contentRoot != null,
  A: (f) => f.active != null,
  E: (f) => (f.view ?? 'editor') === 'editor',
  M: (f) => f.tabs?.find((t) => t.path === f.active)?.kind === 'markdown',
  X: (f) => f.active != null && /\.mdx$/i.test(f.active),
  P: (f) => f.project === true,
};
const ALSO: Record<Also, (f: Fixture) => boolean> = {
  'show-dashboard': () => true,
  'show-git': () => true,
  'show-seo': () => true,
  'show-tags': () => true,
  'several-tabs': (f) => (f.tabs?.length ?? 0) > 1,
  'any-tab': (f) => (f.tabs?.length ?? 0) > 0,
  'back-entry': () => false,
  'forward-entry': () => false,
  'image-field': () => false,
  'word-goal': () => false,
  'live-url': () => false,
  'project-root': (f) => f.project === true,
  'astro-config-known': (f) => f.project === true,
};
const expectedAvailable = (row: ExpectedRow, f: Fixture) =>
  [...row.when].every((letter) => LETTERS[letter](f)) && (row.also === undefined || ALSO[row.also](f));

beforeEach(() => {
  installFakeBridge();
  localStorage.clear();
  Object.assign(settings, { showDashboard: true, showGit: true, showSeo: true, showTags: true });
  settings.textSnippets = STARTER_SNIPPETS.map((s) => ({ ...s }));
  registerCommands(commandList());
  enter({});
});

describe('the registered list', () => {
  it('holds every expected row whose owner has landed, in order, with its title, hotkey and palette flag', () => {
    // Rows as the features define them, before the platform moves any default hotkey.
    expect(registryProblems(commandList(), allRows())).toEqual([]);
  });

  it('ends with one row per text snippet, the three starters by default', () => {
    expect(commandList().slice(-3).map((c) => [c.id, c.name])).toEqual([
      ['snippet:starter-callout', 'Insert: Callout: note'],
      ['snippet:starter-callout-warning', 'Insert: Callout: warning'],
      ['snippet:starter-details', 'Insert: Collapsible section'],
    ]);
  });

  it('is told apart from the table by every kind of difference', () => {
    const rows: ExpectedRow[] = [
      { id: 'a', title: 'A', hotkey: 'Ctrl+A', palette: true, when: '', owner: 'registry' },
      { id: 'b', title: 'B', hotkey: '', palette: false, when: '', owner: 'registry' },
      { id: 'p', title: 'P', hotkey: '', palette: true, when: '', owner: 'publish-ui' },
      { id: 'c', title: 'C', hotkey: '', palette: true, when: '', owner: 'registry' },
    ];
    const c = (id: string, more: Partial<AppCommand> = {}) => ({ id, name: id.toUpperCase(), run: () => {}, ...more });
    const cases: [string, AppCommand[], string[]][] = [
      ['as expected', [c('a', { hotkey: 'Ctrl+A' }), c('b', { palette: false }), c('c')], []],
      ['pending and registered', [c('a', { hotkey: 'Ctrl+A' }), c('b', { palette: false }), c('p'), c('c')], ['p is registered while its owner publish-ui is pending']],
      ['neither', [c('a', { hotkey: 'Ctrl+A' }), c('b', { palette: false })], ['c is missing (owner registry)']],
      ['unknown', [c('a', { hotkey: 'Ctrl+A' }), c('b', { palette: false }), c('c'), c('z')], ['z is registered but not expected']],
      ['out of order', [c('b', { palette: false }), c('a', { hotkey: 'Ctrl+A' }), c('c')], ['b stands where a should', 'a stands where b should']],
      [
        'unlike its row',
        [c('a', { name: 'Other', hotkey: 'Ctrl+B' }), c('b'), c('c')],
        ['a is titled "Other", not "A"', 'a has hotkey "Ctrl+B", not "Ctrl+A"', 'b is listed in the palette'],
      ],
    ];
    for (const [name, list, problems] of cases) expect(registryProblems(list, rows, ['publish-ui']), name).toEqual(problems);
  });

  it('names only owners of the table as pending', () => {
    const owners = new Set(expectedRows.map((r) => r.owner));
    for (const owner of pending) expect(owners.has(owner), owner).toBe(true);
  });
});

describe('availability', () => {
  it.each(STATES)('in %s matches the table', (_name, fixture) => {
    enter(fixture);
    const registered = new Map(registry.commands.map((c) => [c.id, c]));
    const wrong = allRows()
      .filter((row) => registered.has(row.id))
      .filter((row) => (registered.get(row.id)!.when?.() ?? true) !== expectedAvailable(row, fixture))
      .map((row) => row.id);
    expect(wrong).toEqual([]);
  });
});

describe('tab hotkeys', () => {
  const three = () => enter({ contentRoot: '/v', tabs: [tab('/v/a.md'), tab('/v/b.md'), tab('/v/c.md')], active: '/v/c.md' });

  it.each([
    ['Ctrl+Tab', '/v/c.md', '/v/a.md'],
    ['Ctrl+Tab', null, '/v/a.md'],
    ['Ctrl+Shift+Tab', '/v/a.md', '/v/c.md'],
    ['Ctrl+5', '/v/a.md', '/v/c.md'],
    ['Ctrl+2', '/v/a.md', '/v/b.md'],
    ['Ctrl+9', '/v/a.md', '/v/c.md'],
  ])('%s from %s with three tabs → %s', (hotkey, from, to) => {
    three();
    app.active = from;
    const id = commandForHotkey(hotkey);
    expect(id).not.toBeNull();
    runCommand(id!);
    expect(app.active).toBe(to);
  });
});

describe('Ctrl+Shift+,', () => {
  it('edits the known Astro configuration, else opens it after resolving the files', () => {
    enter({ contentRoot: '/site/src/content', project: true });
    expect(commandForHotkey('Ctrl+Shift+,')).toBe('edit-astro-config');
    app.siteConfigs = null;
    expect(commandForHotkey('Ctrl+Shift+,')).toBe('open-astro-config');
    app.project = null;
    expect(commandForHotkey('Ctrl+Shift+,')).toBeNull();
  });
});
