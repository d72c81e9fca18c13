import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { commitNewFolder, openWrenchConfig, rowMenu, setPathHidden, wrenchTitle } from './tree-actions';
import { settings } from '../core/prefs/settings.svelte';
import { cleanSeparators } from '../core/context-menu.svelte';
import { projectSettings } from '../project/project-settings.svelte';

const V = '/home/u/site';
let fake: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  app.contentRoot = V;
  app.project = null;
  app.status = '';
  app.hiddenPaths = [];
  app.shownPaths = [];
});
afterEach(() => {
  vi.useRealTimers();
  app.contentRoot = null;
});

describe('the new-folder input', () => {
  it.each([
    ['', 'A name cannot be empty.'],
    ['  ', 'A name cannot be empty.'],
    ['.', '"." is not a usable name.'],
    ['a:b', 'A name cannot contain any of these characters: \\ / : * ? " < > |'],
    ['con', '"con" is reserved by Windows. Try another name.'],
    ['CON.txt', '"CON.txt" is reserved by Windows. Try another name.'],
    ['lpt3', '"lpt3" is reserved by Windows. Try another name.'],
    ['draft.', 'A name cannot end with a dot or a space.'],
    ['...', 'A name cannot end with a dot or a space.'],
    ['draft ', 'A name cannot end with a dot or a space.'],
    ['Ideas ', 'A name cannot end with a dot or a space.'],
  ])('refuses %j for 5 s and sends nothing', async (typed, problem) => {
    expect(await commitNewFolder(typed)).toBe(false);
    expect(app.status).toBe(`Could not create folder: ${problem}`);
    expect(fake.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(4999);
    expect(app.status).not.toBe('');
    await vi.advanceTimersByTimeAsync(1);
    expect(app.status).toBe('');
  });

  it('creates a name typed after spaces at the top and lists the tree again', async () => {
    fake.answer('create_folder', `${V}/Ideas`).answer('list_vault', []);
    expect(await commitNewFolder('  Ideas')).toBe(true);
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['create_folder', { vault: V, relDir: '', name: 'Ideas' }],
      ['list_vault', { path: V, includeHidden: true }],
    ]);
    expect(app.status).toBe('');
  });

  it('shows the core refusal', async () => {
    fake.fail('create_folder', 'Something with that name already exists here.');
    expect(await commitNewFolder('Ideas')).toBe(false);
    expect(app.status).toBe('Could not create folder: Something with that name already exists here.');
    expect(fake.callsOf('list_vault')).toEqual([]);
  });
});

describe('hiding by hand', () => {
  const github = { name: '.github', path: `${V}/.github`, isDir: true, modifiedMs: 0, createdMs: 0, children: [] };

  it('changes nothing when the project file cannot be written', async () => {
    await setPathHidden(github, false);
    expect(app.status).toBe('Could not write .wexa/config.json: Command write_wexa_json not found');
    expect(app.shownPaths).toEqual([]);
  });

  it('writes both lists, leaving out an empty one, then shows them', async () => {
    fake.answer('write_wexa_json', null);
    projectSettings.adopt({ hiddenPaths: ['.github/'] });
    await setPathHidden(github, false);
    expect(fake.callsOf('write_wexa_json')[0].args).toEqual({
      vault: V,
      relPath: '.wexa/config.json',
      updates: { hiddenPaths: null, shownPaths: ['.github/'] },
    });
    expect([app.hiddenPaths, app.shownPaths]).toEqual([[], ['.github/']]);
  });
});

describe('the folder menu', () => {
  it.each([
    [`${V}/blog`, 'path:"blog" '],
    [`${V}/blog/2024 notes`, 'path:"blog/2024 notes" '],
  ])('"Search in folder" on %s opens the search with %j', (path, query) => {
    app.searchOpen = false;
    const entry = rowMenu({ path, name: 'x', isDir: true, modifiedMs: 0, createdMs: 0, children: [] }).find(
      (e) => 'label' in e && e.label === 'Search in folder',
    ) as { run: () => void };
    entry.run();
    expect([app.searchQuery, app.searchOpen]).toEqual([query, true]);
  });
});

describe('row menus', () => {
  const file = (name: string, kind = 'markdown') => ({ name, path: `${V}/blog/${name}`, isDir: false, kind, modifiedMs: 0, createdMs: 0 });
  const folder = (children: unknown[]) => ({ name: 'blog', path: `${V}/blog`, isDir: true, modifiedMs: 0, createdMs: 0, children });
  const copy = ['Copy relative path', 'Copy absolute path', '—', 'Reveal in file manager', '—'];
  it.each([
    [
      'a folder with its index note',
      folder([file('index.md')]),
      ['Open', 'New entry here', '—', 'Make a copy', 'Move entry to...', 'Search in folder', '—', ...copy, 'Focus on this folder', 'Hide', '—', 'Rename', 'Rename folder', 'Move to Trash'],
    ],
    [
      'a folder',
      folder([]),
      ['New entry here', 'New folder here', '—', 'Make a copy', 'Move folder to...', 'Search in folder', '—', ...copy, 'Focus on this folder', 'Hide', '—', 'Rename folder', 'Move to Trash'],
    ],
    ['a note', file('a.md'), ['Open', '—', 'Make a copy', 'Move entry to...', '—', ...copy, 'Hide', '—', 'Rename', 'Move to Trash']],
    ['another file', file('a.png', 'image'), ['Open', '—', 'Move file to...', '—', ...copy, 'Hide', '—', 'Move to Trash']],
  ])('%s', (_, entry, labels) => {
    const menu = cleanSeparators(rowMenu(entry as never));
    expect(menu.map((m) => ('label' in m ? m.label : '—'))).toEqual(labels);
    expect(menu.at(-1)).toMatchObject({ danger: true });
  });
});

describe('the project-config tool', () => {
  const P = '/home/u/site';
  const configs = { siteConfig: `${P}/src/config.ts`, astroConfig: `${P}/astro.config.mjs`, contentConfig: `${P}/src/content.config.ts` };
  // the stored choice, whether the site's configuration has markers → the title and what opens
  it.each([
    ['settings', true, 'Open site settings', 'the Site tab'],
    ['settings', false, 'Open site config', configs.siteConfig],
    ['site', true, 'Open site config', configs.siteConfig],
    ['astro', false, 'Open Astro config', configs.astroConfig],
    ['content', true, 'Open content.config', configs.contentConfig],
  ] as const)('"%s" with markers %s is titled %j and opens %s', async (target, markers, title, opens) => {
    app.project = { root: P, hasAstro: true, packageManager: 'pnpm' } as never;
    Object.assign(app, { siteConfigs: null, settingsOpen: false, tabs: [], active: null });
    settings.wrenchTarget = target;
    fake.answer('resolve_site_configs', { ...configs, hasConfigMarkers: markers }).answer('read_file_bytes', []);
    await openWrenchConfig();
    expect(wrenchTitle()).toBe(title);
    const read = fake.callsOf('read_file_bytes').map((c) => c.args.path);
    if (opens === 'the Site tab') {
      expect([app.settingsOpen, app.settingsSection]).toEqual([true, 'site']);
      expect(read).toEqual([]);
    } else {
      expect(app.settingsOpen).toBe(false);
      expect(read).toEqual([opens]);
    }
  });

  it('says it needs an Astro project, and opens nothing without one', async () => {
    settings.wrenchTarget = 'settings';
    expect(wrenchTitle()).toBe('Open project config (needs Astro project)');
    await openWrenchConfig();
    expect(app.settingsOpen).toBe(false);
    expect(app.status).toBe('No Astro project detected');
    expect(fake.calls).toEqual([]);
  });
});
