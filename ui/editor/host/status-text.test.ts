import { describe, expect, it } from 'vitest';
import { countLabel, countTitle, readingMinutes } from './status-text';
import { parseWordGoal, readWordGoals } from '../../core/word-goals.svelte';

const counts = (words: number, chars: number, selectedWords = 0, selectedChars = 0, goal = 0) => ({
  words,
  chars,
  selectedWords,
  selectedChars,
  goal,
});

describe('status pill texts', () => {
  it.each([
    [counts(1250, 7000, 0, 0, 1000), '1,250 / 1,000 words', '1,250 of 1,000 words, goal reached, 7,000 characters, about 6 minutes to read. Click to change the goal.'],
    [counts(1, 1), '1 words', '1 words, 1 character, about 1 minute to read. Click to set a word goal for this page.'],
    [counts(250, 1400, 1, 5), '1 of 250 words', '1 word and 5 characters selected, of 250 words.'],
    [counts(999, 5000, 0, 0, 1000), '999 / 1,000 words', '999 of 1,000 words, 5,000 characters, about 5 minutes to read. Click to change the goal.'],
  ])('%j', (c, label, title) => {
    expect(countLabel(c)).toBe(label);
    expect(countTitle(c)).toBe(title);
  });

  it('reads at 230 words a minute, at least one', () => {
    expect([readingMinutes(0), readingMinutes(230), readingMinutes(231)]).toEqual([1, 1, 2]);
  });
});

describe('word goals', () => {
  it.each([
    ['1,500', 1500],
    [' 2 000_0 ', 20000],
    ['0', 0],
    ['12.5', null],
    ['-3', null],
    ['', null],
    ['ten', null],
  ])('typed %j', (typed, want) => expect(parseWordGoal(typed)).toBe(want));

  it('loads only finite goals above zero, rounded and capped', () => {
    expect(readWordGoals({ '/v': { 'a.md': 2_000_000, 'b.md': 12.4, 'c.md': 0, 'd.md': 'x' }, '/w': { 'e.md': -1 }, bad: 3 })).toEqual({
      '/v': { 'a.md': 1_000_000, 'b.md': 12 },
    });
  });
});
