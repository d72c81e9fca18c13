import { describe, expect, it } from 'vitest';
import { contentRootInProject, rewriteMovedNoteLinks, rewriteRelativeRef, type RewriteOptions } from './rewrite';

function options(files: string[], inProject = '', copies?: string[]): RewriteOptions & { checked: string[] } {
  const checked: string[] = [];
  return {
    inProject,
    checked,
    exists: async (p) => (checked.push(p), files.includes(p)),
    ...(copies
      ? {
          copyBeside: async (path: string, dest: string) => {
            copies.push(`${path} -> ${dest}`);
            return `${dest}/${path.slice(path.lastIndexOf('/') + 1)}`;
          },
        }
      : {}),
  };
}

describe('rewriteRelativeRef', () => {
  const files = ['posts/img/a.png', 'posts/a b.png', 'posts/image.png', 'posts/img/a.PNG', 'posts/Img/a.png', 'posts/x.md'];
  it.each<[string, string | null]>([
    ['./img/a.png', '../img/a.png'],
    ['a%20b.png', '../a%20b.png'],
    ['image.png?v=2#top', '../image.png?v=2#top'],
    ['Img/a.png', '../Img/a.png'],
    ['https://h.org/a.png', null],
    ['/x.png', null],
    ['#x', null],
    ['~/x.png', null],
    ['@/x.png', null],
    ['x', null],
    ['missing.png', null],
    ['../../../up.png', null],
  ])('%s', async (value, want) => expect(await rewriteRelativeRef(value, 'posts', 'posts/2024', options(files), new Map())).toBe(want));

  it('checks the target at the old place, below the content root inside the project', async () => {
    const o = options(['src/content/posts/a.png'], 'src/content');
    expect(await rewriteRelativeRef('a.png', 'posts', 'docs', o, new Map())).toBe('../posts/a.png');
    expect(o.checked).toEqual(['src/content/posts/a.png']);
  });
});

describe('rewriteMovedNoteLinks', () => {
  it('rewrites destinations, img src and front matter, and leaves the rest', async () => {
    const files = ['posts/hero.jpg', 'posts/a.png', 'posts/a b.png', 'posts/doc.pdf'];
    const text = [
      '---',
      'image: "./hero.jpg"',
      'cover: hero.jpg',
      'slug: about',
      '# note: ./hero.jpg',
      '---',
      '![a](a.png "title") [d](<a b.png>) <img class="x" SRC=\'a.png\'>',
      '<a href="a.png">a</a> [[a.png]]',
      '[ref]: a.png',
      '```',
      '![a](a.png)',
      '```',
      '[pdf](./doc.pdf)',
    ].join('\n');
    const out = await rewriteMovedNoteLinks(text, 'posts', 'posts/2024', options(files));
    expect(out.split('\n')).toEqual([
      '---',
      'image: "../hero.jpg"',
      'cover: ../hero.jpg',
      'slug: about',
      '# note: ./hero.jpg',
      '---',
      '![a](../a.png "title") [d](<../a b.png>) <img class="x" SRC=\'../a.png\'>',
      '<a href="a.png">a</a> [[a.png]]',
      '[ref]: a.png',
      '```',
      '![a](a.png)',
      '```',
      '[pdf](../doc.pdf)',
    ]);
    expect(await rewriteMovedNoteLinks(text, 'posts', 'posts', options(files))).toBe(text);
  });

  it('copies images beside a translation once each', async () => {
    const copies: string[] = [];
    const out = await rewriteMovedNoteLinks('![a](img/a.png) ![b](img/a.png)', 'en', 'fr', options(['en/img/a.png'], '', copies));
    expect(out).toBe('![a](img/a.png) ![b](img/a.png)');
    expect(copies).toEqual(['en/img/a.png -> fr/img']);
  });
});

it.each<[string | null, string | null, string | null]>([
  ['/site', '/site', ''],
  ['/site/', '/site/src/content', 'src/content'],
  ['/site', '/sites/x', null],
  ['/Site', '/site/src', null],
  [null, '/site', null],
])('contentRootInProject(%s, %s)', (project, content, want) => expect(contentRootInProject(project, content)).toBe(want));

describe('a translation copy', () => {
  it('imports images beside the source into the copy folder, refusing folders outside the content', async () => {
    const { installFakeBridge } = await import('../testing/fake-bridge');
    const { app } = await import('../state.svelte');
    const { rewriteMovedNoteLinks, translationRewriteOptions } = await import('./rewrite');
    const bridge = installFakeBridge()
      .answer('path_exists', true)
      .answer('import_image', (a: Record<string, unknown>) => `/site/src/content/${a.relDir}/${a.nameHint}-1.png`);
    app.contentRoot = '/site/src/content';
    app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
    const out = await rewriteMovedNoteLinks('![a](img/a.png) ![b](img/a.png) ![c](../../outside.png)', 'en', 'fr', translationRewriteOptions());
    expect(out).toBe('![a](img/a-1.png) ![b](img/a-1.png) ![c](../../outside.png)');
    expect(bridge.callsOf('import_image').map((c) => c.args)).toEqual([
      { vault: '/site/src/content', relDir: 'fr/img', nameHint: 'a', sourceAbs: '/site/src/content/en/img/a.png' },
    ]);
    app.contentRoot = null;
    app.project = null;
  });
});
