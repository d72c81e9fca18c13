import { describe, expect, it } from 'vitest';
import { collectionLocales, readSiteLocales, translationPath, translationsOf } from './translations';

const none = async () => null;
const def = { folder: 'docs', localeFolders: [] as string[], defaultLocale: '' };
const notes = (...paths: [string, number][]) => paths.map(([relPath, modifiedMs]) => ({ relPath, frontmatter: null, modifiedMs }));

describe('site locales', () => {
  it('reads the docs theme locales with the root as default', async () => {
    const source = `export default defineConfig({ integrations: [starlight({ title: 'x', locales: { root: { label: "English", lang: "en" }, fr: { label: "Français" }, de: {} } })] });`;
    expect(await readSiteLocales(source, '/s/astro.config.mjs', none)).toEqual({
      locales: [
        { folder: '', label: 'English' },
        { folder: 'fr', label: 'Français' },
        { folder: 'de', label: 'de' },
      ],
      defaultFolder: '',
    });
  });

  it('follows an imported constant to its module', async () => {
    const source = `import { langs as L } from './src/i18n';\nexport default defineConfig({ integrations: [starlight({ defaultLocale: 'fr', locales: L })] });`;
    const files: Record<string, string> = { '/s/src/i18n.ts': 'export const langs = { en: { label: "English" }, fr: { label: "FR" } };' };
    expect(await readSiteLocales(source, '/s/astro.config.mjs', async (p) => files[p] ?? null)).toEqual({
      locales: [
        { folder: 'fr', label: 'FR' },
        { folder: 'en', label: 'English' },
      ],
      defaultFolder: 'fr',
    });
  });

  it('reads the framework i18n list, and none with one locale', async () => {
    expect(await readSiteLocales(`defineConfig({ i18n: { defaultLocale: "es", locales: ["en", { path: "es", codes: ["es"] }] } })`, 'a.mjs', none)).toEqual({
      locales: [
        { folder: 'es', label: 'es' },
        { folder: 'en', label: 'en' },
      ],
      defaultFolder: 'es',
    });
    expect(await readSiteLocales(`defineConfig({ i18n: { locales: ["en"] } })`, 'a.mjs', none)).toBeNull();
  });
});

describe('collection translations', () => {
  it('pairs en/ and fr/ versions and marks one behind after more than 60 s', () => {
    const t0 = 1_700_000_000_000;
    const at = (ms: number) => notes(['docs/en/guide.md', t0 + ms], ['docs/fr/guide.md', t0], ['docs/en/other.md', t0]);
    const late = translationsOf('docs/fr/guide.md', def, at(61_000), [def], null)!;
    expect(late.i18n.defaultFolder).toBe('en');
    expect(late.rows.map((r) => [r.locale, r.note?.relPath, r.current, r.original, r.behind])).toEqual([
      ['en', 'docs/en/guide.md', false, true, false],
      ['fr', 'docs/fr/guide.md', true, false, true],
    ]);
    expect(translationsOf('docs/fr/guide.md', def, at(60_000), [def], null)!.rows[1].behind).toBe(false);
  });

  it.each([
    ['notes directly in the folder too', notes(['docs/en/a.md', 0], ['docs/fr/a.md', 0], ['docs/top.md', 0])],
    ['a folder that is no locale', notes(['docs/en/a.md', 0], ['docs/guides/a.md', 0])],
    ['one locale folder', notes(['docs/en/a.md', 0])],
  ])('no locales without site locales: %s', (_name, list) => {
    expect(collectionLocales(def, list, [def], null)).toBeNull();
  });

  it('uses the site locales, the root standing for notes directly in the folder', () => {
    const site = { locales: [{ folder: '', label: 'English' }, { folder: 'fr', label: 'Français' }], defaultFolder: '' };
    const list = notes(['docs/guide.md', 0], ['docs/fr/guide.md', 0]);
    const t = translationsOf('docs/guide.md', def, list, [def], site)!;
    expect(t.rows.map((r) => [r.locale, r.note?.relPath])).toEqual([
      ['', 'docs/guide.md'],
      ['fr', 'docs/fr/guide.md'],
    ]);
    expect(translationPath('docs/guide.mdx', def, t.i18n, 'fr')).toBe('docs/fr/guide.mdx');
    expect(translationPath('docs/fr/guide.md', def, t.i18n, '')).toBe('docs/guide.md');
  });
});
