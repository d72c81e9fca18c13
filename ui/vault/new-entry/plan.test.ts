import { describe, expect, it } from 'vitest';
import { collectionDefinition } from '../../core/project/definition-fixture';
import type { EntryNote } from '../../core/project/entries';
import {
  patternWarning,
  patternWarningText,
  plannedAddress,
  plannedPath,
  readOrder,
  sectionPath,
  settleChoice,
  shapeOf,
  submitBlocked,
  type Choice,
  type PlanInputs,
  type PlanType,
} from './plan';

const note = (relPath: string, frontmatter: Record<string, unknown> = {}): EntryNote => ({ relPath, frontmatter });
const type = (over: Partial<PlanType>): PlanType => collectionDefinition(over);
const inputs = (types: PlanType[], notes: EntryNote[], keeps = false): PlanInputs => ({
  types,
  notes,
  tree: [],
  contentRoot: '/v',
  keepsTitles: () => keeps,
});
const choice = (over: Partial<Choice> = {}): Choice => ({ typeId: 'docs', section: '', locale: '', localeSection: '', ...over });

/// The choice a fresh dialog settles on, as the dialog runs it: first pass with the preselection.
function settled(t: PlanType, all: PlanInputs, start: Choice = choice(), preselected: string | null = null) {
  const shape = shapeOf(t, all, start, preselected);
  return { shape, choice: settleChoice(start, shape, t, preselected, true) };
}

describe('locales and sections', () => {
  const docs = type({ id: 'docs', folder: 'docs', defaultLocale: 'FR', orderField: 'order' });
  it('folders that look like locales are locales, the default one chosen ignoring case', () => {
    const all = inputs([docs], [note('docs/en/a.md'), note('docs/fr/a.md'), note('docs/fr/guides/b.md'), note('docs/fr/guides/c.md')]);
    const { shape, choice: c } = settled(docs, all);
    expect(shape.locales).toEqual(['en', 'fr']);
    expect(c.locale).toBe('fr');
    // Entries lie directly in fr, so "Top level" stays chosen.
    expect([shape.localeSections, shape.localeTopLevel, c.localeSection]).toEqual([['guides'], true, '']);
    expect(sectionPath({ ...c, localeSection: 'guides' }, shape)).toBe('fr/guides');
    expect(submitBlocked(docs, 'Hi', c, shape)).toBe(false);
  });

  it.each([
    // Every entry sits in a section: no "Top level", the first section is chosen.
    ['sections only', [note('docs/guides/a.md'), note('docs/guides/b.md'), note('docs/reference/c.md'), note('docs/reference/d.md')], false, 'guides'],
    ['sections and top-level entries', [note('docs/guides/a.md'), note('docs/guides/b.md'), note('docs/reference/c.md'), note('docs/top.md')], true, ''],
  ])('%s', (_, notes, topLevel, section) => {
    const { shape, choice: c } = settled(docs, inputs([docs], notes));
    expect(shape.locales).toEqual([]);
    expect(shape.sections.map((s) => s.value)).toEqual(['guides', 'reference']);
    expect(shape.topLevel).toBe(topLevel);
    expect(c.section).toBe(section);
    // Without "Top level" an empty section blocks the submit.
    expect(submitBlocked(docs, 'Hi', { ...c, section: '' }, shape)).toBe(!topLevel);
  });

  it('labels sections by their own page or their readable folder name, nested with " › "', () => {
    const notes = [
      note('docs/getting-started/index.md', { title: 'Start here' }),
      note('docs/getting-started/install/linux.md'),
      note('docs/getting-started/install/mac.md'),
      note('docs/api_ref/a.md'),
    ];
    const { shape } = settled(docs, inputs([docs], notes), choice(), 'misc');
    expect(shape.sections).toEqual([
      { value: 'api_ref', label: 'Api ref' },
      { value: 'getting-started', label: 'Start here' },
      { value: 'getting-started/install', label: 'Start here › Install' },
      // The preselected section comes after the tree's.
      { value: 'misc', label: 'Misc' },
    ]);
    expect(settled(docs, inputs([docs], notes), choice(), 'misc').choice.section).toBe('misc');
  });

  it('a locale collection without a locale, and a blank title, block the submit', () => {
    const all = inputs([docs], [note('docs/en/a.md'), note('docs/fr/a.md')]);
    const { shape, choice: c } = settled(docs, all);
    expect(submitBlocked(docs, 'Hi', { ...c, locale: '' }, shape)).toBe(true);
    expect(submitBlocked(docs, '   ', c, shape)).toBe(true);
    expect(submitBlocked(undefined, 'Hi', c, shape)).toBe(true);
  });
});

describe('the planned path', () => {
  const blog = type({ id: 'blog', folder: 'blog', routed: true });
  const posts = [note('blog/hello-world.md'), note('blog/Hello.md'), note('blog/trip/index.md')];
  it.each([
    ['a taken name gets the first "-1"', blog, 'Hello World', false, 'blog/hello-world-1.md'],
    ['folder organisation', type({ id: 'blog', folder: 'blog', fileOrganization: 'folder' }), 'Trip', false, 'blog/trip-1/index.md'],
    ['titles kept as names', blog, 'Hello World', true, 'blog/Hello World.md'],
    // Hello.md is another name than hello.md.
    ['names compare exactly', blog, 'hello', false, 'blog/hello.md'],
    ['mdx', type({ id: 'blog', folder: 'blog', extension: 'mdx' }), 'New', false, 'blog/new.mdx'],
  ])('%s', (_, t, title, keeps, path) => {
    expect(plannedPath(t, title, '', inputs([t], posts, keeps))).toBe(path);
  });

  it('titles kept as names: a taken one gets "-1" before the extension', () => {
    expect(plannedPath(blog, 'Hello World', '', inputs([blog], [note('blog/Hello World.md')], true))).toBe('blog/Hello World-1.md');
  });

  it('follows the section and shows the address', () => {
    const path = plannedPath(blog, 'New Post', 'travel/2024', inputs([blog], posts));
    expect(path).toBe('blog/travel/2024/new-post.md');
    expect(plannedAddress(blog, path)).toBe('/travel/2024/new-post/');
    expect(plannedAddress({ ...blog, routed: false }, path)).toBe('');
  });

  it('warns when the patterns leave the path out', () => {
    const t = type({ id: 'blog', name: 'Blog', folder: 'blog', pattern: ['**/*.md', 'posts/*.mdx'], extension: 'mdx' });
    const path = plannedPath(t, 'New', '', inputs([t], []));
    const w = patternWarning(t, 'New', path);
    expect(w && patternWarningText(w)).toBe(
      "Blog only loads files matching **/*.md, posts/*.mdx, so this page would not be on your site. If that's wrong, you can still create it.",
    );
    expect(patternWarning(t, 'New', 'blog/posts/new.mdx')).toBeNull();
    expect(patternWarning(t, ' ', path)).toBeNull();
  });
});

describe('the order text', () => {
  it.each([
    ['', null],
    [' 2 ', 2],
    ['1.5', 1.5],
    ['abc', undefined],
    ['Infinity', undefined],
  ])('%j', (text, want) => expect(readOrder(text)).toBe(want));
});
