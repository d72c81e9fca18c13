import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { settings, settingsReset } from '../core/prefs/settings.svelte';
import { prefsLoad, prefsReset } from '../core/prefs/prefs';
import { updateProjectPrefs } from '../prefs/project-prefs';
import { dominantImagePattern, imageAttachmentTarget, imageLinkFor, imageReferences, activeImageTarget, type PatternVote } from './placement';

const P = '/site';
const V = '/site/src/content';

let fake: FakeBridge;
/// Notes on disk (by path relative to the content folder, newest first) and other files that exist.
function site(notes: Record<string, string>, files: string[] = []) {
  const names = Object.keys(notes);
  app.notesIndex = names.map((rel, i): NoteEntry => ({ path: `${V}/${rel}`, relPath: rel, name: rel.split('/').pop() ?? rel, frontmatter: null, modifiedMs: 1000 - i }));
  const existing = new Set([...names.map((n) => `${V}/${n}`), ...files]);
  fake.answer('read_note', (a: Record<string, unknown>) => {
    const rel = String(a.path).slice(V.length + 1);
    if (!(rel in notes)) throw new Error('no such file');
    return notes[rel];
  });
  fake.answer('path_exists', (a: Record<string, unknown>) => existing.has(String(a.path)));
}

beforeEach(async () => {
  prefsReset();
  fake = installFakeBridge().answer('prefs_get', {}).answer('prefs_set', null);
  await prefsLoad();
  settingsReset();
  app.contentRoot = V;
  app.project = { root: P, hasAstro: true, packageManager: 'pnpm' };
  app.contentTypes = [
    { id: 'blog', name: 'Blog', folder: 'blog' },
    { id: 'posts', name: 'Posts', folder: 'posts' },
  ];
});
afterEach(() => {
  app.notesIndex = [];
  app.contentTypes = [];
  app.project = null;
  app.contentRoot = null;
  app.tabs = [];
  app.active = null;
});

describe('where a new image goes', () => {
  it.each<[string, Record<string, string>, string[], string, Partial<ReturnType<typeof Object>>]>([
    [
      'a ./images/ habit of the collection',
      { 'blog/a.md': '![x](./images/a.png)', 'blog/b.md': 'text ![y](./images/b.jpg)' },
      [],
      'blog/new.md',
      { relDir: 'blog/images', root: 'vault', linkStyle: 'note-relative', dotSlash: true, reason: 'matched existing images in this collection' },
    ],
    [
      'site-absolute links to files in public/images',
      { 'blog/a.md': '![x](/images/a.png)', 'blog/b.md': '![y](/images/b.png)' },
      [`${P}/public/images/a.png`, `${P}/public/images/b.png`],
      'blog/new.md',
      { relDir: 'public/images', root: 'project', linkStyle: 'site-absolute' },
    ],
    [
      'two ./a.png and one a.png: beside, ./ by majority',
      { 'blog/a.md': '![](./a.png)', 'blog/b.md': '![](./b.png)', 'blog/c.md': '![](c.png)' },
      [],
      'blog/new.md',
      { relDir: 'blog', linkStyle: 'note-relative', dotSlash: true },
    ],
    [
      'a tie goes to the first seen (the note itself first)',
      { 'blog/a.md': '![](./pics/a.png)' },
      [],
      'blog/new.md',
      { relDir: 'blog/shots', dotSlash: true },
    ],
    [
      'references in code, remote images and a .pdf teach nothing',
      {
        'blog/a.md': '```md\n![](./code/a.png)\n```\nand `![](./inline/b.png)` and ![](https://x.test/c.png) and ![](./d.pdf)',
      },
      [],
      'blog/new.md',
      { relDir: 'blog', dotSlash: true, reason: 'auto default: beside note, note-relative link' },
    ],
    [
      'the site elsewhere when the collection has none',
      { 'blog/new.md': 'nothing', 'posts/a.md': '![](../assets/a.png)', 'posts/b.md': '![](../assets/b.png)' },
      [],
      'blog/new.md',
      { relDir: 'assets', root: 'vault', linkStyle: 'note-relative', reason: 'matched existing images elsewhere on the site' },
    ],
    [
      'a front matter value is not a reference',
      { 'blog/a.md': '---\ncover: "![](./fm/a.png)"\n---\nbody' },
      [],
      'blog/new.md',
      { relDir: 'blog', reason: 'auto default: beside note, note-relative link' },
    ],
    [
      'an embed with a folder: linked from the content folder',
      { 'blog/a.md': '![[attachments/a.png|300]]' },
      [],
      'blog/new.md',
      { relDir: 'attachments', root: 'vault', linkStyle: 'vault-root', dotSlash: false },
    ],
  ])('%s', async (_name, notes, files, note, want) => {
    site(notes, files);
    const own = note === 'blog/new.md' && _name.startsWith('a tie') ? '![](./shots/n.png)' : '';
    expect(await imageAttachmentTarget(`${V}/${note}`, own)).toMatchObject(want);
  });

  it('settings and assets folders decide before any habit', async () => {
    site({ 'posts/2024/a.md': '![](./images/a.png)' });
    const at = (path = `${V}/posts/2024/new.md`) => imageAttachmentTarget(path, '');
    settings.attachmentMode = 'folder';
    settings.attachmentFolder = './assets';
    expect(await at()).toMatchObject({ relDir: 'posts/2024/assets', reason: 'attachment folder' });
    settings.attachmentFolder = ' media\\shots/ ';
    expect(await at()).toMatchObject({ relDir: 'media/shots' });
    settings.attachmentFolder = '  ';
    expect(await at()).toMatchObject({ relDir: 'posts/2024', reason: 'folder mode empty → beside note' });
    settings.attachmentMode = 'beside';
    expect(await at()).toMatchObject({ relDir: 'posts/2024', reason: 'attachment mode: beside note' });
    updateProjectPrefs(V, { assetsDir: './img', collections: { posts: { assetsDir: 'shared/posts' } } });
    expect(await at()).toMatchObject({ relDir: 'shared/posts', reason: 'collection or project assetsDir' });
    expect(await at(`${V}/blog/x.md`)).toMatchObject({ relDir: 'blog/img', linkStyle: 'note-relative' });
  });

  it('reads the collection`s 12 newest other notes, then the site`s 24 newest', async () => {
    const notes: Record<string, string> = {};
    for (let i = 0; i < 30; i++) notes[`blog/n${i}.md`] = 'no images';
    site(notes);
    await imageAttachmentTarget(`${V}/blog/n0.md`, '');
    const reads = fake.callsOf('read_note').map((c) => String(c.args.path).slice(V.length + 1));
    expect(reads.slice(0, 12)).toEqual(Array.from({ length: 12 }, (_, i) => `blog/n${i + 1}.md`));
    expect(reads.slice(12)).toEqual(Array.from({ length: 24 }, (_, i) => `blog/n${i}.md`));
  });

  it('a ./img reference in blog/post.md is beside with sub img and ./', async () => {
    site({});
    expect(imageReferences('x ![](./img/a.png) y')).toEqual([{ target: './img/a.png', embed: false }]);
    expect(await imageAttachmentTarget(`${V}/blog/post.md`, '![](./img/a.png)')).toMatchObject({ relDir: 'blog/img', dotSlash: true });
  });

  it('the dominant pattern: largest group, first on ties, the style with most members', () => {
    const beside = (sub: string, dotSlash: boolean, linkStyle: 'note-relative' | 'vault-root' = 'note-relative'): PatternVote => ({ pattern: { kind: 'beside', sub, linkStyle }, dotSlash });
    expect(dominantImagePattern([])).toBeNull();
    expect(dominantImagePattern([beside('a', true), beside('b', false)])).toEqual(beside('a', true));
    expect(dominantImagePattern([beside('a', true), beside('b', false), beside('b', false)])).toEqual(beside('b', false));
    expect(dominantImagePattern([beside('a', true), beside('a', false, 'vault-root'), beside('a', true)])).toEqual(beside('a', true));
    expect(dominantImagePattern([beside('a', true), beside('a', false)])).toEqual(beside('a', false));
  });

  it('without an active note the target is the content folder, "no active note"', async () => {
    const t = await activeImageTarget();
    expect(t).toMatchObject({ relDir: '', linkStyle: 'vault-root', reason: 'no active note', saveRoot: V });
    expect(t.linkFor(`${V}/my pic.png`)).toBe('my%20pic.png');
  });
});

describe('the link to a saved image', () => {
  const roots = { contentRoot: V, projectRoot: P };
  it.each<[string, boolean, string, string | null, string]>([
    ['note-relative', true, `${V}/blog/images/a b.png`, `${V}/blog/post.md`, './images/a%20b.png'],
    ['note-relative', false, `${V}/blog/a.png`, `${V}/blog/post.md`, 'a.png'],
    ['note-relative', true, `${V}/assets/a.png`, `${V}/blog/2024/post.md`, '../../assets/a.png'],
    ['note-relative', true, `${V}/blog/a.png`, `${V}/Blog/post.md`, '../blog/a.png'],
    ['note-relative', true, `${P}/src/assets/a.png`, `${V}/blog/post.md`, '../../assets/a.png'],
    ['vault-root', false, `${V}/attachments/a.png`, `${V}/blog/post.md`, 'attachments/a.png'],
    ['vault-root', false, `/elsewhere/a.png`, `${V}/blog/post.md`, '/elsewhere/a.png'],
    ['site-absolute', false, `${P}/public/images/a.png`, `${V}/blog/post.md`, '/images/a.png'],
    ['site-absolute', false, `${P}/Public/images/a.png`, `${V}/blog/post.md`, '/a.png'],
    ['site-absolute', false, `${V}/x/a.png`, `${V}/blog/post.md`, '/a.png'],
    ['note-relative', true, `${V}/a\\b.png`, `${V}/post.md`, './a\\b.png'],
    ['note-relative', true, `${V}/blog/a.png`, null, 'blog/a.png'],
  ])('%s (./ %s) to %s from %s is %s', (linkStyle, dotSlash, file, note, want) => {
    expect(imageLinkFor({ linkStyle: linkStyle as 'vault-root', dotSlash }, file, note, roots)).toBe(want);
  });
});
