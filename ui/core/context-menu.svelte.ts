// The one context menu of the window: every right-click menu (tabs, file tree, note rows) and the
// small button menus open it with their entries. One at a time; opening replaces what is open.
// Once it closes, the keys go where they went before it opened.

import { focusedElement, giveFocusBack } from './focus-return';

export type MenuItem = {
  label: string;
  /// SVG text of an icon from the icon package.
  icon?: string;
  run: () => unknown;
  disabled?: boolean;
  danger?: boolean;
  /// Shows a check mark; the item then acts as a check box.
  checked?: boolean;
  /// Running it leaves the menu open (check lists).
  keepOpen?: boolean;
};

export const separator = { separator: true } as const;
export type MenuEntry = MenuItem | typeof separator;

export const isSeparator = (e: MenuEntry): e is typeof separator => 'separator' in e;

class ContextMenuState {
  open = $state(false);
  x = $state(0);
  y = $state(0);
  entries = $state.raw<MenuEntry[]>([]);
  /// Who opened it, so a button can show itself pressed while its menu is open.
  owner = $state<string | null>(null);
}

export const contextMenu = new ContextMenuState();

// What had the keyboard when the menu opened: an editor whose focus fell to the page keeps its
// selection on the screen, and the next Return would replace it while Ctrl+End only scrolls.
let focusBefore: HTMLElement | null = null;

/// Keeps a separator only between two items: never first, last, or after another separator.
export function cleanSeparators(entries: readonly MenuEntry[]): MenuEntry[] {
  const out: MenuEntry[] = [];
  for (const e of entries) {
    if (isSeparator(e)) {
      if (out.length > 0 && !isSeparator(out[out.length - 1])) out.push(e);
    } else out.push(e);
  }
  while (out.length > 0 && isSeparator(out[out.length - 1])) out.pop();
  return out;
}

/// Opens the menu at a point (client coordinates).
export function openMenuAt(x: number, y: number, entries: readonly MenuEntry[], owner: string | null = null) {
  if (!contextMenu.open) focusBefore = focusedElement();
  contextMenu.entries = cleanSeparators(entries);
  contextMenu.x = x;
  contextMenu.y = y;
  contextMenu.owner = owner;
  contextMenu.open = true;
}

/// Opens the menu at the pointer of `e`, which goes no further.
export function openContextMenu(e: MouseEvent, entries: readonly MenuEntry[], owner: string | null = null) {
  e.preventDefault();
  e.stopPropagation();
  openMenuAt(e.clientX, e.clientY, entries, owner);
}

export function closeContextMenu() {
  contextMenu.open = false;
  contextMenu.owner = null;
  const before = focusBefore;
  focusBefore = null;
  // After the item ran: a dialog it opened keeps the focus it took.
  setTimeout(() => giveFocusBack(before), 0);
}

/// Runs an item: a disabled one does nothing; the menu closes unless the item keeps it open.
export function runMenuItem(item: MenuItem) {
  if (item.disabled) return;
  if (!item.keepOpen) closeContextMenu();
  try {
    const done = item.run();
    if (done instanceof Promise) done.catch((e) => console.error(`menu item ${item.label} failed`, e));
  } catch (e) {
    console.error(`menu item ${item.label} failed`, e);
  }
}
