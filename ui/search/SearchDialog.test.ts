// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { settings } from '../core/prefs/settings.svelte';
import { highlightParts, queryTerms } from './highlight';
import SearchDialog from './SearchDialog.svelte';

let fake: FakeBridge;
const hit = (relPath: string, snippet: string) => ({ path: `/v/${relPath}`, relPath, line: 1, snippet, titleHit: false });

// jsdom lays nothing out, so it has no scrolling of elements.
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});
beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge();
  settings.searchMinChars = 2;
  settings.searchDebounceMs = 200;
  settings.searchLimit = 100;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function dialog(initialQuery = '') {
  const opened: string[] = [];
  const replaced: string[] = [];
  const view = render(SearchDialog, { vault: '/v', initialQuery, open: (p: string) => opened.push(p), replace: (t: string) => replaced.push(t), close: () => {} });
  const input = view.container.querySelector<HTMLInputElement>('.wx-search-input')!;
  const results = () => view.container.querySelector('.wx-search-results')!.textContent!.trim();
  const type = async (text: string) => {
    await fireEvent.input(input, { target: { value: text } });
  };
  return { ...view, input, results, type, opened, replaced };
}

const settle = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
};

describe('search dialog', () => {
  it('waits for enough characters, then for a pause in typing', async () => {
    fake.answer('search_notes', []);
    const d = dialog();
    await d.type('c');
    await settle(500);
    expect(d.results()).toBe('Type to search your content');
    expect(fake.callsOf('search_notes')).toHaveLength(0);
    for (const text of ['ca', 'cat', 'cats']) {
      await d.type(text);
      await settle(150);
    }
    expect(fake.callsOf('search_notes')).toHaveLength(0);
    await settle(50);
    expect(fake.callsOf('search_notes').map((c) => c.args)).toEqual([{ vault: '/v', query: 'cats', limit: 100 }]);
    await settle(0);
    expect(d.results()).toBe('No results for "cats"');
    // Enter with no results opens nothing.
    await fireEvent.keyDown(d.input, { key: 'Enter' });
    expect(d.opened).toEqual([]);
  });

  it('sends one character when the minimum is 1', async () => {
    settings.searchMinChars = 1;
    fake.answer('search_notes', []);
    const d = dialog();
    await d.type('x');
    await settle(200);
    expect(fake.callsOf('search_notes')).toHaveLength(1);
    expect(d.results()).toBe('No results for "x"');
  });

  it('drops an older answer that arrives after a newer request', async () => {
    let release: (() => void) | null = null;
    fake.answer('search_notes', (a: Record<string, unknown>) =>
      a.query === 'old' ? new Promise((r) => (release = () => r([hit('old.md', 'old')]))) : [hit('new.md', 'new')],
    );
    const d = dialog();
    await d.type('old');
    await settle(200);
    await d.type('new');
    await settle(200);
    expect(d.container.querySelector('.wx-search-path')!.textContent).toBe('new.md');
    release!();
    await settle(0);
    expect([...d.container.querySelectorAll('.wx-search-path')].map((e) => e.textContent)).toEqual(['new.md']);
    await fireEvent.keyDown(d.input, { key: 'Enter' });
    expect(d.opened).toEqual(['/v/new.md']);
  });

  it('hands the trimmed query to find and replace, and starts from a folder filter', async () => {
    fake.answer('search_notes', []);
    const d = dialog('path:"blog" ');
    expect(d.input.value).toBe('path:"blog" ');
    await settle(200);
    expect(fake.callsOf('search_notes')[0].args.query).toBe('path:"blog"');
    await fireEvent.click(d.getByText('Replace in all files…'));
    await d.type(' cats ');
    await fireEvent.click(d.getByText('Replace in all files…'));
    expect(d.replaced).toEqual(['path:"blog"', 'cats']);
  });
});

describe('search highlighting', () => {
  it.each([
    ['cats OR dogs food', ['cats', 'dogs', 'food']],
    ['-x path:"a b" file:c "big cat', ['big cat']],
    ['Cats -"not this" OR', ['cats']],
  ])('terms of %s', (query, terms) => expect(queryTerms(query)).toEqual(terms));

  it('marks the earliest term, the longer one where two start together', () => {
    const marked = (snippet: string, terms: string[]) =>
      highlightParts(snippet, terms)
        .map((p) => (p.marked ? `[${p.text}]` : p.text))
        .join('');
    expect(marked('Cats and dogs eat food, not -x', queryTerms('cats OR dogs food -x'))).toBe('[Cats] and [dogs] eat [food], not -x');
    expect(marked('a catalog of cats', ['cat', 'catalog'])).toBe('a [catalog] of [cat]s');
    expect(marked('plain', [])).toBe('plain');
  });
});
