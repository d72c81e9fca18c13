// @vitest-environment jsdom
// The collection cards against a scripted host whose settings file merges top-level keys as the
// core's does; the corrections of this machine land in the real browser storage.
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type ContentType, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import type { CollectionDefinition } from '../core/project/entries';
import { projectSettings } from '../project/project-settings.svelte';
import CollectionsGroup from './CollectionsGroup.svelte';

const V = '/home/u/site/src/content';
let fake: FakeBridge;
let file: Record<string, unknown>;

const overrides = () => JSON.parse(localStorage.getItem(`wexa.typeOverrides.${V}`) ?? '{}') as Record<string, Record<string, unknown>>;
const notes = (entries: [string, Record<string, unknown>][]): NoteEntry[] =>
  entries.map(([relPath, frontmatter]) => ({ path: `${V}/${relPath}`, relPath, name: relPath.split('/').pop()!, frontmatter }));
const show = (types: Partial<CollectionDefinition>[]) => {
  app.contentTypes = projectSettings.applyToTypes(types.map((t) => collectionDefinition(t))) as unknown as ContentType[];
};
const settle = async () => {
  for (let i = 0; i < 5; i++) await tick();
};
const labels = (container: HTMLElement) => [...container.querySelectorAll('.wx-set-label')].map((l) => l.textContent);

beforeEach(async () => {
  localStorage.clear();
  fake = installFakeBridge();
  file = {};
  fake.answer('read_wexa_json', () => ({ data: structuredClone(file), problem: null }));
  fake.answer('write_wexa_json', (args: Record<string, unknown>) => {
    for (const [k, v] of Object.entries(args.updates as Record<string, unknown>)) {
      if (v === null) delete file[k];
      else file[k] = v;
    }
    return null;
  });
  app.contentRoot = V;
  app.project = null;
  app.dataCollections = [];
  app.notesIndex = [];
  await projectSettings.load();
});
afterEach(() => {
  cleanup();
  app.contentRoot = null;
  app.contentTypes = [];
  app.notesIndex = [];
  app.dataCollections = [];
});

describe('the draft rows of a collection card', () => {
  it('switches between true, false and a word, and keeps words only when typed', async () => {
    show([{ id: 'blog', name: 'blog', folder: 'blog', draftField: 'status', draftMissing: 'draft' }]);
    render(CollectionsGroup, { searching: true });
    const form = screen.getByRole('combobox', { name: 'A draft of blog has' }) as HTMLSelectElement;
    expect([...form.options].map((o) => o.text)).toEqual(['status: true', 'status: false', 'status: draft, a word']);
    const without = () => screen.getByRole('combobox', { name: 'Without status, a page of blog is' }) as HTMLSelectElement;
    expect(without().value).toBe('draft');
    expect(screen.queryByRole('textbox', { name: 'Draft word of blog' })).toBeNull();

    await fireEvent.change(form, { target: { value: 'word' } });
    await settle();
    expect(overrides().blog).toMatchObject({ draftValues: { draft: 'draft', published: 'published', missing: 'published' }, draftMissing: 'published' });
    expect(without().value).toBe('published');
    const draftWord = screen.getByRole('textbox', { name: 'Draft word of blog' }) as HTMLInputElement;
    const publishedWord = screen.getByRole('textbox', { name: 'Published word of blog' }) as HTMLInputElement;
    expect(publishedWord.title).toBe('Any other value is a draft.');

    await fireEvent.change(draftWord, { target: { value: '  wip ' } });
    await fireEvent.change(publishedWord, { target: { value: '   ' } });
    await settle();
    expect(overrides().blog.draftValues).toEqual({ draft: 'wip', published: 'published', missing: 'published' });
    expect(publishedWord.value).toBe('published');
    expect([...form.options].map((o) => o.text)[2]).toBe('status: wip, a word');

    await fireEvent.change(without(), { target: { value: 'draft' } });
    await settle();
    expect(overrides().blog).toMatchObject({ draftValues: { draft: 'wip', published: 'published', missing: 'draft' }, draftMissing: 'draft' });

    await fireEvent.change(form, { target: { value: 'false' } });
    await settle();
    expect(overrides().blog).toMatchObject({ draftValues: null, draftLogic: 'false-draft' });
    expect(screen.queryByRole('textbox', { name: 'Draft word of blog' })).toBeNull();
    const live = app.contentTypes[0] as unknown as CollectionDefinition;
    expect([live.draftValues, live.draftLogic]).toEqual([null, 'false-draft']);
  });

  it('shows no draft rows while the draft field is blank', async () => {
    show([{ id: 'blog', name: 'blog', folder: 'blog', draftField: '', hasDraftStatus: false }]);
    render(CollectionsGroup, { searching: true });
    expect(screen.queryByRole('combobox', { name: 'A draft of blog has' })).toBeNull();
    await fireEvent.input(screen.getByRole('textbox', { name: 'Draft field of blog' }), { target: { value: 'hidden' } });
    await settle();
    expect((screen.getByRole('combobox', { name: 'A draft of blog has' }) as HTMLSelectElement).value).toBe('true');
    expect(screen.getByRole('combobox', { name: 'Without hidden, a page of blog is' })).toBeTruthy();
  });
});

describe('the dashboard rows of a collection card', () => {
  it('offers the front-matter keys not yet on the cards and appends the chosen one', async () => {
    app.notesIndex = notes([
      ['blog/a.md', { title: 'A', draft: false, author: 'me', rating: 3 }],
      ['blog/b.md', { title: 'B', Author: 'you', series: 'x' }],
    ]);
    file = { cardFields: { blog: ['rating'] } };
    await projectSettings.load();
    show([{ id: 'blog', name: 'blog', folder: 'blog' }]);
    render(CollectionsGroup, { searching: true });
    const add = () => screen.getByRole('combobox', { name: 'Add a field to the cards of blog' }) as HTMLSelectElement;
    expect([...add().options].map((o) => o.text)).toEqual(['Add a field', 'author', 'series']);

    await fireEvent.change(add(), { target: { value: 'series' } });
    await settle();
    expect(file.cardFields).toEqual({ blog: ['rating', 'series'] });
    expect((screen.getByRole('textbox', { name: 'Card fields of blog' }) as HTMLInputElement).value).toBe('rating, series');
    expect([...add().options].map((o) => o.text)).toEqual(['Add a field', 'author']);
    expect(add().value).toBe('');
  });

  it('shows the sections switch only for folders of pages, and lists them flat when it is off', async () => {
    app.notesIndex = notes([
      ['blog/a.md', {}],
      ['guides/setup/install.md', {}],
    ]);
    show([
      { id: 'blog', name: 'blog', folder: 'blog' },
      { id: 'guides', name: 'guides', folder: 'guides' },
    ]);
    render(CollectionsGroup, { searching: true });
    expect(screen.queryByRole('switch', { name: 'Show folders of blog as sections' })).toBeNull();
    const sections = screen.getByRole('switch', { name: 'Show folders of guides as sections' }) as HTMLInputElement;
    expect(sections.checked).toBe(true);
    await fireEvent.click(sections);
    await settle();
    expect(file.flatCollections).toEqual(['guides']);
    expect(sections.checked).toBe(false);
    await fireEvent.click(sections);
    await settle();
    expect(file.flatCollections).toBeUndefined();
  });
});

describe('the More rows of a collection card', () => {
  it('writes the front-matter image rows, the page layout and the URL switches as corrections', async () => {
    show([
      { id: 'pages', name: 'pages', folder: 'blog', routed: true, pageFiles: true, localeFolders: ['en', 'fr'], defaultLocale: 'en' },
      { id: 'docs', name: 'docs', folder: 'docs', routed: true, starlightDocs: true },
      { id: 'notes', name: 'notes', folder: 'notes' },
    ]);
    const { container } = render(CollectionsGroup, { searching: true });
    await fireEvent.input(screen.getByRole('textbox', { name: 'Frontmatter image folder of pages' }), { target: { value: ' ./img ' } });
    const path = screen.getByRole('combobox', { name: 'Frontmatter image path of pages' }) as HTMLSelectElement;
    expect([path.value, [...path.options].map((o) => o.text)]).toEqual(['auto', ['Like its other images', 'cover.png', './cover.png', '![](./cover.png)', '~/assets/cover.png']]);
    await fireEvent.change(path, { target: { value: 'markdown' } });
    await fireEvent.input(screen.getByRole('textbox', { name: 'New page layout of pages' }), { target: { value: ' src/layouts/Post.astro ' } });
    await fireEvent.click(screen.getByRole('switch', { name: 'Keep folders in URLs of pages' }));
    await fireEvent.click(screen.getByRole('switch', { name: 'Put the default locale in URLs of pages too' }));
    await settle();
    expect(overrides().pages).toEqual({
      imageFolder: './img',
      imagePathStyle: 'markdown',
      newPageLayout: 'src/layouts/Post.astro',
      keepFoldersInUrl: true,
      prefixDefaultLocale: true,
    });
    const live = app.contentTypes[0] as unknown as CollectionDefinition & { newPageLayout?: string };
    expect([live.imageFolder, live.imagePathStyle, live.newPageLayout, live.keepFoldersInUrl, live.prefixDefaultLocale]).toEqual([
      './img',
      'markdown',
      'src/layouts/Post.astro',
      true,
      true,
    ]);

    // Rows a collection cannot use are not offered.
    const cardLabels = (name: string) => labels(container.querySelector<HTMLElement>(`.wx-set-card[data-scope="${name}"]`)!);
    for (const name of ['docs', 'notes']) {
      expect(cardLabels(name)).not.toContain('New page layout');
      expect(cardLabels(name)).not.toContain('Put the default locale in URLs too');
    }
    expect(cardLabels('docs')).not.toContain('Keep folders in URLs');
    expect(cardLabels('notes')).not.toContain('Keep folders in URLs');
    expect(cardLabels('pages').slice(-8)).toEqual([
      'Frontmatter image folder',
      'Frontmatter image path',
      'Assets directory',
      'New entry fields',
      'Use the file name as the title',
      'New page layout',
      'Keep folders in URLs',
      'Put the default locale in URLs too',
    ]);
  });
});

describe('the data collection rows', () => {
  it('say where each loader reads its entries', () => {
    show([]);
    app.dataCollections = [
      { name: 'authors', loader: { kind: 'file', path: 'src/data/authors.json' }, enabled: true },
      { name: 'team', loader: { kind: 'glob', base: 'src/data/team', dir: 'src/data/team', patterns: ['*.yaml'], deep: false, customId: false }, enabled: false },
    ];
    const { container } = render(CollectionsGroup, { searching: false });
    expect([...container.querySelectorAll('.wx-set-row .wx-set-help')].map((h) => h.textContent)).toEqual([
      'Data  ·  src/data/authors.json',
      'Data  ·  src/data/team/*.yaml',
    ]);
    expect((screen.getByRole('switch', { name: 'Show team on the dashboard' }) as HTMLInputElement).checked).toBe(false);
  });
});
