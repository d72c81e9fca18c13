import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import { setSiteLocales } from '../project/translations';
import { settings, defaultSettings } from '../core/prefs/settings.svelte';
import { startTranslation, translatedFrontmatter, translatedSlug } from './translation';

const P = '/home/u/proj';
const V = `${P}/src/content`;
let fake: FakeBridge;

const note = (rel: string, frontmatter: Record<string, unknown> = {}): NoteEntry => ({ path: `${V}/${rel}`, relPath: rel, name: rel, frontmatter });

describe('the copy slug', () => {
  it.each([
    ['fr/hello', 'fr', 'de', false, 'de/hello'],
    ['fr', 'fr', 'de', false, 'de'],
    ['hello', 'fr', 'de', false, null],
    ['hello', 'fr', 'de', true, 'de/hello'],
    ['fr/hello', 'fr', '', false, 'hello'],
    ['france/x', 'fr', 'de', false, null],
  ])('%j from %j into %j (docs %s) is %j', (slug, from, to, docs, want) => {
    expect(translatedSlug(slug, from, to, docs)).toBe(want);
  });
});

describe('the copy front matter', () => {
  const map = (s: string) => (s === 'drop' ? null : `de/${s}`);
  it.each([
    ['---\ntitle: A\naliases:\n  - old\n  - older\nredirects: [/x/]\nslug: fr\n---\nBody\n', '---\ntitle: A\nslug: de/fr\n---\nBody\n'],
    ['---\nslug: "a b"  # note\n---\n', '---\nslug: "de/a b"\n---\n'],
    ["---\nslug: 'it''s'\n---\n", '---\nslug: "de/it\'s"\n---\n'],
    ['---\nslug: drop\ntitle: T\n---\n', '---\ntitle: T\n---\n'],
    ['---\nslug:\n  deep\ntitle: T\n---\n', '---\ntitle: T\n---\n'],
    ['---\r\ntitle: A\r\nredirects:\r\n  - /y/\r\n---\r\n', '---\r\ntitle: A\r\n---\r\n'],
    ['---\ntitle: Same\n---\nslug: body\n', '---\ntitle: Same\n---\nslug: body\n'],
    ['No front matter\n', 'No front matter\n'],
  ])('%j becomes %j', (text, want) => {
    expect(translatedFrontmatter(text, 'redirects', map)).toBe(want);
  });
});

describe('starting a translation', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    fake = installFakeBridge();
    Object.assign(settings, defaultSettings());
    app.contentRoot = V;
    app.project = { root: P } as never;
    app.tabs = [];
    app.active = null;
    setSiteLocales({
      locales: [
        { folder: 'fr', label: 'Français' },
        { folder: 'de', label: 'Deutsch' },
      ],
      defaultFolder: 'fr',
    });
    app.contentTypes = [collectionDefinition({ id: 'docs', folder: 'docs' })] as never;
    app.notesIndex = [note('docs/fr/hello.md'), note('docs/de/other.md')];
    fake
      .answer('read_note', '---\ntitle: Bonjour\nslug: fr/hello\naliases: [salut]\nredirects:\n  - /old/\n---\n![Pic](./pic.png)\n')
      .answer('path_exists', (a: Record<string, unknown>) => a.path === `${P}/src/content/docs/fr/pic.png`)
      .answer('import_image', `${V}/docs/de/pic.png`)
      .answer('create_note_file', null)
      .answer('list_vault', [])
      .answer('scan_notes', []);
  });
  afterEach(() => {
    vi.useRealTimers();
    setSiteLocales(null);
    app.contentRoot = null;
    app.project = null;
    app.contentTypes = [];
  });

  it('creates the copy with its slug moved, the two keys removed and the beside image copied, then opens it', async () => {
    await startTranslation(`${V}/docs/fr/hello.md`, { folder: 'de', label: 'Deutsch' });
    expect(fake.callsOf('import_image').map((c) => c.args)).toEqual([
      { vault: V, relDir: 'docs/de', nameHint: 'pic', sourceAbs: `${P}/src/content/docs/fr/pic.png` },
    ]);
    expect(fake.callsOf('create_note_file').map((c) => c.args)).toEqual([
      { vault: V, path: `${V}/docs/de/hello.md`, content: '---\ntitle: Bonjour\nslug: de/hello\n---\n![Pic](./pic.png)\n' },
    ]);
    expect(app.active).toBe(`${V}/docs/de/hello.md`);
    expect(app.status).toBe('Started the Deutsch translation from a copy of the original.');
  });

  it('says why when the copy cannot be made', async () => {
    fake.fail('create_note_file', `${V}/docs/de/hello.md already exists`);
    await startTranslation(`${V}/docs/fr/hello.md`, { folder: 'de', label: 'Deutsch' });
    expect(app.status).toBe('Could not start the Deutsch translation: Something with that name already exists here.');
    expect(app.active).toBeNull();
  });
});
