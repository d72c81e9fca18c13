import { describe, expect, it } from 'vitest';
import { defaultSettings, loadSettings, type Settings } from './settings.svelte';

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
