import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { app } from '../../core/state.svelte';
import type { SiteDialect } from '../../core/dialect/features';
import { settings } from '../../core/prefs/settings.svelte';
import { bannerContext, embedContext, imageContext, type MediaEnvironment } from './contexts';
import { forgetImportAliases } from './paths';

const P = '/w/site';
const V = '/w/site/src/content';

function env(files: Record<string, string>, dialect: SiteDialect | null = null) {
  const reads: string[] = [];
  const e: MediaEnvironment = {
    notePath: () => `${V}/posts/x.md`,
    contentRoot: () => V,
    projectRoot: () => P,
    dialect: () => dialect,
    read: async (_vault, path) => {
      reads.push(path);
      if (!(path in files)) throw new Error(`Missing file: ${path.slice(path.lastIndexOf('/') + 1)}`);
      return new TextEncoder().encode(files[path]);
    },
  };
  return { e, reads };
}

const text = (b: Uint8Array) => new TextDecoder().decode(b);

describe('image context', () => {
  beforeEach(() => forgetImportAliases());

  it('resolves to the first candidate and loads through the alias first', async () => {
    const { e, reads } = env({
      [`${P}/tsconfig.json`]: '{"compilerOptions":{"paths":{"@assets/*":["src/assets/*"]}}}',
      [`${P}/src/assets/a.png`]: 'A',
    });
    const images = imageContext(e);
    const path = images.resolve('@assets/a.png');
    expect(path).toBe(`${V}/posts/@assets/a.png`);
    expect(text(await images.load(path!))).toBe('A');
    expect(reads).toEqual([`${P}/tsconfig.json`, `${P}/src/assets/a.png`]);
  });

  it('falls through the candidates of a resolved source', async () => {
    const { e, reads } = env({ [`${P}/public/images/a.png`]: 'B' });
    const images = imageContext(e);
    const path = images.resolve('images/a.png')!;
    expect(text(await images.load(path))).toBe('B');
    expect(reads.slice(-1)).toEqual([`${P}/public/images/a.png`]);
    await expect(images.load('/elsewhere/b.png')).rejects.toThrow('Missing file: b.png');
  });

  it('reads the site features at call time', () => {
    const features = { embeds: { renders: false, via: [] }, imageGrids: { renders: true, via: [] } } as unknown as SiteDialect['features'];
    const dialect = { processor: 'unified', astroMajor: 5, features, imageGrid: null, mermaidRenderer: 'mermaid' } as SiteDialect;
    const images = imageContext(env({}, dialect).e);
    expect(images.wikiEmbeds).toBe(false);
    expect(images.imageGrids?.rules.length).toBeGreaterThan(0);
    expect(imageContext(env({}).e).imageGrids).toBeNull();
    expect(imageContext(env({}).e).wikiEmbeds).toBe(true);
  });
});

describe('embed context', () => {
  it.each([
    ['clip.MP4', `${V}/posts/clip.MP4`],
    ['clip.mp4?t=10', null],
    ['https://x.org/clip.mp4', null],
    ['![[talk.pdf]]', `${V}/posts/talk.pdf`],
    ['a.png', null],
  ])('%s → %s', (target, want) => expect(embedContext(env({}).e).resolve(target)).toBe(want));
});

describe('banner context', () => {
  const saved = { notes: app.notesIndex, types: app.contentTypes, show: settings.showBanner, height: settings.bannerHeight };
  afterEach(() => {
    app.notesIndex = saved.notes;
    app.contentTypes = saved.types;
    settings.showBanner = saved.show;
    settings.bannerHeight = saved.height;
  });

  it.each([
    ['a text value, trimmed', { cover: { src: ' ./c.png ' }, coverAlt: 'Sea' }, './c.png', 'Sea'],
    ['a list value', { cover: { src: ['a.png'] } }, '', ''],
    ['no field', { title: 'x' }, '', ''],
  ])('%s', (_name, frontmatter, src, alt) => {
    app.notesIndex = [{ path: `${V}/posts/x.md`, relPath: 'posts/x.md', name: 'x.md', frontmatter }];
    app.contentTypes = [{ id: 'posts', name: 'Posts', folder: 'posts', imageField: 'cover.src', altField: 'coverAlt' }];
    settings.showBanner = true;
    settings.bannerHeight = 220;
    const banner = bannerContext(env({}).e);
    expect([banner.enabled, banner.height, banner.src, banner.alt]).toEqual([true, 220, src, alt]);
  });
});
