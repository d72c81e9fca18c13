// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { history, undo } from '@codemirror/commands';
import { flushSync, tick } from 'svelte';
import { propertiesBlock } from './properties-block';
import type { PropertiesContext } from './panel-state.svelte';
import type { FrontmatterEntry } from '../core/text/frontmatter-patch';

function fakeContext(over: Partial<PropertiesContext> = {}): PropertiesContext {
  return {
    path: '/v/note.md',
    schemaField: () => null,
    registry: () => ({}),
    setType: () => true,
    knownKeys: () => [],
    knownValues: () => [],
    knownTags: () => [],
    dangling: () => [],
    valueProblem: () => null,
    slugInfo: () => null,
    renameBySlug: null,
    confirm: async () => true,
    dateFormat: () => 'YYYY-MM-DD',
    imageSaver: () => null,
    ...over,
  };
}

let views: EditorView[] = [];
afterEach(() => {
  for (const v of views) v.destroy();
  views = [];
  document.body.replaceChildren();
});

function open(doc: string, parked: FrontmatterEntry[][] = [], current = true, over: Partial<PropertiesContext> = {}) {
  const parent = document.createElement('div');
  document.body.append(parent);
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [history(), propertiesBlock(fakeContext(over), { isCurrent: () => current, writeParked: (e) => parked.push(e) })],
    }),
  });
  views.push(view);
  flushSync();
  return view;
}

const q = (view: EditorView, sel: string) => view.dom.querySelector<HTMLElement>(sel);
const fieldOf = (view: EditorView, key: string) =>
  [...view.dom.querySelectorAll<HTMLElement>('.wx-fm-field')].find((f) => f.dataset.fieldKey === key)!;

async function typeInto(el: HTMLInputElement | HTMLTextAreaElement, text: string) {
  el.focus();
  el.value = text;
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.blur();
  flushSync();
  await tick();
}

describe('the properties block', () => {
  it('draws one row per key in place of the block', () => {
    const view = open('---\ntitle: Hello\ncount: 3\n---\nBody\n');
    expect([...view.dom.querySelectorAll<HTMLElement>('.wx-fm-field')].map((f) => f.dataset.fieldKey)).toEqual(['title', 'count']);
    expect(q(view, '.wx-fm-container .wx-fm-heading')?.textContent).toContain('Frontmatter');
    expect(view.dom.querySelector('.cm-content')?.textContent).toContain('Body');
    expect(view.dom.querySelector('.cm-content')?.textContent).not.toContain('title: Hello');
  });

  it('changes only the edited value of a block with comments, single quotes and a flow list', async () => {
    const doc = "---\n# about\ntitle: 'Old'\ntags: [a, b]\n# when\ndate: 2024-01-02 # kept\n---\nBody\n";
    const view = open(doc);
    await typeInto(fieldOf(view, 'title').querySelector('textarea')!, 'New');
    expect(view.state.doc.toString()).toBe(doc.replace("'Old'", "'New'"));
    undo(view);
    expect(view.state.doc.toString()).toBe(doc);
  });

  it.each([
    ['another row in another case', 'Title', 'Field already exists'],
    ['an empty key', '   ', 'Field name cannot be empty.'],
  ])('refuses %s and keeps the old key', async (_n, typed, notice) => {
    vi.useFakeTimers();
    const doc = '---\ntitle: a\nsubtitle: b\n---\n';
    const view = open(doc);
    const input = fieldOf(view, 'subtitle').querySelector<HTMLInputElement>('.wx-fm-key-input')!;
    await typeInto(input, typed);
    expect(view.state.doc.toString()).toBe(doc);
    expect(input.value).toBe('subtitle');
    expect(fieldOf(view, 'subtitle').querySelector('.wx-fm-notice')?.textContent).toBe(notice);
    if (notice === 'Field already exists') expect(fieldOf(view, 'title').classList.contains('is-flash')).toBe(true);
    vi.advanceTimersByTime(2500);
    flushSync();
    expect(fieldOf(view, 'subtitle').querySelector('.wx-fm-notice')).toBeNull();
    vi.useRealTimers();
  });

  it('writes a key typed as #x quoted, and reads it back as #x', async () => {
    const view = open('---\ntitle: a\n---\n');
    await typeInto(fieldOf(view, 'title').querySelector<HTMLInputElement>('.wx-fm-key-input')!, '#x');
    expect(view.state.doc.toString()).toBe('---\n"#x": a\n---\n');
    expect(fieldOf(view, '#x')).toBeTruthy();
  });

  it('removes the whole block and its line break with the last row', () => {
    const view = open('---\ntitle: a\n---\nBody\n');
    const row = fieldOf(view, 'title');
    row.focus();
    row.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true }));
    flushSync();
    expect(view.state.doc.toString()).toBe('Body\n');
    expect(q(view, '.wx-fm-container')).toBeNull();
  });

  it.each([['- a\n- b\n'], ['just text\n'], ['a: [\n']])('shows "Invalid frontmatter" for %j, and Show source goes to 0', (body) => {
    const doc = `---\n${body}---\nBody\n`;
    const view = open(doc);
    view.dispatch({ selection: { anchor: doc.length } });
    expect(q(view, '.wx-fm-invalid')?.textContent).toContain('Invalid frontmatter');
    q(view, '.wx-fm-show-source')!.click();
    expect(view.state.selection.main.head).toBe(0);
    expect(view.state.doc.toString()).toBe(doc);
  });

  it('keeps a write for a tab that is not the current one', async () => {
    const parked: FrontmatterEntry[][] = [];
    const view = open('---\ntitle: a\n---\n', parked, false);
    await typeInto(fieldOf(view, 'title').querySelector('textarea')!, 'b');
    expect(parked).toEqual([[{ key: 'title', value: 'b' }]]);
    expect(view.state.doc.toString()).toBe('---\ntitle: a\n---\n');
  });

  it('merges an outside change while the user types, keeping focus and typed text', async () => {
    const view = open('---\ntitle: a\n---\n');
    const area = fieldOf(view, 'title').querySelector('textarea')!;
    area.focus();
    area.value = 'typing';
    area.dispatchEvent(new Event('input', { bubbles: true }));
    flushSync();
    view.dispatch({ changes: { from: view.state.doc.line(2).to + 1, insert: 'added: 1\n' } });
    flushSync();
    expect(document.activeElement).toBe(area);
    expect(area.value).toBe('typing');
    expect(fieldOf(view, 'added')).toBeTruthy();
    area.blur();
    flushSync();
    expect(view.state.doc.toString()).toBe('---\ntitle: typing\nadded: 1\n---\n');
  });

  it('takes dropped images: all on a list, the first on a text row, none on a checkbox row', async () => {
    const saver = vi.fn(async (_key: string, file: File | string) => ({ link: `./${typeof file === 'string' ? file : file.name}` }));
    const view = open('---\ngallery: [a.png]\ncover: old.png\ndraft: false\n---\n', [], true, { imageSaver: () => saver });
    const files = [new File(['1'], 'one.png', { type: 'image/png' }), new File(['2'], 'two.png', { type: 'image/png' })];
    const drop = async (key: string) => {
      fieldOf(view, key).dispatchEvent(new CustomEvent('wx-fm-image-drop', { detail: { files } }));
      await new Promise((r) => setTimeout(r, 0));
      flushSync();
    };
    await drop('gallery');
    await drop('cover');
    await drop('draft');
    expect(view.state.doc.toString()).toBe('---\ngallery: [ a.png, ./one.png, ./two.png ]\ncover: ./one.png\ndraft: false\n---\n');
    expect(fieldOf(view, 'draft').querySelector('.wx-fm-notice')?.textContent).toBe('An image goes into a text or list field');
    expect(saver).toHaveBeenCalledTimes(3);
  });
});
