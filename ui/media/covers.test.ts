import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { collectionDefinition } from '../core/project/definition-fixture';
import { forgetImportAliases } from '../editor/media/paths';
import { clearCoverCache, COVER_READS_AT_ONCE, coverSource, pruneCoverCache, resolveCardImage, resolveCoverImage } from './covers';

// Drawing needs a canvas, which the test page lacks; the drawn image is named after its input.
vi.mock('./thumbnails', () => ({
  thumbnailUrl: async (blob: Blob, box: { width: number; height: number; fit: string }) =>
    `thumb:${await blob.text()}:${blob.type}:${box.width}x${box.height}:${box.fit}`,
  remoteThumbnailUrl: async (address: string, box: { width: number; height: number; fit: string }) =>
    `remote:${address}:${box.width}x${box.height}:${box.fit}`,
}));

const V = '/home/u/site';
let fake: FakeBridge;
let files: Map<string, string>;

const note = (rel: string, frontmatter: Record<string, unknown>): NoteEntry => ({ path: `${V}/${rel}`, relPath: rel, name: rel, frontmatter });

beforeEach(() => {
  fake = installFakeBridge();
  files = new Map();
  forgetImportAliases();
  clearCoverCache();
  app.contentRoot = V;
  app.project = null;
  app.tree = [];
  app.contentTypes = [collectionDefinition({ id: 'blog', folder: 'blog', imageField: 'cover' })] as never;
  fake
    .answer('read_file_bytes', (a: Record<string, unknown>) => {
      const text = files.get(a.path as string);
      if (text === undefined) throw new Error('No such file or directory (os error 2)');
      return Array.from(new TextEncoder().encode(text));
    })
    .answer('path_exists', (a: Record<string, unknown>) => files.has(a.path as string));
});
afterEach(() => {
  app.contentRoot = null;
  app.contentTypes = [];
});

describe('the cover text of a note', () => {
  it.each([
    [{ image: ['cover.png', 'other.png'] }, undefined, 'cover.png'],
    [{ image: { src: './a.jpg', alt: 'A' } }, undefined, './a.jpg'],
    [{ image: { url: 'https://x.test/c.png' } }, undefined, 'https://x.test/c.png'],
    [{ image: { image: { file: 'deep.png' } } }, undefined, 'deep.png'],
    [{ hero: { image: '  h.png ' } }, 'hero.image', 'h.png'],
    [{ image: 3 }, undefined, ''],
    [{}, 'cover', ''],
  ])('%j with field %s gives %j', (fm, field, want) => {
    expect(coverSource(fm, field)).toBe(want);
  });
});

describe('cover thumbnails', () => {
  it('reads the first candidate that exists and draws it in the collection fit', async () => {
    files.set(`${V}/blog/a.jpg`, 'A');
    const n = note('blog/post.md', { cover: { src: './a.jpg' } });
    expect(await resolveCoverImage(n)).toBe('thumb:A:image/jpeg:540x150:cover');
  });

  it('shares one read between two requests for one key, and keeps the answer', async () => {
    files.set(`${V}/blog/a.png`, 'A');
    const n = note('blog/post.md', { cover: 'a.png' });
    const [one, two] = await Promise.all([resolveCoverImage(n), resolveCoverImage(n)]);
    expect(one).toBe(two);
    await resolveCoverImage(n);
    expect(fake.callsOf('read_file_bytes')).toHaveLength(1);
  });

  it('answers nothing for a note without a cover or an unreadable one', async () => {
    expect(await resolveCoverImage(note('blog/a.md', {}))).toBeNull();
    expect(await resolveCoverImage(note('blog/b.md', { cover: 'gone.png' }))).toBeNull();
  });

  // Web pictures go to the remote thumbnail reader (which keeps the address for plain http or a
  // failed read), never to the vault's file reads.
  it.each([
    ['a cover', () => resolveCoverImage(note('blog/d.md', { cover: 'https://img.test/d.png' })), 'remote:https://img.test/d.png:540x150:cover'],
    ['a plain http cover', () => resolveCoverImage(note('blog/c.md', { cover: 'http://img.test/c.png' })), 'remote:http://img.test/c.png:540x150:cover'],
    ['a card image', () => resolveCardImage(`${V}/blog/p.md`, 'https://img.test/e.webp'), 'remote:https://img.test/e.webp:44x28:cover'],
  ])('reads %s from the web as a thumbnail', async (_, resolve, want) => {
    expect(await resolve()).toBe(want);
    expect(fake.callsOf('read_file_bytes')).toEqual([]);
    expect(fake.callsOf('path_exists')).toEqual([]);
  });

  it('prunes a cover whose note vanished or changed its cover, and keeps the rest', async () => {
    files.set(`${V}/blog/a.png`, 'A');
    files.set(`${V}/blog/b.png`, 'B');
    const a = note('blog/a.md', { cover: 'a.png' });
    const b = note('blog/b.md', { cover: 'b.png' });
    await resolveCoverImage(a);
    await resolveCoverImage(b);
    pruneCoverCache([{ ...a, frontmatter: { cover: 'b.png' } }, b]);
    await resolveCoverImage(b);
    await resolveCoverImage(a);
    expect(fake.callsOf('read_file_bytes').map((c) => c.args.path)).toEqual([`${V}/blog/a.png`, `${V}/blog/b.png`, `${V}/blog/a.png`]);
  });
});

describe('reading at the drawing pace', () => {
  it('keeps at most a few reads under way for many covers and cards at once, answering each its own', async () => {
    let busy = 0;
    let most = 0;
    fake.answer('read_file_bytes', (a: Record<string, unknown>) => {
      busy++;
      most = Math.max(most, busy);
      return new Promise((done, fail) =>
        setTimeout(() => {
          busy--;
          const text = files.get(a.path as string);
          if (text === undefined) fail(new Error('No such file or directory (os error 2)'));
          else done(Array.from(new TextEncoder().encode(text)));
        }, 2),
      );
    });
    // Every fifth cover is gone: a failed read must free its place too.
    const notes = Array.from({ length: 30 }, (_, i) => {
      if (i % 5 !== 4) files.set(`${V}/blog/c${i}.png`, `C${i}`);
      return note(`blog/p${i}.md`, { cover: `c${i}.png` });
    });
    const [covers, cards] = await Promise.all([
      Promise.all(notes.map((n) => resolveCoverImage(n))),
      Promise.all(notes.slice(0, 10).map((n) => resolveCardImage(n.path, `c${notes.indexOf(n)}.png`))),
    ]);
    expect(covers).toEqual(notes.map((_, i) => (i % 5 === 4 ? null : `thumb:C${i}:image/png:540x150:cover`)));
    expect(cards).toEqual(notes.slice(0, 10).map((_, i) => (i % 5 === 4 ? 'missing' : `thumb:C${i}:image/png:44x28:cover`)));
    expect(most).toBe(COVER_READS_AT_ONCE);
    expect(busy).toBe(0);
    files.set(`${V}/blog/late.png`, 'L');
    expect(await resolveCoverImage(note('blog/late.md', { cover: 'late.png' }))).toBe('thumb:L:image/png:540x150:cover');
  });
});

describe('card images', () => {
  it('says missing when no candidate file exists, and draws a 44 × 28 preview otherwise', async () => {
    files.set(`${V}/blog/there.svg`, 'S');
    expect(await resolveCardImage(`${V}/blog/p.md`, 'nowhere.png')).toBe('missing');
    expect(await resolveCardImage(`${V}/blog/p.md`, 'there.svg')).toBe('thumb:S:image/svg+xml:44x28:cover');
  });

  it('prunes a preview whose note is gone or no longer mentions the image', async () => {
    files.set(`${V}/blog/i.png`, 'I');
    const p = note('blog/p.md', { gallery: ['i.png'] });
    const q = note('blog/q.md', { gallery: ['i.png'] });
    await resolveCardImage(p.path, 'i.png');
    await resolveCardImage(q.path, 'i.png');
    pruneCoverCache([p, { ...q, frontmatter: { gallery: [] } }]);
    const reads = fake.callsOf('read_file_bytes').length;
    await resolveCardImage(p.path, 'i.png');
    expect(fake.callsOf('read_file_bytes')).toHaveLength(reads);
    await resolveCardImage(q.path, 'i.png');
    expect(fake.callsOf('read_file_bytes')).toHaveLength(reads + 1);
  });
});
