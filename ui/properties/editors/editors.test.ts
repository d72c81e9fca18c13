// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import ListEditor from './ListEditor.svelte';
import NumberEditor from './NumberEditor.svelte';
import CheckboxEditor from './CheckboxEditor.svelte';
import DateEditor from './DateEditor.svelte';
import ObjectEditor from './ObjectEditor.svelte';
import TextEditor from './TextEditor.svelte';

afterEach(() => vi.useRealTimers());

const key = (el: Element, k: string, extra: KeyboardEventInit = {}) => fireEvent.keyDown(el, { key: k, ...extra });

async function type(el: HTMLInputElement | HTMLTextAreaElement, text: string) {
  await fireEvent.focus(el);
  el.value = text;
  await fireEvent.input(el);
}

describe('the tags editor', () => {
  it('adds #blog as blog, then flashes that pill for Blog and clears the input', async () => {
    let value: unknown = null;
    const commit = vi.fn((v: unknown) => (value = v));
    const view = render(ListEditor, { value, commit, tags: true });
    const input = view.container.querySelector<HTMLInputElement>('.multi-select-input')!;
    await type(input, '#blog');
    await key(input, 'Enter');
    expect(commit).toHaveBeenLastCalledWith(['blog']);
    await view.rerender({ value, commit, tags: true });
    expect([...view.container.querySelectorAll('.wx-fm-pill')].map((p) => p.firstChild?.textContent)).toEqual(['blog']);
    await type(input, 'Blog');
    await key(input, 'Enter');
    expect(commit).toHaveBeenCalledTimes(1);
    expect(input.value).toBe('');
    expect(view.container.querySelector('.wx-fm-pill')?.classList.contains('is-flash')).toBe(true);
  });

  it('refuses a tag of dots and slashes and keeps the text', async () => {
    const commit = vi.fn();
    const view = render(ListEditor, { value: ['a'], commit, tags: true });
    const input = view.container.querySelector<HTMLInputElement>('.multi-select-input')!;
    await type(input, ' ./\\.. ');
    await key(input, 'Enter');
    expect(commit).not.toHaveBeenCalled();
    expect(view.container.querySelector('.wx-fm-notice')?.textContent).toBe('Invalid tag name');
    expect(input.value).toBe(' ./\\.. ');
  });

  it('writes an emptied list as null', async () => {
    const commit = vi.fn();
    const view = render(ListEditor, { value: ['only'], commit });
    await fireEvent.click(view.container.querySelector('.wx-fm-pill-remove')!);
    expect(commit).toHaveBeenCalledWith(null);
  });
});

describe('the value editors', () => {
  it('writes a cleared number as null', async () => {
    const commit = vi.fn();
    const view = render(NumberEditor, { value: 12, commit });
    const input = view.container.querySelector<HTMLInputElement>('input')!;
    await type(input, '');
    await fireEvent.blur(input);
    expect(commit).toHaveBeenCalledWith(null);
  });

  it('shows any value but true or false undecided', () => {
    const view = render(CheckboxEditor, { value: 'maybe', commit: () => {} });
    flushSync();
    const box = view.container.querySelector<HTMLInputElement>('input')!;
    expect([box.indeterminate, box.checked]).toEqual([true, false]);
  });

  it('edits free text in a date field as text', () => {
    const view = render(DateEditor, { value: 'next week', commit: () => {} });
    expect(view.container.querySelector('textarea.wx-fm-input')).not.toBeNull();
    expect(view.container.querySelector('input[type="date"], input[type="datetime-local"]')).toBeNull();
  });

  it.each([
    ['2024-01-02T10:20:30Z', '2024-03-04T05:06:00Z'],
    ['2024-01-02 10:20', '2024-03-04 05:06'],
  ])('keeps the form of %s for a picked 2024-03-04T05:06', async (old, want) => {
    const commit = vi.fn();
    const view = render(DateEditor, { value: old, commit });
    const input = view.container.querySelector<HTMLInputElement>('input[type="datetime-local"]')!;
    input.value = '2024-03-04T05:06';
    await fireEvent.change(input);
    expect(commit).toHaveBeenCalledWith(want, undefined);
  });

  it('writes null for a cleared picker', async () => {
    const commit = vi.fn();
    const view = render(DateEditor, { value: '2024-01-02', commit });
    const input = view.container.querySelector<HTMLInputElement>('input[type="date"]')!;
    input.value = '';
    await fireEvent.change(input);
    expect(commit).toHaveBeenCalledWith(null);
  });
});

describe('the object editor', () => {
  it('edits a member [1, 2, 3] as "1, 2, 3" and writes numbers back', async () => {
    const commit = vi.fn();
    const view = render(ObjectEditor, { value: { sizes: [1, 2, 3], name: 'x' }, commit });
    const line = view.container.querySelector<HTMLInputElement>('input[title="Comma separated"]')!;
    expect(line.value).toBe('1, 2, 3');
    line.value = '1, 2, , 4';
    await fireEvent.change(line);
    expect(commit).toHaveBeenCalledWith({ sizes: [1, 2, 4], name: 'x' });
  });

  it('edits objects from depth 6 on as one JSON line', () => {
    const deep = { a: { b: { c: { d: { e: { f: { g: 1 } } } } } } };
    const view = render(ObjectEditor, { value: deep, commit: () => {} });
    const json = view.container.querySelectorAll<HTMLInputElement>('input[title="Nested value (JSON)"]');
    expect([...json].map((i) => i.value)).toEqual(['{"g":1}']);
    expect(json[0].closest('[data-wx-path]')?.getAttribute('data-wx-path')).toBe('a.b.c.d.e.f');
  });

  it('restores a JSON member that does not parse', async () => {
    const commit = vi.fn();
    const view = render(ObjectEditor, { value: { list: [{ a: 1 }] }, commit });
    const line = view.container.querySelector<HTMLInputElement>('input[title="JSON"]')!;
    line.value = '[{oops';
    await fireEvent.change(line);
    expect(commit).not.toHaveBeenCalled();
    expect(line.value).toBe('[{"a":1}]');
  });

  it('says "Empty object" for an object without members', () => {
    expect(render(ObjectEditor, { value: {}, commit: () => {} }).container.textContent).toContain('Empty object');
  });
});

describe('suggestions', () => {
  const values = () => Array.from({ length: 25 }, (_, i) => `value ${String(i).padStart(2, '0')}`);
  const items = (c: Element) => [...c.querySelectorAll('.wx-fm-suggest li')];
  const selected = (c: Element) => items(c).findIndex((li) => li.classList.contains('is-selected'));

  it('selects nothing until ArrowDown picks the first and ArrowUp wraps to the last; at most 20', async () => {
    const commit = vi.fn();
    const view = render(TextEditor, { value: '', commit, values });
    const area = view.container.querySelector('textarea')!;
    await type(area, 'value');
    expect(items(view.container)).toHaveLength(20);
    expect(selected(view.container)).toBe(-1);
    await key(area, 'ArrowDown');
    expect(selected(view.container)).toBe(0);
    await key(area, 'ArrowUp');
    expect(selected(view.container)).toBe(19);
    await key(area, 'ArrowDown');
    expect(selected(view.container)).toBe(0);
    await key(area, 'ArrowUp');
    await key(area, 'Enter');
    expect(commit).toHaveBeenCalledWith('value 19');
  });

  it('opens a closed set on focus with the first selected', async () => {
    const view = render(TextEditor, { value: '', commit: () => {}, values: () => ['draft', 'live'], closedSet: true });
    await fireEvent.focus(view.container.querySelector('textarea')!);
    expect(items(view.container).map((li) => li.textContent?.trim())).toEqual(['draft', 'live']);
    expect(selected(view.container)).toBe(0);
  });
});
