import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type ContentType, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import { schemaStore } from '../project/schemas.svelte';
import type { SchemaField } from '../project/json-schema';
import { matchNotes, problemsWarning, publishChecks, warningText } from './publishChecks.svelte';
import type { Change } from './publishTexts';

const SITE = '/site';
const note = (rel: string): NoteEntry => ({ path: `${SITE}/src/content/${rel}`, relPath: rel, name: rel.split('/').pop()!, frontmatter: {} });
const change = (path: string, status = 'modified', outside = false): Change => ({ path, status, outside });
const field = (name: string, kind: SchemaField['kind'], required = true): SchemaField => ({ name, kind, required });

let fake: FakeBridge;
let files: Record<string, string>;

beforeEach(() => {
  files = {};
  fake = installFakeBridge().answer('read_file_bytes', (args: Record<string, unknown>) => {
    const text = files[args.path as string];
    if (text === undefined) throw new Error('No such file or directory (os error 2)');
    return [...new TextEncoder().encode(text)];
  });
  app.contentRoot = `${SITE}/src/content`;
  app.project = { root: SITE, hasAstro: true, packageManager: 'npm' };
  app.contentTypes = [collectionDefinition({ id: 'blog', name: 'Blog', folder: 'blog', collection: 'blog', linkBasePath: '/blog', routed: true } as never)] as unknown as ContentType[];
  schemaStore.set(
    new Map([['blog', { collection: 'blog', fields: { title: field('title', 'string') }, order: ['title'], synced: true }]]),
  );
  app.siteDialect = { features: { comments: { renders: false } } };
});

describe('matching notes to changes', () => {
  it('leaves deleted posts out, tags a folder’s notes with their own paths, and compares paths exactly', () => {
    const notes = [note('blog/gone.md'), note('blog/new/a.md'), note('blog/new/b.md'), note('blog/README.md'), note('blog/readme.md')];
    const changes = [
      change('src/content/blog/gone.md', 'deleted'),
      change('src/content/blog/new/', 'untracked'),
      change('src/content/blog/README.md'),
      change('astro.config.mjs', 'modified', true),
    ];
    expect(matchNotes(changes, notes, SITE).map((m) => m.shown)).toEqual([
      'src/content/blog/new/a.md',
      'src/content/blog/new/b.md',
      'src/content/blog/README.md',
    ]);
  });
});

describe('running the checks', () => {
  beforeEach(() => {
    app.notesIndex = [note('blog/new/a.md'), note('blog/b.md'), note('blog/gone.md')];
    files[`${SITE}/src/content/blog/new/a.md`] = '---\ndraft: true\n---\nHello %%hidden%% world\n';
    files[`${SITE}/src/content/blog/b.md`] =
      '---\ntitle: B\n---\nSee [gone](/blog/missing-post), [ok](/blog/b), ![img](/blog/pic), [file](/images/a.png), [cdn](//x) and `[code](/blog/nope)`.\n\n[ref]: /blog/also-missing\n';
    files[`${SITE}/src/content/blog/gone.md`] = '---\n---\n%%x%%\n';
  });
  const changes = [change('src/content/blog/new/', 'untracked'), change('src/content/blog/b.md'), change('src/content/blog/gone.md', 'deleted')];

  it('reports problems and comments on the folder’s row, never for a deleted post', async () => {
    await publishChecks.run(changes, SITE);
    expect(publishChecks.comments).toEqual(['src/content/blog/new/a.md']);
    expect(publishChecks.problems).toEqual([
      { path: 'src/content/blog/new/a.md', problems: [{ message: 'title is required, and this page does not have it.', sure: true }] },
    ]);
    expect(publishChecks.tags(changes[0]).map((t) => t.label)).toEqual(['Build error', 'Has comments']);
    expect(publishChecks.brokenLinks).toEqual([
      { path: 'src/content/blog/b.md', href: '/blog/missing-post' },
      { path: 'src/content/blog/b.md', href: '/blog/also-missing' },
    ]);
    expect(publishChecks.tags(changes[1]).map((t) => t.label)).toEqual(['Broken link']);
    expect(publishChecks.warnings().map(warningText)).toEqual([
      "A post you are publishing has frontmatter your site's build will reject, so the deploy will fail. In src/content/blog/new/a.md: title is required, and this page does not have it.",
      '2 links in what you are publishing point to a page your site does not have, such as /blog/missing-post in src/content/blog/b.md. It may have been renamed or deleted.',
      'A post you are publishing has %%comments%% in it, and your site does not remove them, so publishing puts them on the page.',
    ]);
  });

  it('gives no comments warning on a site whose renderer removes them', async () => {
    app.siteDialect = { features: { comments: { renders: true } } };
    await publishChecks.run(changes, SITE);
    expect(publishChecks.comments).toEqual([]);
  });

  it('drops the results of an older run', async () => {
    fake.answer('read_file_bytes', (args: Record<string, unknown>) => [...new TextEncoder().encode(files[args.path as string])], 20);
    const older = publishChecks.run(changes, SITE);
    const newer = publishChecks.run([change('src/content/blog/b.md')], SITE);
    await Promise.all([older, newer]);
    expect([publishChecks.problems, publishChecks.comments, publishChecks.done]).toEqual([[], [], true]);
  });

  it('skips a note it cannot read', async () => {
    delete files[`${SITE}/src/content/blog/new/a.md`];
    await publishChecks.run(changes, SITE);
    expect([publishChecks.problems, publishChecks.comments, publishChecks.done]).toEqual([[], [], true]);
  });
});

describe('the problems warning', () => {
  it.each([
    [
      'two warnings and no error',
      [{ path: 'a.md', problems: [{ message: 'one', sure: false }, { message: 'two', sure: false }] }],
      "A post you are publishing has something your site's build may trip on. In a.md: one It has 1 more, listed on its tag.",
    ],
    [
      'the first error featured',
      [
        { path: 'a.md', problems: [{ message: 'soft', sure: false }] },
        { path: 'b.md', problems: [{ message: 'soft b', sure: false }, { message: 'hard', sure: true }] },
      ],
      "2 posts you are publishing have frontmatter your site's build will reject, so the deploy will fail. In b.md: hard It has 1 more, listed on its tag.",
    ],
  ])('%s', (_name, entries, text) => {
    expect(warningText(problemsWarning(entries))).toBe(text);
  });
});
