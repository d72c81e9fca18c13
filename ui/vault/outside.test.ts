import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { prefsGetValue, prefsReset, prefsSetValues } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { wordGoalOf } from '../core/word-goals.svelte';
import { isModelFile, lengthSentence, onVaultChanged, REFRESH_MS } from './outside';

let fake: FakeBridge;

beforeEach(() => {
  fake = installFakeBridge();
  fake.answer('list_vault', []).answer('scan_notes', []).answer('read_wexa_json', { data: null, problem: null });
  Object.assign(settings, defaultSettings());
  Object.assign(app, { contentRoot: '/v', project: null, tabs: [], active: null, conflicts: [], notesIndex: [] });
});
afterEach(() => vi.useRealTimers());

describe('the conflict length sentence', () => {
  const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`).join('\n');
  it.each([
    [10, 12, 'The version on disk is longer by 2 lines.'],
    [12, 11, 'The version on disk is shorter by 1 line.'],
    [5, 6, 'The version on disk is longer by 1 line.'],
    [4, 4, 'Both versions are the same length.'],
  ])('mine %i lines, disk %i → %s', (mine, theirs, want) => {
    expect(lengthSentence(lines(mine), lines(theirs))).toBe(want);
  });
});

describe('model files', () => {
  it.each([
    ['/v/src/content.config.ts', true],
    ['/v/src/content.config.mjs', true],
    ['/v/src/content/config.ts', true],
    ['/v/.wexa/types.json', true],
    ['/v/src/content/blog/config.ts', false],
    ['/v/src/my-content.config.ts', false],
    ['/v/blog/post.md', false],
  ])('%s → %s', (path, want) => {
    expect(isModelFile(path)).toBe(want);
  });
});

describe('the refresh after outside changes', () => {
  // The properties panel reads its types registry once per opened vault, which these tests never open.
  const refreshCalls = () =>
    fake.calls
      .filter((c) => ['learn_project', 'read_wexa_json', 'list_vault', 'scan_notes'].includes(c.cmd) && c.args.relPath !== '.wexa/types.json')
      .map((c) => c.cmd);

  it('runs once, 300 ms after the last of twenty events 100 ms apart', async () => {
    vi.useFakeTimers();
    for (let i = 0; i < 20; i++) {
      await onVaultChanged({ changed: [`/v/n${i}.md`] });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(refreshCalls()).toEqual([]);
    await vi.advanceTimersByTimeAsync(REFRESH_MS - 100 - 1);
    expect(refreshCalls()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(refreshCalls()).toEqual(['list_vault', 'scan_notes']);
  });

  it('reloads the content model first when a model file changed, even if a later event had none', async () => {
    vi.useFakeTimers();
    await onVaultChanged({ changed: ['/v/src/content.config.ts'] });
    await onVaultChanged({ changed: ['/v/a.md'] });
    await vi.advanceTimersByTimeAsync(REFRESH_MS);
    expect(refreshCalls()).toEqual(['scan_notes', 'read_wexa_json', 'list_vault', 'scan_notes']);
  });

  it('ignores events while no vault is open', async () => {
    vi.useFakeTimers();
    app.contentRoot = null;
    await onVaultChanged({ changed: ['/v/a.md'] });
    await vi.advanceTimersByTimeAsync(REFRESH_MS * 2);
    expect(fake.calls).toEqual([]);
  });
});

describe('a page renamed by another program', () => {
  const note = (path: string) => ({ path, relPath: path.slice(3), name: path.split('/').pop()!, frontmatter: {} });
  it.each([
    ['a page', '/v/blog/trip.md', '/v/blog/journey.md', { 'blog/journey.md': 300, 'blog/day.md': 200 }],
    ['its folder', '/v/blog', '/v/posts', { 'posts/trip.md': 300, 'posts/day.md': 200 }],
  ])('carries the word goals of %s to the new path', async (_, from, to, want) => {
    fake.answer('prefs_set', null);
    prefsReset();
    prefsSetValues({ wordGoals: { '/v': { 'blog/trip.md': 300, 'blog/day.md': 200 } } });
    app.notesIndex = [note('/v/blog/trip.md'), note('/v/blog/day.md')];
    await onVaultChanged({ renames: [{ from, to }] });
    expect(prefsGetValue('wordGoals')).toEqual({ '/v': want });
    expect(wordGoalOf(app.notesIndex[0].path)).toBe(300);
  });
});
