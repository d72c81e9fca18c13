// Moving between the panel's stops with the keyboard: the heading, the slug row, the field rows
// and "Add field", in the order they are drawn.

const STOPS = '.wx-fm-heading, .wx-fm-slug-row, .wx-fm-field[data-row-id], .wx-fm-add';

/// Focuses the stop before or after `from` inside `root`; answers whether one was there.
export function focusStep(root: HTMLElement | null, from: Element, step: 1 | -1): boolean {
  if (!root) return false;
  const stops = [...root.querySelectorAll<HTMLElement>(STOPS)];
  const at = stops.findIndex((s) => s === from || s.contains(from));
  const next = stops[at + step];
  if (!next) return false;
  next.focus();
  return true;
}

/// Focuses a row's key input, or its first value input.
export function focusRowPart(row: Element | null, part: 'key' | 'value', selectAll = false) {
  if (!row) return;
  const el =
    part === 'key'
      ? row.querySelector<HTMLElement>('.wx-fm-key-input')
      : row.querySelector<HTMLElement>('.wx-fm-value .wx-fm-input, .wx-fm-value .multi-select-input, .wx-fm-value input, .wx-fm-value textarea');
  if (!el) return;
  el.focus();
  if (selectAll && (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement)) {
    try {
      el.select();
    } catch {
      // some input types have no text selection
    }
  }
}
