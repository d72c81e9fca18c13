// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fake-bridge';
import { prefsGetValue, prefsReset } from './prefs';
import {
  defaultSettings,
  loadSettings,
  settings,
  settingsApplyLocal,
  settingsLoadAndApply,
  settingsReset,
  settingsSave,
  type Settings,
} from './settings.svelte';

const loaded = (stored: Record<string, unknown>): Settings => {
  const s = defaultSettings();
  loadSettings(stored, s);
  return s;
};

describe('settings load rules', () => {
  it.each<[string, Record<string, unknown>, Partial<Settings>]>([
    ['zoom kept within -4..6', { zoomLevel: 9 }, { zoomLevel: 6 }],
    ['zoom as text ignored', { zoomLevel: '2' }, { zoomLevel: 0 }],
    ['zoom 2 taken', { zoomLevel: 2 }, { zoomLevel: 2 }],
    ['sidebar clamped', { sidebarWidth: 900, rightPanelWidth: 100 }, { sidebarWidth: 480, rightPanelWidth: 240 }],
    ['present but not a number takes the minimum', { sidebarWidth: null, fontSize: '16' }, { sidebarWidth: 180, fontSize: 12 }],
    ['font size 30 loads as 22', { fontSize: 30 }, { fontSize: 22 }],
    ['image width -1, 500, 1000.6', { imageMaxWidth: -1 }, { imageMaxWidth: 0 }],
    ['image width 500', { imageMaxWidth: 500 }, { imageMaxWidth: 640 }],
    ['image width 1000.6', { imageMaxWidth: 1000.6 }, { imageMaxWidth: 1001 }],
    ['unknown accent keeps the default', { accent: 'unknown' }, { accent: 'manuscript' }],
    ['choices', { scheme: 'light', zenExitButton: 'always', explorerSort: 'size' }, { scheme: 'light', zenExitButton: 'always', explorerSort: 'name-asc' }],
    ['booleans must be booleans', { showStatusBar: 0, hasOnboarded: true }, { showStatusBar: true, hasOnboarded: true }],
    ['seo numbers clamped, other types leave the default', { seoTitleMin: 0, seoDescMax: 'x' }, { seoTitleMin: 1, seoDescMax: 160 }],
    ['date format needs a token outside brackets', { dateFormat: '[YYYY]' }, { dateFormat: 'YYYY-MM-DD' }],
    ['dotted date format taken', { dateFormat: 'DD.MM.YYYY' }, { dateFormat: 'DD.MM.YYYY' }],
    ['filter lists', { ignoreFilters: ['drafts', ' ', '/abs', 3], hiddenExplorerTools: ['', 'new'] }, { ignoreFilters: ['drafts'], hiddenExplorerTools: ['new'] }],
    ['font family cut to 120', { customFontFamily: 'x'.repeat(130) }, { customFontFamily: 'x'.repeat(120) }],
    ['search limit as text ignored', { searchLimit: '50' }, { searchLimit: 100 }],
    ['search numbers clamped', { searchMinChars: 0, searchDebounceMs: 5000, searchLimit: 10 }, { searchMinChars: 1, searchDebounceMs: 1000, searchLimit: 20 }],
    ['a folder without a mode means the folder', { attachmentFolder: 'assets' }, { attachmentMode: 'folder', attachmentFolder: 'assets' }],
    ['an unknown mode with a folder means the folder', { attachmentFolder: 'img', attachmentMode: 'x' }, { attachmentMode: 'folder' }],
    ['a blank folder keeps the mode', { attachmentFolder: ' ' }, { attachmentMode: 'auto' }],
    ['a stated mode wins over the folder', { attachmentFolder: 'assets', attachmentMode: 'beside' }, { attachmentMode: 'beside' }],
    ['site choices', { trailingSlashMode: 'never', focusLevel: 'custom', stockProvider: 'flickr' }, { trailingSlashMode: 'never', focusLevel: 'custom', stockProvider: 'unsplash' }],
    ['trusted roots keep texts', { devServerTrustedRoots: ['/v/site', '', 7] }, { devServerTrustedRoots: ['/v/site'] }],
    ['kept after a restart', { pasteHtmlAsMarkdown: false, indentWithTabs: false, siteShowAdvanced: false, zoomLevel: 2 }, { pasteHtmlAsMarkdown: false, indentWithTabs: false, siteShowAdvanced: false, zoomLevel: 2 }],
    ['version 1 turns spell checking back on', { spellcheck: false }, { spellcheck: true, settingsVersion: 2 }],
    ['version 2 keeps spell checking off', { spellcheck: false, settingsVersion: 2 }, { spellcheck: false, settingsVersion: 2 }],
    ['a newer version is kept', { spellcheck: false, settingsVersion: 3 }, { spellcheck: false, settingsVersion: 3 }],
    ['a version that is not a number is the first', { spellcheck: false, settingsVersion: '2' }, { spellcheck: true, settingsVersion: 2 }],
  ])('%s', (_name, stored, want) => expect(loaded(stored)).toMatchObject(want));

  it('keeps the first snippet of an id and drops broken ones', () => {
    const s = loaded({
      textSnippets: [
        { id: 'a', name: 'A', body: '1', extra: true },
        { id: 'a', name: 'A again', body: '2' },
        { id: '', name: 'empty', body: '' },
        { id: 'b', name: 'B' },
        'junk',
      ],
      cssSnippets: { wide: true, narrow: 'yes' },
    });
    expect(s.textSnippets).toEqual([{ id: 'a', name: 'A', body: '1' }]);
    expect(s.cssSnippets).toEqual({ wide: true });
  });

  it('ignores a stored value that is not an object', () => {
    for (const stored of [null, [], 'text', 3]) {
      const s = defaultSettings();
      loadSettings(stored, s);
      expect(s).toEqual(defaultSettings());
    }
  });
});

describe('settings store', () => {
  let fake: FakeBridge;
  beforeEach(() => {
    prefsReset();
    localStorage.clear();
    Object.assign(settings, defaultSettings());
    fake = installFakeBridge().answer('prefs_set', null);
  });
  const stored = () => fake.callsOf('prefs_set').map((c) => (c.args.value as { settings: Settings }).settings);
  const plain = (v: unknown) => JSON.parse(JSON.stringify(v));
  const local = () => JSON.parse(localStorage.getItem('wexa.settings') ?? 'null');

  it('saves a migrated version-1 copy as version 2 once the file is read', async () => {
    localStorage.setItem('wexa.settings', JSON.stringify({ spellcheck: false, fontSize: 18 }));
    settingsApplyLocal();
    expect(settings).toMatchObject({ spellcheck: true, fontSize: 18, settingsVersion: 2 });
    expect(fake.callsOf('prefs_set')).toHaveLength(0);
    fake.answer('prefs_get', { settings: { spellcheck: false, fontSize: 18 } });
    await settingsLoadAndApply();
    expect(stored()).toHaveLength(1);
    expect(stored()[0]).toMatchObject({ spellcheck: true, fontSize: 18, settingsVersion: 2 });
  });

  it('keeps a newer version through a save and writes nothing at start for it', async () => {
    fake.answer('prefs_get', { settings: { settingsVersion: 3, spellcheck: false } });
    await settingsLoadAndApply();
    expect(fake.callsOf('prefs_set')).toHaveLength(0);
    settingsSave();
    expect(stored()[0]).toMatchObject({ settingsVersion: 3, spellcheck: false });
  });

  it('takes defaults when the preferences file cannot be read', async () => {
    fake.fail('prefs_get', 'Wexa could not read its settings file (Permission denied (os error 13)).');
    await settingsLoadAndApply();
    expect(plain(settings)).toEqual(defaultSettings());
  });

  it('keeps stock-photo keys out of local storage but sends them to the file', async () => {
    localStorage.setItem('wexa.settings', JSON.stringify({ pexelsKey: 'old-secret', fontSize: 17 }));
    fake.answer('prefs_get', { settings: { unsplashKey: 'u-secret' } });
    settingsApplyLocal();
    await settingsLoadAndApply();
    // Start rewrites the mirror, dropping what an older copy kept there.
    expect(local()).toMatchObject({ fontSize: 17 });
    expect(local()).not.toHaveProperty('pexelsKey');
    expect(local()).not.toHaveProperty('unsplashKey');
    settings.pixabayKey = 'p-secret';
    settingsSave();
    expect(stored().at(-1)).toMatchObject({ unsplashKey: 'u-secret', pixabayKey: 'p-secret' });
    expect(localStorage.getItem('wexa.settings')).not.toMatch(/secret/);
    expect((prefsGetValue('settings') as Settings).pixabayKey).toBe('p-secret');
  });

  it('resets everything but the snippets, the stock keys and the onboarding mark', () => {
    const mine = [
      { id: 'a', name: 'A', body: 'a' },
      { id: 'b', name: 'B', body: 'b' },
      { id: 'c', name: 'C', body: 'c' },
    ];
    for (const onboarded of [true, false]) {
      Object.assign(settings, {
        textSnippets: mine,
        unsplashProxy: 'https://proxy.test',
        unsplashKey: 'k1',
        pexelsKey: 'k2',
        pixabayKey: 'k3',
        hasOnboarded: onboarded,
        fontSize: 20,
        accent: 'nord',
        devServerTrustedRoots: ['/v/site'],
      });
      settingsReset();
      expect(plain(settings)).toEqual({
        ...defaultSettings(),
        textSnippets: mine,
        unsplashProxy: 'https://proxy.test',
        unsplashKey: 'k1',
        pexelsKey: 'k2',
        pixabayKey: 'k3',
        hasOnboarded: onboarded,
      });
    }
    expect(stored()).toHaveLength(2);
  });
});
