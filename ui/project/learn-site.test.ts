import { describe, expect, it } from 'vitest';
import type { ProjectModel } from './learn';
import { contentRootInProject, projectRootForPath, withPseudoCollections } from './learn-site';

const model = (more: Partial<ProjectModel> = {}): ProjectModel => ({
  collections: [],
  routes: [],
  contentConfigSource: null,
  hasMdx: false,
  themeFamily: '',
  defaultLocale: null,
  entryRoutePrefixes: [],
  astroPageCount: 0,
  prefixDefaultLocale: null,
  ...more,
});
const notes = (...paths: string[]) => paths.map((relPath) => ({ relPath, frontmatter: null }));

describe('where the content root lies', () => {
  it.each([
    ['/s/src/content', '/s', 'src/content'],
    ['/s', '/s', ''],
    ['/other', '/s', ''],
    ['/s/Src/Pages', '/s/src', ''],
    [null, '/s', ''],
  ])('%s in %s -> %j', (root, project, want) => {
    expect(contentRootInProject(root, project)).toBe(want);
  });

  it('gives the project root only for paths outside the content root', () => {
    expect(projectRootForPath('/s/astro.config.mjs', '/s/src/content', '/s')).toBe('/s');
    expect(projectRootForPath('/s/src/content/a.md', '/s/src/content', '/s')).toBeNull();
    expect(projectRootForPath('/elsewhere/a.md', '/s/src/content', '/s')).toBeNull();
  });
});

describe('pseudo-collections', () => {
  it('one collection with an empty folder for notes directly in a pages folder', () => {
    const m = withPseudoCollections(model({ contentConfigSource: 'defineCollection' }), notes('a.md', 'b.md'), [], 'src/pages/blog')!;
    expect(m.collections.map((c) => [c.name, c.folder])).toEqual([['blog', '']]);
    expect(m.contentConfigSource).toBeNull();
  });

  it('one per top-level folder holding notes, leaving out site folders outside a pages folder', () => {
    const m = withPseudoCollections(model(), notes('posts/a.md', 'assets/b.md', 'top.md'), ['posts', 'assets', 'empty'], 'content')!;
    expect(m.collections.map((c) => [c.name, c.folder])).toEqual([
      ['content', ''],
      ['posts', 'posts'],
    ]);
    const pages = withPseudoCollections(model(), notes('assets/b.md'), ['assets'], 'src/pages')!;
    expect(pages.collections.map((c) => c.name)).toEqual(['assets']);
  });

  it('keeps a model with collections, and pages compare exactly', () => {
    const learned = model({ collections: [{ name: 'blog', folderNotes: 0, fileNotes: 1, mdxCount: 0, mdCount: 1 }] });
    expect(withPseudoCollections(learned, notes('blog/a.md'), ['blog'], 'src/content')).toBe(learned);
    expect(withPseudoCollections(learned, notes('a.md'), [], 'src/Pages/blog')).toBe(learned);
  });
});
