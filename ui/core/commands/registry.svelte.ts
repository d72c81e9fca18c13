// The command registry: every action reachable by hotkey or from the command palette is one
// entry. The app root registers the list; the window's key handler and the palette run entries.

import { readHotkeyOverrides, recordRecentCommand } from './storage';

export type AppCommand = {
  /// Unique, kebab-case; also the key of hotkey assignments and of the recent list.
  id: string;
  /// The title shown in the palette.
  name: string;
  /// The default hotkey: "Ctrl", "Alt", "Shift" in that order, then the key, joined by "+".
  /// Empty or absent means none.
  hotkey?: string;
  /// False keeps the command out of the palette; its hotkey still works.
  palette?: boolean;
  /// Availability; a command whose test says no is neither listed nor run.
  when?: () => boolean;
  /// Further hotkeys that also find the command.
  aliases?: string[];
  run: () => unknown;
};

// Linux desktops take Ctrl+Alt+arrows for switching workspaces, so navigation moves to Alt+arrows
// and its second keys go.
const LINUX_HOTKEYS: Record<string, string> = {
  'nav-back': 'Alt+ArrowLeft',
  'nav-forward': 'Alt+ArrowRight',
  'nav-back-alt': '',
  'nav-forward-alt': '',
};

class Registry {
  commands = $state.raw<AppCommand[]>([]);
}

export const registry = new Registry();

/// Replaces the registered list, with the platform's own default hotkeys.
export function registerCommands(list: AppCommand[]) {
  registry.commands = list.map((c) => (c.id in LINUX_HOTKEYS ? { ...c, hotkey: LINUX_HOTKEYS[c.id] } : c));
}

function isAvailable(c: AppCommand): boolean {
  if (!c.when) return true;
  try {
    return c.when() !== false;
  } catch (e) {
    console.error(`availability of ${c.id} failed`, e);
    return false;
  }
}

/// The registered commands that are available now, in registry order.
export function availableCommands(): AppCommand[] {
  return registry.commands.filter(isAvailable);
}

const listedInPalette = (id: string) => registry.commands.some((c) => c.id === id && c.palette !== false);

/// Runs an available command and answers true; answers false for an unknown or unavailable id.
export function runCommand(id: string): boolean {
  const cmd = registry.commands.find((c) => c.id === id);
  if (!cmd || !isAvailable(cmd)) return false;
  if (cmd.palette !== false) recordRecentCommand(id, listedInPalette);
  try {
    const done = cmd.run();
    if (done instanceof Promise) done.catch((e) => console.error(`command ${id} failed`, e));
  } catch (e) {
    console.error(`command ${id} failed`, e);
  }
  return true;
}

/// The user's assignment of a command when there is one, else its default ('' for none).
export function effectiveHotkey(cmd: AppCommand, overrides = readHotkeyOverrides()): string {
  return overrides.get(cmd.id) ?? cmd.hotkey ?? '';
}

export type KeyPress = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'Super', 'Hyper', 'OS']);

// Punctuation by physical key, so Shift and the keyboard layout do not change the hotkey.
const PUNCTUATION: Record<string, string> = {
  Comma: ',',
  Period: '.',
  Slash: '/',
  Semicolon: ';',
  Quote: "'",
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Minus: '-',
  Equal: '=',
  Backquote: '`',
};

/// The hotkey text of a key press ("Ctrl+Shift+P", "Super+P", "F11"), or null for a modifier alone.
export function hotkeyForEvent(e: KeyPress): string | null {
  // Autofill and some input methods send key-downs without a key.
  if (!e.key || MODIFIER_KEYS.has(e.key)) return null;
  const parts: string[] = [];
  if (e.ctrlKey) parts.push('Ctrl');
  if (e.metaKey) parts.push('Super');
  if (e.altKey) parts.push('Alt');
  if (e.shiftKey) parts.push('Shift');
  parts.push(PUNCTUATION[e.code] ?? (e.key === ' ' ? 'Space' : [...e.key].length === 1 ? e.key.toUpperCase() : e.key));
  return parts.join('+');
}

/// The command a hotkey runs now: a user assignment first, then the first default of a command
/// without an assignment, then aliases; unavailable commands never answer.
export function commandForHotkey(hotkey: string): string | null {
  const overrides = readHotkeyOverrides();
  const available = availableCommands();
  const assigned = available.find((c) => overrides.get(c.id) === hotkey);
  if (assigned) return assigned.id;
  const byDefault = available.find((c) => !overrides.has(c.id) && c.hotkey === hotkey);
  if (byDefault) return byDefault.id;
  return available.find((c) => c.aliases?.includes(hotkey))?.id ?? null;
}

/// "Title (Hotkey)" with the command's effective hotkey, or the title alone when it has none.
export function hotkeyLabel(title: string, id: string): string {
  const cmd = registry.commands.find((c) => c.id === id);
  const hotkey = cmd ? effectiveHotkey(cmd) : '';
  return hotkey ? `${title} (${hotkey})` : title;
}

/// A hotkey as the user reads it. On Linux that is its text as it stands.
export function formatCombo(combo: string): string {
  return combo;
}

/// The parts of a hotkey for key caps: "Ctrl+Shift+K" gives Ctrl, Shift and K.
export function comboParts(combo: string): string[] {
  if (combo === '') return [];
  // A plus key ("Ctrl++") keeps its own cap.
  if (combo.endsWith('++')) return [...combo.slice(0, -2).split('+').filter((p) => p !== ''), '+'];
  return combo.split('+');
}

// Combos that Linux desktops take before the program sees them.
const LINUX_RESERVED: Record<string, string> = {
  'Ctrl+Alt+T': 'opens a terminal on Ubuntu, KDE and Xfce',
  'Ctrl+Alt+Delete': 'logs out on GNOME and KDE',
  'Ctrl+Alt+L': 'locks the screen on KDE, Cinnamon and Xfce',
  'Ctrl+Alt+Escape': 'closes a window by force on KDE and Xfce',
  'Ctrl+Alt+Tab': 'moves between system controls on GNOME',
  'Ctrl+Alt+ArrowLeft': 'switches workspaces on GNOME and Xfce',
  'Ctrl+Alt+ArrowRight': 'switches workspaces on GNOME and Xfce',
  'Ctrl+Alt+ArrowUp': 'switches workspaces on Xfce and older GNOME',
  'Ctrl+Alt+ArrowDown': 'switches workspaces on Xfce and older GNOME',
  'Ctrl+Alt+Shift+ArrowLeft': 'moves the window to another workspace on GNOME',
  'Ctrl+Alt+Shift+ArrowRight': 'moves the window to another workspace on GNOME',
  'Alt+Tab': 'switches windows on Linux desktops',
  'Alt+Shift+Tab': 'switches windows on Linux desktops',
  'Alt+F2': 'opens the run prompt on GNOME and KDE',
  'Alt+F4': 'closes the window on Linux desktops',
  'Alt+Space': 'opens the window menu on GNOME and the launcher on KDE',
};

/// What the desktop does with a combo it keeps for itself, or null when the program gets it.
export function reservedComboReason(combo: string): string | null {
  if (comboParts(combo).slice(0, -1).includes('Super')) return 'belongs to the desktop on Linux';
  return Object.hasOwn(LINUX_RESERVED, combo) ? LINUX_RESERVED[combo] : null;
}
