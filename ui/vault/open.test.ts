// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../core/bridge';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { appHooks } from '../core/hooks';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { prefsGetValue, prefsReset, prefsSetValues } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { recentVaults } from './known-vaults';
import { loadSteps } from '../core/load-steps';
import { readImportAliases } from '../editor/media/paths';
import { loadVault, refreshIndex, relearnProject, switchVault } from './open';
import { resolveCardImage } from '../media/covers';
// The properties feature's load step, which reads the types registry after the schemas.
import '../properties/install';

// Drawing needs a canvas, which the test page lacks; a drawn preview is named after its bytes.
vi.mock('../media/thumbnails', () => ({
  thumbnailUrl: async (blob: Blob) => `thumb:${await blob.text()}`,
  remoteThumbnailUrl: async (address: string) => `remote:${address}`,
}));

type Args = Record<string, unknown>;
let fake: FakeBridge;
const savedSteps = { ...loadSteps };

beforeEach(() => {
  fake = installFakeBridge();
  prefsReset();
  localStorage.clear();
  Object.assign(settings, defaultSettings());
  Object.assign(app, { contentRoot: null, tree: [], project: null, vaultLoading: false, vaultListed: false, status: '', tabs: [], active: null });
  appHooks.saveAllDirty = undefined;
  // A question an earlier load left open (running a site's dev server) is answered "Not now".
  dialogs.confirm?.answer(false);
});
afterEach(() => {
  for (const key of Object.keys(loadSteps)) delete (loadSteps as Record<string, unknown>)[key];
  Object.assign(loadSteps, savedSteps);
  vi.useRealTimers();
});

const entry = (path: string) => ({ name: path.split('/').pop()!, path, isDir: false, kind: 'markdown', modifiedMs: 0, createdMs: 0 });

/// Every other feature's step leaves a mark in the call log, in the place the load called it.
function markSteps() {
  const mark = (name: string) => () => void invoke(`step:${name}`).catch(() => {});
  Object.assign(loadSteps, {
    clearCssSnippets: mark('clear-snippets'),
    repairFolderNotesQuietly: mark('repair'),
    requestDevServer: mark('dev-server'),
    offerRecovery: mark('recovery'),
    refreshRemote: mark('remote'),
    resetThemeUpdate: mark('theme-reset'),
    checkThemeOnOpen: mark('theme-check'),
  });
}

describe('loading a vault', () => {
  it('runs the steps in their order and keeps what they answer', async () => {
    markSteps();
    settings.devServerTrustedRoots = ['/site'];
    const project = { root: '/site', hasAstro: true, packageManager: 'pnpm' };
    fake
      .answer('resolve_content_root', ({ dir }: Args) => `${dir}/src/content`)
      .answer('list_vault', ({ path }: Args) => [entry(`${path}/a.md`)])
      .answer('detect_project', project)
      .answer('list_css_snippets', [])
      .answer('watch_vault', null)
      .answer('scan_components', [{ name: 'Card' }])
      .answer('learn_project', { collections: [{ name: 'blog' }], contentConfigSource: 'defineCollection blog', hasMdx: true })
      .answer('read_astro_schemas', [{ name: 'blog', json: {}, stale: true }])
      .answer('read_wexa_json', { data: { hiddenPaths: ['drafts/'] }, problem: null })
      .answer('scan_notes', [{ path: '/site/src/content/a.md', relPath: 'a.md', folder: '', name: 'a.md', modifiedMs: 0, frontmatter: {} }])
      .answer('resolve_site_configs', { siteConfig: null, astroConfig: '/site/astro.config.mjs', contentConfig: null, hasConfigMarkers: false });

    expect(await loadVault('/site')).toBe(true);

    const V = '/site/src/content';
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['resolve_content_root', { dir: '/site' }],
      ['list_vault', { path: V, includeHidden: true }],
      ['detect_project', { vault: V }],
      ['step:clear-snippets', {}],
      ['list_css_snippets', { vault: V, overrides: {} }],
      ['watch_vault', { vault: V }],
      ['scan_components', { projectRoot: '/site', componentsDir: null }],
      ['learn_project', { vault: V, projectRoot: '/site' }],
      ['read_astro_schemas', { projectRoot: '/site' }],
      ['read_wexa_json', { vault: V, relPath: '.wexa/types.json' }],
      ['scan_notes', { vault: V }],
      ['read_wexa_json', { vault: V, relPath: '.wexa/config.json' }],
      ['step:repair', {}],
      ['resolve_site_configs', { vault: V, projectRoot: '/site', configFileRel: null }],
      ['step:dev-server', {}],
      ['step:recovery', {}],
      ['step:remote', {}],
      ['step:theme-reset', {}],
      ['step:theme-check', {}],
    ]);
    expect(app.contentRoot).toBe(V);
    expect(app.vaultName).toBe('site');
    expect(app.project).toEqual(project);
    expect(app.components).toEqual([{ name: 'Card' }]);
    expect([app.hasMdx, app.schemasStale, app.schemasSynced]).toEqual([true, true, false]);
    expect(app.hiddenPaths).toEqual(['drafts/']);
    expect(app.notesIndex).toHaveLength(1);
    expect(app.siteConfigs?.astroConfig).toBe('/site/astro.config.mjs');
    // The learned blog collection is a typed folder, so the dashboard opens on it.
    expect(app.contentTypes.map((t) => [t.id, t.folder])).toEqual([['learned-blog', 'blog']]);
    expect([app.defaultTypeId, app.dashTypeId, app.learnedModel]).toEqual(['learned-blog', 'learned-blog', true]);
    expect(app.view).toBe('dashboard');
    expect(app.vaultLoading).toBe(false);
    expect(prefsGetValue('lastVault')).toBe(V);
    expect(localStorage.getItem('wexa.vault')).toBe(V);
    expect(recentVaults()).toEqual([V]);
  });

  it('goes on past steps that fail or do not exist yet, leaving their fields empty', async () => {
    fake.answer('list_vault', []).fail('detect_project', 'Wexa could not read package.json.');
    expect(await loadVault('/notes')).toBe(true);
    expect(fake.names()).toEqual([
      'resolve_content_root',
      'list_vault',
      'detect_project',
      'list_css_snippets',
      'watch_vault',
      'read_wexa_json',
      'scan_notes',
      'read_wexa_json',
    ]);
    expect([app.contentRoot, app.project, app.siteConfigs, app.notesIndex, app.components]).toEqual(['/notes', null, null, [], []]);
    expect(app.vaultLoading).toBe(false);
    // A folder of notes without a project gets its types from its folder names: none here.
    expect(app.contentTypes.map((t) => [t.id, t.folder])).toEqual([['posts', '']]);
    expect(app.learnedModel).toBe(false);
  });

  it('has the tree to show from the first listing, while the rest of the load goes on', async () => {
    settings.autoContentRoot = false;
    let answerProject!: (p: unknown) => void;
    fake
      .answer('list_vault', ({ path }: Args) => [entry(`${path}/a.md`)])
      .answer('detect_project', () => new Promise((r) => (answerProject = r)));
    const loading = loadVault('/notes');
    await vi.waitFor(() => expect(fake.names()).toContain('detect_project'));
    expect([app.contentRoot, app.tree[0]?.path, app.vaultListed, app.vaultLoading]).toEqual(['/notes', '/notes/a.md', true, true]);
    answerProject(null);
    expect(await loading).toBe(true);
    expect(fake.callsOf('list_vault')).toHaveLength(1);
  });

  it('lists the project folder for the tree when the site files are shown', async () => {
    settings.autoContentRoot = false;
    settings.showProjectTree = true;
    fake
      .answer('list_vault', ({ path }: Args) => [entry(`${path}/a.md`)])
      .answer('detect_project', { root: '/site', hasAstro: false, packageManager: 'npm' });
    expect(await loadVault('/site/src/content')).toBe(true);
    expect(fake.callsOf('list_vault').map((c) => c.args.path)).toEqual(['/site/src/content', '/site']);
    expect(app.tree[0]?.path).toBe('/site/a.md');
  });

  it('leaves the content types empty when the project cannot be learned', async () => {
    settings.autoContentRoot = false;
    fake
      .answer('list_vault', ({ path }: Args) => [{ ...entry(`${path}/posts`), isDir: true, children: [] }])
      .answer('detect_project', { root: '/site', hasAstro: true, packageManager: 'npm' })
      .fail('learn_project', 'That location is outside the open project.')
      .answer('read_astro_schemas', []);
    expect(await loadVault('/site')).toBe(true);
    expect([app.contentTypes, app.defaultTypeId, app.learnedModel, app.hasMdx]).toEqual([[], null, false, false]);
    expect(fake.names()).toContain('resolve_site_configs');
  });

  it.each([
    ['starlight', 'starlight'],
    ['tolvo', 'tolvo'],
    ['lurio', 'lurio'],
    ['custom', 'custom'],
    ['', 'unknown'],
    ['hugo', 'unknown'],
  ])('keeps the theme family %j that learning answers as %s', async (learned, kept) => {
    settings.autoContentRoot = false;
    fake
      .answer('list_vault', [])
      .answer('detect_project', { root: '/site', hasAstro: true, packageManager: 'npm' })
      .answer('learn_project', { collections: [], themeFamily: learned })
      .answer('read_astro_schemas', []);
    expect(await loadVault('/site')).toBe(true);
    expect(app.themeFamily).toBe(kept);
  });

  it('names the types of a plain vault after its top-level folders', async () => {
    settings.autoContentRoot = false;
    const dir = (path: string) => ({ ...entry(path), isDir: true, children: [] });
    fake.answer('list_vault', ({ path }: Args) => [dir(`${path}/posts`), dir(`${path}/assets`), entry(`${path}/a.md`)]);
    expect(await loadVault('/notes')).toBe(true);
    expect(app.contentTypes.map((t) => [t.id, t.folder, t.dateField])).toEqual([['posts', 'posts', 'published']]);
  });

  it.each([
    ['no note was opened', false, 'dashboard'],
    ['a note was opened from the tree meanwhile', true, 'editor'],
  ])('opens on the dashboard of a typed vault unless %s', async (_, opened, view) => {
    settings.autoContentRoot = false;
    settings.defaultView = 'dashboard';
    const dir = (path: string) => ({ ...entry(path), isDir: true, children: [] });
    fake
      .answer('list_vault', ({ path }: Args) => [dir(`${path}/posts`), entry(`${path}/a.md`)])
      .answer('detect_project', () => {
        if (opened) app.active = '/notes/a.md';
        return null;
      });
    expect(await loadVault('/notes')).toBe(true);
    expect(app.view).toBe(view);
  });

  it('ends with the listing error when the folder cannot be listed', async () => {
    fake.fail('list_vault', 'No such file or directory (os error 2)');
    await expect(loadVault('/gone')).rejects.toThrow('No such file or directory (os error 2)');
    expect([app.contentRoot, app.vaultLoading]).toEqual([null, false]);
    expect(fake.names()).toEqual(['resolve_content_root', 'list_vault']);
  });
});

describe('switching vaults', () => {
  beforeEach(() => {
    settings.autoContentRoot = false;
    app.contentRoot = '/a';
    fake.answer('list_vault', []).answer('stop_dev_server', null);
    appHooks.saveAllDirty = async () => void (await invoke('write_note', { vault: app.contentRoot }).catch(() => {}));
  });

  it('saves every edit before the new folder is listed, and never after', async () => {
    expect(await switchVault('/b')).toBe(true);
    const names = fake.names();
    const firstList = fake.calls.findIndex((c) => c.cmd === 'list_vault' && c.args.path === '/b');
    expect(names.slice(0, 3)).toEqual(['write_note', 'list_vault', 'stop_dev_server']);
    expect(fake.callsOf('list_vault')[0].args).toEqual({ path: '/b', includeHidden: false });
    expect(names.lastIndexOf('write_note')).toBeLessThan(firstList);
    expect(fake.callsOf('write_note')).toEqual([{ kind: 'command', cmd: 'write_note', args: { vault: '/a' } }]);
    expect([app.contentRoot, app.vaultLoading]).toEqual(['/b', false]);
  });

  it('does nothing for the vault that is open', async () => {
    expect(await switchVault('/a/')).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it('offers to forget a folder that cannot be opened', async () => {
    vi.useFakeTimers();
    prefsSetValues({ recentVaults: ['/a', '/gone'] });
    fake.fail('list_vault', 'No such file or directory (os error 2)');
    const answer = switchVault('/gone');
    await vi.waitFor(() => expect(dialogs.confirm).not.toBeNull());
    expect(dialogs.confirm!.request).toEqual({
      title: 'Project not found',
      message: '"gone" could not be opened. It may have been moved, renamed, or deleted.\n\n/gone\n\nRemove it from recent projects?',
      okLabel: 'Remove from recents',
      danger: false,
    });
    dialogs.confirm!.answer(true);
    expect(await answer).toBe(false);
    expect(recentVaults()).toEqual(['/a']);
    expect([app.contentRoot, app.status]).toEqual(['/a', 'Could not open gone']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(app.status).toBe('');
  });

  it('opens the previous vault again when the new one fails to load', async () => {
    fake.answer('list_vault', ({ path, includeHidden }: Args) => {
      if (path === '/b' && includeHidden) throw new Error('not a folder');
      return [entry(`${path}/x.md`)];
    });
    expect(await switchVault('/b')).toBe(false);
    expect(app.status).toBe('Could not open b: not a folder');
    expect(fake.callsOf('list_vault').map((c) => c.args)).toEqual([
      { path: '/b', includeHidden: false },
      { path: '/b', includeHidden: true },
      { path: '/a', includeHidden: true },
    ]);
    expect([app.contentRoot, app.tree[0]?.path, app.vaultLoading]).toEqual(['/a', '/a/x.md', false]);
  });

  it('shows the home screen when the previous vault cannot be listed either', async () => {
    fake.answer('list_vault', ({ includeHidden }: Args) => {
      if (includeHidden) throw new Error('not a folder');
      return [];
    });
    expect(await switchVault('/b')).toBe(false);
    expect([app.contentRoot, app.tree, app.vaultLoading]).toEqual([null, [], false]);
  });

  it('lets the newest choice win over a slower one', async () => {
    let releaseB!: () => void;
    const slowB = new Promise<void>((r) => (releaseB = r));
    fake.answer('list_vault', async ({ path }: Args) => {
      if (path === '/b') await slowB;
      return [entry(`${path}/note.md`)];
    });
    const toB = switchVault('/b');
    const toC = switchVault('/c');
    expect(await toC).toBe(true);
    releaseB();
    expect(await toB).toBe(false);
    expect([app.contentRoot, app.tree[0]?.path, app.vaultLoading]).toEqual(['/c', '/c/note.md', false]);
  });

  it('starts a new window when asked, leaving this one alone', async () => {
    settings.autoContentRoot = true;
    settings.openProjectsInNewWindow = true;
    fake.answer('resolve_content_root', ({ dir }: Args) => dir).answer('open_new_instance', null);
    expect(await switchVault('/b')).toBe(true);
    expect(fake.names()).toEqual(['resolve_content_root', 'resolve_content_root', 'open_new_instance']);
    expect(fake.callsOf('open_new_instance')[0].args).toEqual({ vault: '/b' });
    expect(app.contentRoot).toBe('/a');
  });
});

describe('the image previews of entries', () => {
  const note = { path: '/notes/blog/p.md', relPath: 'blog/p.md', folder: 'blog', name: 'p.md', modifiedMs: 0, frontmatter: { cover: 'p.png' } };

  it('look again for an image that was missing once the index is read again', async () => {
    const files = new Set<string>();
    fake
      .answer('path_exists', ({ path }: Args) => files.has(String(path)))
      .answer('read_file_bytes', () => Array.from(new TextEncoder().encode('P')))
      .answer('scan_notes', [note]);
    app.contentRoot = '/notes';
    expect(await resolveCardImage(note.path, 'p.png')).toBe('missing');
    files.add('/notes/blog/p.png');
    expect(await resolveCardImage(note.path, 'p.png')).toBe('missing');
    await refreshIndex();
    expect(await resolveCardImage(note.path, 'p.png')).toBe('thumb:P');
  });

  it('are all let go when a vault is loaded', async () => {
    fake
      .answer('path_exists', true)
      .answer('read_file_bytes', () => Array.from(new TextEncoder().encode('P')))
      .answer('list_vault', [])
      .answer('scan_notes', []);
    app.contentRoot = '/notes';
    await resolveCardImage(note.path, 'q.png');
    await resolveCardImage(note.path, 'q.png');
    expect(fake.callsOf('read_file_bytes')).toHaveLength(1);
    expect(await loadVault('/notes')).toBe(true);
    app.contentRoot = '/notes';
    await resolveCardImage(note.path, 'q.png');
    expect(fake.callsOf('read_file_bytes')).toHaveLength(2);
  });
});

describe('learning the project again', () => {
  it("reads the project's import aliases anew", async () => {
    const root = '/site';
    let tsconfig = '{"compilerOptions":{"paths":{"@a/*":["src/a/*"]}}}';
    const read = async () => new TextEncoder().encode(tsconfig);
    Object.assign(app, { contentRoot: `${root}/src/content`, project: { root, hasAstro: true, packageManager: 'pnpm' } });
    expect(await readImportAliases(root, read)).toEqual([{ prefix: '@a/', folder: 'src/a/' }]);
    tsconfig = '{"compilerOptions":{"paths":{"@b/*":["src/b/*"]}}}';
    expect(await readImportAliases(root, read)).toEqual([{ prefix: '@a/', folder: 'src/a/' }]);
    await relearnProject();
    expect(await readImportAliases(root, read)).toEqual([{ prefix: '@b/', folder: 'src/b/' }]);
  });
});
