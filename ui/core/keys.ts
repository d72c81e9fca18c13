// The window-wide key handling: key presses become hotkey text, hotkey text becomes a command.

import { commandForHotkey, hotkeyForEvent, runCommand } from './commands/registry.svelte';
import { dialogs } from './dialogs/dialogs.svelte';
import { primaryModifier } from './messages/platform';
import { rootState } from './root-state.svelte';
import { app } from './state.svelte';

// Commands that edit at the caret or move through history: typed into a text field they would act
// on the editor behind it.
const EDITOR_ONLY = new Set([
  'insert-link', 'link-as', 'insert-image', 'insert-image-field', 'toggle-task', 'insert-component',
  'toggle-comment', 'zen-mode', 'nav-back', 'nav-forward', 'nav-back-alt', 'nav-forward-alt',
  'reload-note', 'rename-note-alt', 'delete-paragraph', 'insert-callout', 'add-field',
]);

// What still runs behind a modal dialog.
const OVER_MODALS = new Set(['fullscreen', 'toggle-theme']);

/// True while a dialog or panel holds the user's attention.
export function modalOpen(): boolean {
  return (
    app.paletteOpen ||
    app.cmdPaletteOpen ||
    app.newNoteOpen ||
    app.publishOpen ||
    app.searchOpen ||
    app.replaceOpen ||
    app.settingsOpen ||
    app.linkPickerOpen ||
    app.insertImageOpen ||
    app.componentBuilderOpen ||
    app.conflicts.length > 0 ||
    (rootState.booted && app.recovery.length > 0) ||
    rootState.onboardingShown ||
    dialogs.open
  );
}

/// An input, text area, select or editable element other than the editor's own text.
export function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('.cm-content')) return false;
  return (
    target.matches('input, textarea, select') ||
    (target instanceof HTMLElement && target.isContentEditable) ||
    target.closest('[contenteditable]:not([contenteditable="false"])') !== null
  );
}

export function onWindowKeydown(e: KeyboardEvent) {
  if (e.key === 'Escape' && app.paletteOpen) {
    app.paletteOpen = false;
    return;
  }
  const modal = modalOpen();
  if (primaryModifier(e) && !e.altKey && (e.key === 'f' || e.key === 'F')) {
    // The web view's own find bar never opens; the editor's find may still take the key.
    const handledBefore = e.defaultPrevented;
    e.preventDefault();
    if (handledBefore) return;
  } else if (e.defaultPrevented) {
    return;
  }
  const hotkey = hotkeyForEvent(e);
  if (!hotkey) return;
  const id = commandForHotkey(hotkey);
  if (!id) return;
  if (modal && !OVER_MODALS.has(id)) return;
  if (inTextField(e.target)) {
    const chord = hotkey.includes('Ctrl+') || hotkey.includes('Control+') || hotkey.includes('Alt+');
    if (!chord || EDITOR_ONLY.has(id)) return;
  }
  if (runCommand(id)) e.preventDefault();
}

/// Installs the one key listener on the window; answers its removal.
export function installWindowKeys(target: Window = window): () => void {
  target.addEventListener('keydown', onWindowKeydown);
  return () => target.removeEventListener('keydown', onWindowKeydown);
}
