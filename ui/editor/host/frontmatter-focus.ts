import type { EditorView } from '@codemirror/view';

// An input of the properties block commits its edit when it loses the focus. Before the editor
// swaps or reconfigures its state, the host blurs it (so the edit lands) and, when asked, puts
// the focus and caret back on the same field of the redrawn block.

type Kind = 'wx-fm-key-input' | 'multi-select-input' | 'wx-fm-input';
type Remembered = { el: HTMLElement; fieldKey: string | null; wxPath: string | null; kind: Kind; caret: number };

const caretTypes = new Set(['text', 'search', 'url', 'tel', 'password']);

/// Commits a focused front-matter input of the view by blurring it; with `refocus`, focuses the
/// same field again with its caret where it was.
export function keepFrontmatterFocus(view: EditorView | null, refocus = false) {
  if (!view || typeof document === 'undefined') return;
  const el = document.activeElement;
  if (!(el instanceof HTMLElement) || !view.dom.contains(el) || !el.closest('.wx-fm-container')) return;
  const mem = remember(el);
  el.blur();
  if (!refocus) return;
  try {
    restore(view, mem);
  } catch (e) {
    console.error('frontmatter refocus:', e);
  }
}

function remember(el: HTMLElement): Remembered {
  const kind: Kind = el.classList.contains('wx-fm-key-input')
    ? 'wx-fm-key-input'
    : el.classList.contains('multi-select-input')
      ? 'multi-select-input'
      : 'wx-fm-input';
  return {
    el,
    fieldKey: el.closest<HTMLElement>('.wx-fm-field')?.dataset.fieldKey ?? null,
    wxPath: el.closest('[data-wx-path]')?.getAttribute('data-wx-path') ?? null,
    kind,
    caret: caretOf(el),
  };
}

function caretOf(el: HTMLElement): number {
  if (el instanceof HTMLTextAreaElement) return el.selectionEnd;
  if (el instanceof HTMLInputElement) {
    try {
      return el.selectionEnd ?? el.value.length;
    } catch {
      return el.value.length;
    }
  }
  if (el.isContentEditable) {
    const sel = document.getSelection();
    const text = el.textContent ?? '';
    if (!sel?.focusNode || !el.contains(sel.focusNode)) return text.length;
    const range = document.createRange();
    range.selectNodeContents(el);
    range.setEnd(sel.focusNode, sel.focusOffset);
    return range.toString().length;
  }
  return 0;
}

function restore(view: EditorView, mem: Remembered) {
  let target: HTMLElement | null = mem.el.isConnected ? mem.el : null;
  if (!target && mem.fieldKey !== null) {
    const container = view.dom.querySelector('.wx-fm-container');
    // Compared as values, so a key holding quotes or brackets needs no selector escaping.
    const fields = container?.querySelectorAll<HTMLElement>('.wx-fm-field[data-field-key]');
    const field = byAttribute(fields, 'data-field-key', mem.fieldKey);
    if (field) {
      const kind = `.${mem.kind}`;
      const item = mem.wxPath === null ? null : byAttribute(field.querySelectorAll('[data-wx-path]'), 'data-wx-path', mem.wxPath);
      // The item may be the input itself or hold it.
      const inner = item && (item.matches(kind) ? item : item.querySelector<HTMLElement>(kind));
      target = inner ?? item ?? field.querySelector<HTMLElement>(kind);
    }
  }
  if (!target) return;
  target.focus();
  placeCaret(target, mem.caret);
}

function byAttribute(list: NodeListOf<Element> | undefined, name: string, value: string): HTMLElement | null {
  for (const el of list ?? []) if (el instanceof HTMLElement && el.getAttribute(name) === value) return el;
  return null;
}

function placeCaret(el: HTMLElement, offset: number) {
  if (el instanceof HTMLTextAreaElement || (el instanceof HTMLInputElement && caretTypes.has(el.type))) {
    const at = Math.min(offset, el.value.length);
    el.setSelectionRange(at, at);
    return;
  }
  if (!el.isContentEditable) return;
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  let left = offset;
  const range = document.createRange();
  range.selectNodeContents(el);
  range.collapse(false); // beyond the text: at the end
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const len = node.textContent?.length ?? 0;
    if (left <= len) {
      range.setStart(node, left);
      range.collapse(true);
      break;
    }
    left -= len;
  }
  const sel = document.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(range);
}
