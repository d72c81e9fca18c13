import { describe, expect, it } from 'vitest';
import { installFakeBridge } from './testing/fake-bridge';
import { ImageUrlCache, imagesTouchedBy, installImageChangeListener } from './image-cache';
import { imageMimeType } from './kinds';

// Object URLs as numbered texts, so tests see which were made and revoked.
function cache(max = 64) {
  const made: { url: string; type: string }[] = [];
  const revoked: string[] = [];
  const c = new ImageUrlCache(
    (blob) => {
      const url = `blob:${made.length + 1}`;
      made.push({ url, type: blob.type });
      return url;
    },
    (url) => revoked.push(url),
    max,
  );
  return { c, made, revoked };
}

function deferred() {
  let resolve!: (b: Uint8Array) => void;
  const promise = new Promise<Uint8Array>((r) => (resolve = r));
  return { promise, resolve };
}

const bytes = new Uint8Array([1, 2, 3]);

describe('image URL cache', () => {
  it('reads once for two editors asking at once, then answers from the cache', async () => {
    const { c, made } = cache();
    const reads: string[] = [];
    const loader = async (p: string) => (reads.push(p), bytes);
    const [a, b] = await Promise.all([c.load(loader, '/v/a.png'), c.load(loader, '/v/a.png')]);
    expect(await c.load(loader, '/v/a.png')).toBe(a);
    expect([a, b, reads]).toEqual(['blob:1', 'blob:1', ['/v/a.png']]);
    expect(made[0].type).toBe('image/png');
  });

  it('revokes the least recently used URL for the 65th image', async () => {
    const { c, revoked } = cache();
    const loader = async () => bytes;
    for (let i = 1; i <= 64; i++) await c.load(loader, `/v/${i}.png`);
    await c.load(loader, '/v/1.png');
    await c.load(loader, '/v/65.png');
    expect(revoked).toEqual(['blob:2']);
    expect(c.size).toBe(64);
  });

  it('does not keep a read that an invalidation overtook, and reads again next time', async () => {
    const { c } = cache();
    const slow = deferred();
    let reads = 0;
    const first = c.load(() => (reads++, slow.promise), '/v/a.png');
    await Promise.resolve();
    c.invalidate(['/v/a.png']);
    expect(c.generation('/v/a.png')).toBe(1);
    slow.resolve(bytes);
    expect(await first).toBe('blob:1');
    expect(c.size).toBe(0);
    expect(await c.load(async () => (reads++, bytes), '/v/a.png')).toBe('blob:2');
    expect([reads, c.size]).toEqual([2, 1]);
  });

  it('forgets a first read under way when everything is invalidated', async () => {
    const { c } = cache();
    const slow = deferred();
    const first = c.load(() => slow.promise, '/v/a.png');
    c.invalidate();
    slow.resolve(bytes);
    await first;
    expect(c.size).toBe(0);
  });

  it('passes a failed read on and tries again next time', async () => {
    const { c } = cache();
    await expect(c.load(async () => Promise.reject(new Error('gone')), '/v/a.png')).rejects.toThrow('gone');
    expect(await c.load(async () => bytes, '/v/a.png')).toBe('blob:1');
  });

  it('keys paths as given: Photo.png and photo.png are two images', async () => {
    const { c } = cache();
    const loader = async () => bytes;
    expect(await c.load(loader, '/v/Photo.png')).not.toBe(await c.load(loader, '/v/photo.png'));
    c.invalidate(['/v/photo.png']);
    expect([c.generation('/v/Photo.png'), c.generation('/v/photo.png')]).toEqual([0, 1]);
  });

  it('asks the editors still on screen to redraw', () => {
    const { c } = cache();
    const redrawn: string[] = [];
    c.registerView({ onScreen: () => true, redrawImages: () => redrawn.push('shown') });
    const drop = c.registerView({ onScreen: () => true, redrawImages: () => redrawn.push('dropped') });
    c.registerView({ onScreen: () => false, redrawImages: () => redrawn.push('hidden') });
    drop();
    c.invalidate(['/v/a.png']);
    expect(redrawn).toEqual(['shown']);
  });
});

describe('outside changes', () => {
  it.each([
    ['a rename of photo.png to hero.png', { renames: [{ from: '/v/photo.png', to: '/v/hero.png' }] }, ['/v/photo.png', '/v/hero.png']],
    ['a rename of notes.md', { renames: [{ from: '/v/notes.md', to: '/v/notes2.md' }] }, []],
    ['changed and removed images', { changed: ['/v/a.SVG', '/v/b.txt'], removed: ['/v/c.webp'] }, ['/v/a.SVG', '/v/c.webp']],
    ['a bulk change', { bulk: true, changed: [] }, 'all'],
  ])('%s', (_name, payload, want) => {
    expect(imagesTouchedBy(payload)).toEqual(want);
  });

  it('invalidates through the vault-changed event', async () => {
    const fake = installFakeBridge();
    const { c } = cache();
    await c.load(async () => bytes, '/v/photo.png');
    installImageChangeListener(c);
    fake.emit('vault-changed', { renames: [{ from: '/v/photo.png', to: '/v/hero.png' }], changed: [], removed: [] });
    expect([c.size, c.generation('/v/hero.png')]).toEqual([0, 1]);
  });
});

it.each([
  ['diagram.SVG', 'image/svg+xml'],
  ['photo.JPEG', 'image/jpeg'],
  ['scan.tiff', 'application/octet-stream'],
  ['README', 'application/octet-stream'],
])('%s is served as %s', (path, type) => {
  expect(imageMimeType(path)).toBe(type);
});
