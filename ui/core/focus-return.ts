// Keyboard focus goes back where it was when a dialog or picker closes. Without this, closing one
// leaves the focus on the page itself, and the next key typed reaches no editor and no field.

import { EditorView } from '@codemirror/view';
import { onDestroy } from 'svelte';

/// The element that has the keyboard focus, or null when only the page itself has it.
export function focusedElement(): HTMLElement | null {
  if (typeof document === 'undefined') return null;
  const el = document.activeElement;
  return el instanceof HTMLElement && el !== document.body ? el : null;
}

/// Focuses `el` again, when it is still in the page and nothing else took the focus meanwhile.
/// An editor takes it through its view, so its caret and selection stay where they were.
export function giveFocusBack(el: HTMLElement | null) {
  if (!el?.isConnected || focusedElement()?.isConnected) return;
  const view = el.closest('.cm-editor') ? EditorView.findFromDOM(el) : null;
  if (view) view.focus();
  else el.focus();
}

// Where the focus was, outside any dialog, when the last dialog opened from there opened. A dialog
// opened from another (a command of the palette opening a picker) gives the focus back there, not
// to the first dialog, which is gone by then.
let outside: HTMLElement | null = null;

/// For a dialog's component, called as it is made: once the component is gone (its elements out of
/// the page, so the focus they held has fallen to the page), the focus goes back to where it was.
export function returnFocusWhenGone() {
  const focused = focusedElement();
  if (focused && !focused.closest('[role="dialog"], .wx-modal-backdrop')) outside = focused;
  const before = outside;
  onDestroy(() => setTimeout(() => giveFocusBack(before), 0));
}
