// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import type { EditorView } from '@codemirror/view';
import { keepFrontmatterFocus } from './frontmatter-focus';

// The properties block redraws its inputs when an edit commits; the caret must come back on the
// same field of the new block.
function block(html: string): { view: EditorView; root: HTMLElement } {
  const root = document.createElement('div');
  root.innerHTML = `<div class="wx-fm-container">${html}</div>`;
  document.body.append(root);
  return { view: { dom: root } as unknown as EditorView, root };
}
afterEach(() => (document.body.innerHTML = ''));

it('commits a text input and puts the caret back on the redrawn field', () => {
  const { view, root } = block('<div class="wx-fm-field" data-field-key="title"><input class="wx-fm-input" value="Hello world"></div>');
  const input = root.querySelector('input')!;
  let committed = '';
  input.addEventListener('blur', () => {
    committed = input.value;
    root.querySelector('.wx-fm-container')!.innerHTML =
      '<div class="wx-fm-field" data-field-key="title"><input class="wx-fm-input" value="Hi"></div>';
  });
  input.focus();
  input.setSelectionRange(5, 5);
  keepFrontmatterFocus(view, true);
  const fresh = root.querySelector('input')!;
  expect(committed).toBe('Hello world');
  expect(document.activeElement).toBe(fresh);
  expect([fresh.selectionStart, fresh.selectionEnd]).toEqual([2, 2]); // clamped to the new value
});

it('finds the same list item by its data-wx-path, and only blurs without refocus', () => {
  const html = (v: string) =>
    `<div class="wx-fm-field" data-field-key="tags"><span data-wx-path="0"><input class="multi-select-input" value="a"></span>` +
    `<span data-wx-path="1"><input class="multi-select-input" value="${v}"></span></div>`;
  const { view, root } = block(html('beta'));
  const second = root.querySelectorAll('input')[1];
  second.addEventListener('blur', () => (root.querySelector('.wx-fm-container')!.innerHTML = html('beta2')));
  second.focus();
  second.setSelectionRange(4, 4);
  keepFrontmatterFocus(view, true);
  expect((document.activeElement as HTMLInputElement).value).toBe('beta2');
  expect((document.activeElement as HTMLInputElement).selectionStart).toBe(4);

  keepFrontmatterFocus(view, false);
  expect(document.activeElement).toBe(document.body);
});

it('leaves focus outside the properties block alone', () => {
  const { view, root } = block('');
  const other = document.createElement('input');
  root.append(other);
  other.focus();
  keepFrontmatterFocus(view, true);
  expect(document.activeElement).toBe(other);
});
