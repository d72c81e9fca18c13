import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { prefsGetValue, prefsLoad, prefsReset } from '../core/prefs/prefs';
import { effectiveFolder, normalizeFolder, normalizeProjectPrefs, projectPrefs, updateCollectionPrefs, updateProjectPrefs } from './project-prefs';

describe('per-computer project settings', () => {
  beforeEach(async () => {
    prefsReset();
    installFakeBridge().answer('prefs_get', {});
    await prefsLoad();
  });

  it.each<[unknown, boolean, string | null]>([
    [' a\\b/ ', false, 'a/b'],
    ['x/../y', false, null],
    ['./x', false, null],
    ['', false, null],
    ['/', false, null],
    ['./assets', true, './assets'],
    ['../assets', true, null],
    [7, false, null],
  ])('folder %j (dot kept: %s) is stored as %j', (typed, keepDot, stored) => {
    expect(normalizeFolder(typed, keepDot)).toBe(stored);
  });

  it('normalises a project object by its rules', () => {
    expect(
      normalizeProjectPrefs({
        contentDir: ' a\\b/ ',
        mdxComponentsDir: 'x/../y',
        assetsDir: './assets',
        fields: { title: '1x' },
        packageManager: 'PNPM',
        openCollection: '  blog ',
        collections: { Docs: { fields: { date: 'pubDate', title: '' } }, empty: { contentDir: '..' } },
        extra: true,
      }),
    ).toEqual({ version: 1, contentDir: 'a/b', assetsDir: './assets', openCollection: 'blog', collections: { docs: { fields: { date: 'pubDate' } } } });
  });

  it('Auto removes a value, and an object left with only its version leaves projectSettings', () => {
    const stored = () => prefsGetValue('projectSettings') as Record<string, unknown>;
    updateProjectPrefs('/sites/Blog', { packageManager: 'bun' });
    expect(stored()).toEqual({ '/sites/Blog': { version: 1, packageManager: 'bun' } });
    // The key is exact: another case is another project.
    expect(projectPrefs('/sites/blog')).toEqual({ version: 1 });
    updateProjectPrefs('/sites/Blog', { packageManager: undefined });
    expect(stored()).toEqual({});

    updateCollectionPrefs('/sites/Blog', 'Posts', { assetsDir: './img' });
    expect(effectiveFolder('/sites/Blog', 'assetsDir', 'posts')).toBe('./img');
    expect(effectiveFolder('/sites/Blog', 'contentDir', 'posts')).toBe('src/content');
    updateCollectionPrefs('/sites/Blog', 'posts', { assetsDir: '' });
    expect(stored()).toEqual({});
  });
});
