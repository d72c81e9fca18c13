import { describe, expect, it } from 'vitest';
import { liveUrlOf, type LiveSite } from './live-url';

const site = (more: Partial<LiveSite>): LiveSite => ({ siteSetting: null, detectedSite: null, buildFormat: null, base: '', ...more });

describe('liveUrlOf', () => {
  it.each([
    ['/blog/a/', '/blog/a/', site({ detectedSite: 'https://example.com' }), 'https://example.com/blog/a/'],
    ['/blog/a/', '/blog/a/', site({ detectedSite: 'https://example.com', buildFormat: 'file' }), 'https://example.com/blog/a.html'],
    ['/', '/', site({ detectedSite: 'https://example.com', buildFormat: 'file' }), 'https://example.com/'],
    ['/feed.xml', '/feed.xml', site({ detectedSite: 'https://example.com', buildFormat: 'preserve' }), 'https://example.com/feed.xml'],
    ['/docs/a/', '/docs/a/', site({ siteSetting: 'https://example.com/docs', base: '/docs' }), 'https://example.com/docs/a/'],
    ['/docs', '/docs', site({ siteSetting: 'https://example.com/docs', base: '/docs' }), 'https://example.com/docs/'],
    ['/a/', '/a/', site({ siteSetting: 'https://example.com', detectedSite: 'https://other.org' }), 'https://example.com/a/'],
    ['/a/', '/a/', site({}), null],
    ['', '', site({ detectedSite: 'https://example.com' }), null],
    ['/a/', '/a/', site({ detectedSite: 'not a url' }), null],
  ])('%j -> %j', (route, shaped, s, want) => {
    expect(liveUrlOf(route, shaped, s)).toBe(want);
  });
});
