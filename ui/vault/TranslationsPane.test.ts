// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import { setSiteLocales } from '../project/translations';
import TranslationsPane from './TranslationsPane.svelte';

const V = '/home/u/site';
let fake: FakeBridge;
const T0 = 1_700_000_000_000;

const note = (rel: string, modifiedMs: number): NoteEntry => ({ path: `${V}/${rel}`, relPath: rel, name: rel, frontmatter: {}, modifiedMs });

beforeEach(() => {
  fake = installFakeBridge();
  app.contentRoot = V;
  app.project = null;
  app.tabs = [];
  setSiteLocales({
    locales: [
      { folder: 'en', label: 'English' },
      { folder: 'fr', label: 'Français' },
      { folder: 'de', label: 'Deutsch' },
      { folder: 'es', label: 'Español' },
    ],
    defaultFolder: 'en',
  });
  app.contentTypes = [collectionDefinition({ id: 'docs', folder: 'docs' })] as never;
});
afterEach(() => {
  setSiteLocales(null);
  app.contentRoot = null;
  app.active = null;
  app.contentTypes = [];
});

const rowOf = (c: HTMLElement, locale: string) => c.querySelector(`[data-locale="${locale}"]`)!;

describe('the translations pane', () => {
  it.each([
    [61_000, true],
    [59_000, false],
  ])('marks a translation behind when the original was saved %i ms after it: %s', (later, behind) => {
    app.notesIndex = [note('docs/en/intro.md', T0 + later), note('docs/fr/intro.md', T0)];
    app.active = `${V}/docs/en/intro.md`;
    const { container } = render(TranslationsPane);
    expect(rowOf(container, 'fr').textContent?.includes('Original changed since')).toBe(behind);
  });

  it('sums up the languages, opens the others and keeps this page unclickable', () => {
    app.notesIndex = [note('docs/en/intro.md', T0), note('docs/fr/intro.md', T0)];
    app.active = `${V}/docs/fr/intro.md`;
    const { container } = render(TranslationsPane);
    expect(container.querySelector('.tr-summary')?.textContent).toBe('In 2 of 4 languages.');
    expect(rowOf(container, 'fr').querySelector('button')).toBeNull();
    expect(rowOf(container, 'fr').textContent).toContain('This page');
    expect(rowOf(container, 'en').querySelector('button')?.getAttribute('title')).toBe('Open the English page');
    expect(rowOf(container, 'en').textContent).toContain('Original');
    expect(rowOf(container, 'de').querySelector('button')?.textContent).toBe('Start translation');
  });

  it('reads "Starting…" and holds every start button until the start ends', async () => {
    app.notesIndex = [note('docs/en/intro.md', T0), note('docs/fr/intro.md', T0)];
    app.active = `${V}/docs/fr/intro.md`;
    let finish: (v: unknown) => void = () => {};
    fake.answer('read_note', '---\ntitle: Intro\n---\nHi\n').answer('create_note_file', () => new Promise((r) => (finish = r)));
    fake.answer('list_vault', []).answer('scan_notes', []);
    const { container } = render(TranslationsPane);
    const starts = () => [...container.querySelectorAll<HTMLButtonElement>('.tr-start')];
    expect(starts()).toHaveLength(2);
    await fireEvent.click(starts()[0]);
    await new Promise((r) => setTimeout(r, 0));
    flushSync();
    expect(starts().map((b) => [b.textContent, b.disabled])).toEqual([
      ['Starting…', true],
      ['Start translation', true],
    ]);
    finish(null);
    await new Promise((r) => setTimeout(r, 0));
    await new Promise((r) => setTimeout(r, 0));
    flushSync();
    expect(fake.callsOf('create_note_file')[0].args.path).toBe(`${V}/docs/de/intro.md`);
    expect(starts().every((b) => !b.disabled && b.textContent === 'Start translation')).toBe(true);
  });

  it('says what is missing without an active note or a translated collection', () => {
    const { container, unmount } = render(TranslationsPane);
    expect(container.textContent).toContain('Open a page to see its translations.');
    unmount();
    app.notesIndex = [note('notes/a.md', T0)];
    app.contentTypes = [collectionDefinition({ id: 'notes', folder: 'notes' })] as never;
    app.active = `${V}/notes/a.md`;
    expect(render(TranslationsPane).container.textContent).toContain("This page's collection is not translated.");
  });
});
