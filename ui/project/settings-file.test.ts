import { describe, expect, it } from 'vitest';
import { acceptedTitleTemplate, changedKeys, normalizeSiteUrl, readSettings, storedForm, withFolder } from './settings-file';

describe('normalizeSiteUrl', () => {
  it.each([
    ['example.com/docs/', 'https://example.com/docs'],
    ['  http://example.com/  ', 'http://example.com'],
    ['localhost:4321', 'https://localhost:4321'],
    ['https://[::1]:8080/a/', 'https://[::1]:8080/a'],
    ['a b', null],
    ['intranet', null],
    ['ftp://example.com', null],
    ['', null],
    ['https://', null],
  ])('%j -> %j', (text, want) => {
    expect(normalizeSiteUrl(text)).toBe(want);
  });
});

describe('readSettings', () => {
  it('keeps only accepted values, lower-cases map keys and drops empty map members', () => {
    const s = readSettings({
      hiddenCollections: ['blog', 3, 'Docs'],
      linkForm: 'wiki',
      theme: 'a b',
      site: 'example.com/',
      buildFormat: 'directory',
      redirects: 'yes',
      titleTemplate: 'no placeholder',
      mermaidRenderer: 'merman',
      markdownFeatures: { math: false, nonsense: true, callouts: 'on' },
      coverFit: { Blog: 'contain', docs: 'cover' },
      cardFields: { Blog: ['extra', 1], docs: [] },
      wrapFieldText: { BLOG: true, docs: 'yes' },
    });
    expect(s).toMatchObject({
      hiddenCollections: ['blog', 'Docs'],
      linkForm: null,
      theme: null,
      site: 'https://example.com',
      buildFormat: 'directory',
      redirects: null,
      titleTemplate: null,
      mermaidRenderer: 'merman',
      markdownFeatures: { math: false },
      coverFit: { blog: 'contain' },
      cardFields: { blog: ['extra'] },
      wrapFieldText: { blog: true },
    });
  });

  it('takes a title template only with %s', () => {
    expect(acceptedTitleTemplate('  %s | Site ')).toBe('%s | Site');
    expect(acceptedTitleTemplate('Site')).toBeNull();
  });
});

describe('changedKeys', () => {
  it('sends only what the user changed, so values it does not understand stay', () => {
    const read = readSettings({ linkForm: 'wiki', theme: 'a b', redirects: false, hiddenCollections: ['blog'] });
    expect(changedKeys(read, { ...read, redirects: true })).toEqual({ redirects: true });
  });

  it('sends null for a cleared key and nothing when nothing changed', () => {
    const read = readSettings({ hiddenCollections: ['blog'], markdownFeatures: { math: true } });
    expect(changedKeys(read, { ...read })).toEqual({});
    expect(changedKeys(read, { ...read, hiddenCollections: [], markdownFeatures: {} })).toEqual({ hiddenCollections: null, markdownFeatures: null });
  });

  it('never sends the card maps', () => {
    const read = readSettings(null);
    expect(changedKeys(read, { ...read, coverFit: { blog: 'contain' } })).toEqual({});
    expect(storedForm('shownPaths', read)).toBeNull();
  });
});

describe('withFolder', () => {
  it('adds and removes ignoring case, sorted', () => {
    expect(withFolder(['docs', 'Blog'], 'blog', false)).toEqual(['docs']);
    expect(withFolder(['docs'], 'Blog', true)).toEqual(['Blog', 'docs']);
    expect(withFolder(['BLOG', 'docs'], 'blog', true)).toEqual(['blog', 'docs']);
  });
});
