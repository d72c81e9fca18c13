// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { prefsGetValue, prefsReset, prefsSetValues } from '../core/prefs/prefs';
import { settings } from '../core/prefs/settings.svelte';
import {
  addKnownVault,
  dedupeRecentVaults,
  derivedVaultName,
  forgetVault,
  moveRecentVault,
  recentVaults,
  setWorkspaceName,
  workspaceName,
} from './known-vaults';

type Args = Record<string, unknown>;
let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
  prefsReset();
  localStorage.clear();
  settings.autoContentRoot = true;
  app.contentRoot = null;
});

describe('known vaults', () => {
  it('keeps the last 24: the 25th pushes out the first; a known one keeps its place', () => {
    for (let i = 1; i <= 24; i++) addKnownVault(`/v/${i}`);
    addKnownVault('/v/3/');
    expect(recentVaults()[2]).toBe('/v/3');
    addKnownVault('/v/25');
    const list = recentVaults();
    expect(list).toHaveLength(24);
    expect([list[0], list[23]]).toEqual(['/v/2', '/v/25']);
    expect(JSON.parse(localStorage.getItem('wexa.recentVaults')!)).toEqual(list);
  });

  it('reads the local copy without preferences, drops junk and later twins, and compares case', () => {
    localStorage.setItem('wexa.recentVaults', JSON.stringify(['/v/a', 7, '/v/a/', '/v/A', null]));
    expect(recentVaults()).toEqual(['/v/a', '/v/A']);
    prefsSetValues({ recentVaults: 'nonsense' });
    expect(recentVaults()).toEqual([]);
  });

  it('moves and forgets', () => {
    prefsSetValues({ recentVaults: ['/a', '/b', '/c'] });
    moveRecentVault('/a', -1);
    moveRecentVault('/c', 1);
    expect(recentVaults()).toEqual(['/a', '/b', '/c']);
    moveRecentVault('/a', 1);
    moveRecentVault('/c', -1);
    expect(recentVaults()).toEqual(['/b', '/c', '/a']);
    forgetVault('/b/');
    expect(recentVaults()).toEqual(['/c', '/a']);
  });
});

describe('names', () => {
  it.each([
    ['/home/u/Sites/blog/src/content', 'blog'],
    ['/home/u/notes', 'notes'],
    ['/home/u/notes/', 'notes'],
    ['/srv/Data/Content', 'srv'],
    ['/src/content', 'content'],
    ['/', '/'],
  ])('%s is named %s', (path, name) => {
    expect(derivedVaultName(path)).toBe(name);
  });

  it('stores a nickname only when it differs from the derived name', () => {
    app.contentRoot = '/home/u/blog/src/content';
    localStorage.setItem('wexa.nickname./home/u/blog/src/content', 'Old name');
    expect(workspaceName(app.contentRoot)).toBe('Old name');
    setWorkspaceName(app.contentRoot, '  My blog ');
    expect(prefsGetValue('workspaceNicknames')).toEqual({ '/home/u/blog/src/content': 'My blog' });
    expect(localStorage.getItem('wexa.nickname./home/u/blog/src/content')).toBeNull();
    expect(app.vaultName).toBe('My blog');
    setWorkspaceName(app.contentRoot, 'blog');
    expect(prefsGetValue('workspaceNicknames')).toEqual({});
    expect(app.vaultName).toBe('blog');
  });
});

describe('merging at boot', () => {
  it('resolves entries to their content root, drops twins and carries the nickname', async () => {
    prefsSetValues({
      recentVaults: ['/site/src/content', '/notes', '/site'],
      workspaceNicknames: { '/site': 'My site' },
    });
    fake.answer('resolve_content_root', ({ dir }: Args) => (dir === '/site' ? '/site/src/content' : dir));
    expect(await dedupeRecentVaults()).toBe(1);
    expect(recentVaults()).toEqual(['/site/src/content', '/notes']);
    expect(prefsGetValue('workspaceNicknames')).toEqual({ '/site/src/content': 'My site' });
  });

  it('saves nothing when nothing went, and keeps a folder whose resolution fails', async () => {
    prefsSetValues({ recentVaults: ['/a', '/b'] });
    fake.fail('resolve_content_root', 'not a folder');
    expect(await dedupeRecentVaults()).toBe(0);
    expect(recentVaults()).toEqual(['/a', '/b']);
  });
});
