import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { prefsGetValue, prefsReset, prefsSetValues } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { wordGoalOf } from '../core/word-goals.svelte';
import { differenceSentence, isModelFile, onVaultChanged, REFRESH_MS } from './outside';

let fake: FakeBridge;

beforeEach(() => {
  fake = installFakeBridge();
  fake.answer('list_vault', []).answer('scan_notes', []).answer('read_wexa_json', { data: null, problem: null });
  Object.assign(settings, defaultSettings());
  Object.assign(app, { contentRoot: '/v', project: null, tabs: [], active: null, conflicts: [], notesIndex: [] });
});
afterEach(() => vi.useRealTimers());

describe('the sentence on how the two versions differ', () => {
  const note = Array.from({ length: 20 }, (_, i) => `Line ${i + 1} of the note.`).join('\n') + '\n';
  const onLine = (text: string, n: number, add: string) => text.replace(`Line ${n} of the note.`, `Line ${n} of the note.${add}`);
  const typed = ' I typed twenty-two...';
  const shell = ' And the shell appended a sentence of seventy-five characters to this line.';
  it.each([
    ['typed on line 15, the shell added to line 17', onLine(note, 15, typed), onLine(note, 17, shell), 'The versions differ on 2 lines: 75 characters only on disk, 22 only in yours.'],
    ['the same lines, one a line longer', note, note + 'A last line.\n', 'The versions differ on 1 line: 12 characters only on disk.'],
    ['a line gone on disk', note, note.replace('Line 3 of the note.\n', ''), 'The versions differ on 1 line: 19 characters only in yours.'],
    ['a blank line more on disk', note, note.replace('Line 3 of the note.\n', 'Line 3 of the note.\n\n'), 'The versions differ on 1 line.'],
    ['a last line without its line feed', 'one\ntwo', 'one\ntwo\nthree', 'The versions differ on 1 line: 5 characters only on disk.'],
    ['one character changed', note, note.replace('Line 1 of', 'Line 1 on'), 'The versions differ on 1 line: 1 character only on disk, 1 only in yours.'],
    ['line endings alone', note, note.replace(/\n/g, '\r\n'), 'Both versions are the same.'],
    ['a letter outside the first plane counts once', note, note.replace('Line 2', 'Line 2 😀'), 'The versions differ on 1 line: 2 characters only on disk.'],
  ])('%s', (_name, mine, theirs, want) => {
    expect(differenceSentence(mine, theirs)).toBe(want);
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
