import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import type { ProjectInfo } from '../core/client';
import { siteRoute } from './dev.svelte';
import { cachedPreviewRoute, clearRouteCaches, effectiveTrailingSlash, learnedTrailingSlash, resolvePreviewRoute } from './route-probe.svelte';
import { candidateRoutes, fileRoute, formatRoute, inferTrailingSlash, siteBasePath, type SlashMode } from './routes';

describe('route shapes', () => {
  it.each<[string, SlashMode, string, string[]]>([
    ['blog/post', 'unknown', '', ['/blog/post/', '/blog/post', '/post/', '/post']],
    ['/docs/intro', 'never', '/docs', ['/docs/intro', '/docs/intro/', '/intro/', '/intro']],
    ['/', 'always', '', ['/']],
    ['guide\\start', 'always', '/docs', ['/docs/guide/start/', '/docs/guide/start', '/guide/start/', '/guide/start', '/docs/start/', '/docs/start']],
  ])('candidates of %s (%s, base "%s")', (route, mode, base, want) => expect(candidateRoutes(route, mode, base)).toEqual(want));

  it.each<[string, SlashMode, string, string]>([
    ['blog/post', 'always', '', '/blog/post/'],
    ['/blog/post/', 'never', '', '/blog/post'],
    ['/blog/post/', 'ignore', '', '/blog/post/'],
    ['/Docs/a', 'unknown', '/docs', '/Docs/a'],
    ['/docs', 'always', '/docs', '/docs/'],
    ['/a', 'never', '/docs', '/docs/a'],
  ])('formats %s (%s, base "%s")', (route, mode, base, want) => expect(formatRoute(route, mode, base)).toBe(want));

  it('reads the base path and what an answer tells of the habit', () => {
    expect([siteBasePath(undefined), siteBasePath('/'), siteBasePath('/docs/')]).toEqual(['', '', '/docs']);
    const c = candidateRoutes('blog/post', 'unknown', '');
    expect(inferTrailingSlash(c, '/blog/post')).toBe('never');
    expect(inferTrailingSlash(c, '/blog/post/')).toBeNull();
    expect(inferTrailingSlash(candidateRoutes('blog/post', 'never', ''), '/blog/post/')).toBe('always');
    expect(inferTrailingSlash(c, '/elsewhere/')).toBeNull();
  });

  it.each<[string, string | null, string | null]>([
    ['/v/notes/notes/my-note.md', '/v/notes', '/notes/my-note/'],
    ['/v/notes/blog/index.md', '/v/notes', '/blog/'],
    ['/v/notes/blog/post/index.MDX', '/v/notes', '/blog/post/'],
    ['/v/notes/index.md', '/v/notes', '/'],
    ['/v/notes2/a.md', '/v/notes', null],
    ['/v/notes.md', '/v/notes', null],
    ['/v/Notes/a.md', '/v/notes', null],
    ['/v/notes/cover.png', '/v/notes', null],
    ['blog/post.markdown', null, '/blog/post/'],
  ])('the page of %s', (path, root, want) => expect(fileRoute(path, root)).toBe(want));
});

describe('route probes', () => {
  let fake: FakeBridge;
  let served: string[];
  const project = (p: Partial<ProjectInfo> = {}) => (app.project = { root: '/site', hasAstro: true, packageManager: 'npm', ...p });
  beforeEach(() => {
    Object.assign(settings, defaultSettings());
    clearRouteCaches();
    served = [];
    fake = installFakeBridge().answer('probe_routes', ({ routes }: Record<string, unknown>) => {
      const hit = (routes as string[]).find((r) => served.includes(r)) ?? null;
      return { route: hit, serverAnswered: true, unanswered: false };
    });
    project();
  });

  it('learns "never" when only the bare form is served, and asks once per route', async () => {
    served = ['/blog/post'];
    expect(await resolvePreviewRoute('http://localhost:4321', 'blog/post')).toEqual({ route: '/blog/post', settled: true });
    expect(learnedTrailingSlash.get('/site')).toBe('never');
    expect(effectiveTrailingSlash()).toBe('never');
    expect(fake.callsOf('probe_routes')[0].args).toEqual({
      base: 'http://localhost:4321',
      routes: ['/blog/post/', '/blog/post', '/post/', '/post'],
    });
    expect(cachedPreviewRoute('blog/post')).toBe('/blog/post');
    await resolvePreviewRoute('http://localhost:4321', 'blog/post');
    expect(fake.callsOf('probe_routes')).toHaveLength(1);
  });

  it('learns "always" from the slash form, which beats a detected "never"', async () => {
    project({ trailingSlash: 'never' });
    served = ['/blog/post/'];
    expect(effectiveTrailingSlash()).toBe('never');
    await resolvePreviewRoute('http://localhost:4321', '/blog/post');
    expect(effectiveTrailingSlash()).toBe('always');
  });

  it('learns from the answer alone when the habit is unknown', async () => {
    served = ['/blog/post/'];
    await resolvePreviewRoute('http://localhost:4321', 'blog/post');
    expect(learnedTrailingSlash.get('/site')).toBe('always');
  });

  it('learns nothing under an explicit setting, and a setting change empties both caches', async () => {
    settings.trailingSlashMode = 'never';
    served = ['/blog/post/'];
    expect(effectiveTrailingSlash()).toBe('never');
    await resolvePreviewRoute('http://localhost:4321', 'blog/post');
    expect(learnedTrailingSlash.size).toBe(0);
    expect(cachedPreviewRoute('blog/post')).toBe('/blog/post/');
    settings.trailingSlashMode = 'auto';
    served = ['/x'];
    await resolvePreviewRoute('http://localhost:4321', 'x');
    expect(learnedTrailingSlash.get('/site')).toBe('never');
    settings.trailingSlashMode = 'always';
    expect(effectiveTrailingSlash()).toBe('always');
    expect(learnedTrailingSlash.size).toBe(0);
    expect(cachedPreviewRoute('blog/post')).toBeNull();
  });

  it.each([
    ['a failed probe', () => fake.fail('probe_routes', 'probe is dev-server only'), false],
    ['an unanswered request', () => fake.answer('probe_routes', { route: null, serverAnswered: true, unanswered: true }), false],
    ['a server serving none of them', () => fake.answer('probe_routes', { route: null, serverAnswered: true, unanswered: false }), true],
  ])('%s gives the formatted route, settled %s', async (_name, script, settled) => {
    script();
    expect(await resolvePreviewRoute('http://localhost:4321', 'a/b')).toEqual({ route: '/a/b', settled });
    expect(cachedPreviewRoute('a/b')).toBeNull();
  });

  it('keys the caches by the exact project root', async () => {
    served = ['/p'];
    await resolvePreviewRoute('http://localhost:4321', 'p');
    project({ root: '/Site' });
    expect(cachedPreviewRoute('p')).toBeNull();
  });
});

describe('siteRoute', () => {
  beforeEach(() => {
    app.contentRoot = '/v/notes';
    app.notesIndex = [];
    app.contentTypes = [];
  });

  it('gives a typed note the route of its content type, other notes their path', () => {
    expect(siteRoute('/v/notes/notes/my-note.md')).toBe('/notes/my-note/');
    expect(siteRoute('/v/notes2/a.md')).toBeNull();
    app.notesIndex = [{ path: '/v/notes/posts/hello.md', relPath: 'posts/hello.md', name: 'hello.md', frontmatter: { title: 'Hi' } }];
    app.contentTypes = [{ id: 'posts', name: 'Posts', folder: 'posts', routed: true, linkBasePath: '/articles/' }];
    expect(siteRoute('/v/notes/posts/hello.md')).toBe('/articles/hello/');
  });
});
