import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { prefsGetValue, prefsReset, prefsSetValues } from '../core/prefs/prefs';
import { askForWordGoal, moveWordGoals, parseWordGoal, readWordGoals, setWordGoal, wordGoalOf, WORD_GOAL_FORMAT } from '../core/word-goals.svelte';
import { countTitle } from '../editor/host/status-text';
import { commandList } from './commands/list';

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

describe('asking for and showing goals', () => {
  const V = '/home/u/site';

  beforeEach(() => {
    vi.useFakeTimers();
    installFakeBridge().answer('prefs_set', null);
    prefsSetValues({ wordGoals: {} });
    app.contentRoot = V;
    app.active = `${V}/notes/A.md`;
    app.view = 'editor';
    app.tabs = [{ path: `${V}/notes/A.md`, name: 'A', kind: 'markdown', dirty: false, missing: false, saveFailed: false }];
    app.status = '';
  });
  afterEach(() => {
    vi.useRealTimers();
    app.contentRoot = null;
    app.active = null;
    app.tabs = [];
  });

  async function answerPrompt(typed: string | null) {
    const asked = askForWordGoal();
    await Promise.resolve();
    const pending = dialogs.prompt!;
    pending.answer(typed);
    await asked;
    return pending.request;
  }

  const available = (id: string) => commandList().find((c) => c.id === id)!.when?.() ?? true;

  describe('asking for a word goal', () => {
    it('reads "1,500" as 1500 and offers the remove command after it', async () => {
      const request = await answerPrompt('1,500');
      expect(request).toMatchObject({ title: 'Word goal', okLabel: 'Set goal', value: '', detail: 'How many words to aim for on this page. Your progress shows in the status bar.' });
      expect(wordGoalOf(app.active)).toBe(1500);
      expect(available('word-goal-remove')).toBe(true);
      expect((await answerPrompt(null)).detail).toBe('How many words to aim for on this page. Enter 0 to remove the goal.');
    });

    it.each(['12.5', '-3', 'lots'])('refuses %j with the whole-number sentence for 4 s', async (typed) => {
      setWordGoal(app.active!, 300);
      await answerPrompt(typed);
      expect(app.status).toBe(WORD_GOAL_FORMAT);
      expect(WORD_GOAL_FORMAT).toBe('A word goal is a whole number of words, like 1000.');
      expect(wordGoalOf(app.active)).toBe(300);
      await vi.advanceTimersByTimeAsync(3999);
      expect(app.status).toBe(WORD_GOAL_FORMAT);
      await vi.advanceTimersByTimeAsync(1);
      expect(app.status).toBe('');
    });

    it('removes the goal on 0, and the remove command is no longer available', async () => {
      setWordGoal(app.active!, 300);
      await answerPrompt('0');
      expect(wordGoalOf(app.active)).toBe(0);
      expect(prefsGetValue('wordGoals')).toEqual({});
      expect(available('word-goal-remove')).toBe(false);
    });
  });

  describe('stored goals', () => {
    it('keeps goals above 0, rounded and capped, and ignores what is not an object', () => {
      expect(readWordGoals({ [V]: { 'a.md': 2_000_000, 'b.md': 12.4, 'c.md': 0, 'd.md': -5, 'e.md': 'x', 'f.md': Infinity }, '/w': { 'g.md': 0 }, '/x': 3 })).toEqual({
        [V]: { 'a.md': 1_000_000, 'b.md': 12 },
      });
      for (const stored of [null, 7, 'goals', [1, 2]]) expect(readWordGoals(stored)).toEqual({});
    });

    it('keeps two goals for two spellings of one name', () => {
      setWordGoal(`${V}/Notes/A.md`, 100);
      setWordGoal(`${V}/notes/a.md`, 200);
      expect([wordGoalOf(`${V}/Notes/A.md`), wordGoalOf(`${V}/notes/a.md`), wordGoalOf(`${V}/notes/A.md`)]).toEqual([100, 200, 0]);
    });

    it.each([
      ['', null],
      ['0', 0],
      ['1,500', 1500],
      [' 2 000_000 ', 2_000_000],
      ['1e3', null],
    ])('parses %j as %j', (typed, want) => {
      expect(parseWordGoal(typed)).toBe(want);
    });
  });

  describe('the status text', () => {
    const counts = { chars: 5200, selectedWords: 0, selectedChars: 0 };
    it.each([
      [{ words: 900, goal: 0 }, '900 words, 5,200 characters, about 4 minutes to read. Click to set a word goal for this page.'],
      [{ words: 900, goal: 1500 }, '900 of 1,500 words, 5,200 characters, about 4 minutes to read. Click to change the goal.'],
      [{ words: 1500, goal: 1500 }, '1,500 of 1,500 words, goal reached, 5,200 characters, about 7 minutes to read. Click to change the goal.'],
    ])('%j reads %j', (c, want) => {
      expect(countTitle({ ...counts, ...c })).toBe(want);
    });
  });
});
