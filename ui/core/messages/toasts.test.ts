import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dismissToast, raiseToast, toastKindFor, toastStore } from './toasts.svelte';

describe('toastKindFor reads words where they start', () => {
  it.each([
    ['Could not save notes.md', 'error'],
    ['Save failed: disk full', 'error'],
    ['Nothing to publish', 'warn'],
    ['No remote images in this entry.', 'warn'],
    ['Open a project first.', 'warn'],
    ['Copied /blog/post', 'success'],
    ['Opened a terminal', 'success'],
    ['Publishing…', 'info'],
    // Substrings inside a word are not the word.
    ['Unsaved changes…', 'info'],
    ['Reset the layout', 'info'],
    ['Casino night', 'info'],
  ])('%s → %s', (text, kind) => expect(toastKindFor(text)).toBe(kind));
});

describe('toast store', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    for (const t of toastStore.items) dismissToast(t.id);
  });
  afterEach(() => vi.useRealTimers());

  it('replaces the same text and kind, keeps other kinds, and times each by kind', () => {
    raiseToast('Saved', 'success');
    vi.advanceTimersByTime(3000);
    const second = raiseToast('Saved', 'success');
    raiseToast('Saved', 'info');
    expect(toastStore.items.map((t) => [t.text, t.kind])).toEqual([
      ['Saved', 'success'],
      ['Saved', 'info'],
    ]);
    // The first timer ran out at 3500 ms but the newer toast has its own, fresh timer.
    vi.advanceTimersByTime(1000);
    expect(toastStore.items.map((t) => t.id)).toContain(second);
    vi.advanceTimersByTime(2500);
    expect(toastStore.items.map((t) => t.kind)).toEqual(['info']);
    vi.advanceTimersByTime(500);
    expect(toastStore.items).toEqual([]);
  });

  it('keeps errors and lifetime 0 until dismissed, and ignores blank text', () => {
    expect(raiseToast('   ')).toBe(0);
    const err = raiseToast(' Could not move it ', 'error');
    const pinned = raiseToast('Hello', 'info', 0);
    vi.advanceTimersByTime(60_000);
    expect(toastStore.items.map((t) => t.text)).toEqual(['Could not move it', 'Hello']);
    dismissToast(err);
    dismissToast(pinned);
    dismissToast(pinned);
    expect(toastStore.items).toEqual([]);
  });
});
