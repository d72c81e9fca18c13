import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from './testing/fake-bridge';
import { app } from './state.svelte';
import { prefsGetValue, prefsReset, prefsSetValues } from '../prefs/prefs';
import { moveWordGoals, wordGoalOf } from './word-goals.svelte';

beforeEach(() => {
  installFakeBridge().answer('prefs_set', null);
  prefsReset();
  app.contentRoot = '/v';
});

describe('goals follow renames and moves', () => {
  const pages = { 'blog/trip/index.md': 100, 'blog/trip/day.md': 200, 'blog/trip2.md': 300, 'README.md': 400, 'readme.md': 500 };
  const stored = { '/v': pages, '/other': { 'blog/trip/index.md': 9 } };
  const without = (...keys: string[]) => Object.fromEntries(Object.entries(pages).filter(([k]) => !keys.includes(k)));
  it.each([
    ['a page', '/v/blog/trip2.md', '/v/notes/trip2.md', { ...without('blog/trip2.md'), 'notes/trip2.md': 300 }],
    // The folder takes its pages; blog/trip2.md only shares the prefix.
    [
      'a folder',
      '/v/blog/trip',
      '/v/notes/journey/',
      { ...without('blog/trip/index.md', 'blog/trip/day.md'), 'notes/journey/index.md': 100, 'notes/journey/day.md': 200 },
    ],
    // Two spellings are two pages.
    ['one of two spellings', '/v/README.md', '/v/ABOUT.md', { ...without('README.md'), 'ABOUT.md': 400 }],
  ])('%s', (_, from, to, want) => {
    prefsSetValues({ wordGoals: stored });
    moveWordGoals(from, to);
    expect(prefsGetValue('wordGoals')).toEqual({ '/v': want, '/other': stored['/other'] });
    for (const [page, goal] of Object.entries(want)) expect(wordGoalOf(`/v/${page}`)).toBe(goal);
    expect(wordGoalOf(from)).toBe(0);
  });

  it('writes nothing when no goal moved', () => {
    const fake = installFakeBridge().answer('prefs_set', null);
    prefsSetValues({ wordGoals: stored }, true);
    fake.calls.length = 0;
    moveWordGoals('/v/blog/none.md', '/v/blog/other.md');
    moveWordGoals('/v/blog/trip2.md', '/v/blog/trip2.md/');
    expect(prefsGetValue('wordGoals')).toEqual(stored);
    expect(fake.callsOf('prefs_set')).toEqual([]);
  });
});
