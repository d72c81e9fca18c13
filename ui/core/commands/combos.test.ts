// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  commandForHotkey,
  comboParts,
  effectiveHotkey,
  hotkeyLabel,
  registerCommands,
  registry,
  reservedComboReason,
  runCommand,
  type AppCommand,
} from './registry.svelte';
import { readHotkeyOverrides, readRecentCommands, setHotkeyOverride } from './storage';

const cmd = (id: string, hotkey?: string, more: Partial<AppCommand> = {}): AppCommand => ({ id, name: id, hotkey, run: () => {}, ...more });

describe('reserved combos on Linux', () => {
  it.each([
    ['Super+E', 'belongs to the desktop on Linux'],
    ['Ctrl+Super+Shift+K', 'belongs to the desktop on Linux'],
    ['Ctrl+Alt+T', 'opens a terminal on Ubuntu, KDE and Xfce'],
    ['Alt+F4', 'closes the window on Linux desktops'],
    ['Ctrl+P', null],
    ['Ctrl+Alt+ArrowLeft', 'switches workspaces on GNOME and Xfce'],
  ])('%s', (combo, reason) => expect(reservedComboReason(combo)).toBe(reason));

  it('splits combos into key caps, a plus key keeping its own', () => {
    expect(comboParts('Ctrl+Shift+K')).toEqual(['Ctrl', 'Shift', 'K']);
    expect(comboParts('Ctrl++')).toEqual(['Ctrl', '+']);
    expect(comboParts('')).toEqual([]);
  });
});

describe('overrides', () => {
  beforeEach(() => localStorage.clear());

  it('an override on another command wins; the overridden default still shows but no longer answers', () => {
    registerCommands([cmd('toggle-preview', 'Ctrl+E'), cmd('save', 'Ctrl+S'), cmd('publish', 'Ctrl+Shift+S')]);
    setHotkeyOverride('save', 'Ctrl+E');
    setHotkeyOverride('publish', 'Ctrl+Shift+P');
    expect(commandForHotkey('Ctrl+E')).toBe('save');
    expect(commandForHotkey('Ctrl+S')).toBeNull();
    expect(commandForHotkey('Ctrl+Shift+S')).toBeNull();
    const preview = registry.commands.find((c) => c.id === 'toggle-preview')!;
    expect(effectiveHotkey(preview)).toBe('Ctrl+E');
    expect(hotkeyLabel('Toggle site preview', 'toggle-preview')).toBe('Toggle site preview (Ctrl+E)');
    // Removing the override gives the default back.
    setHotkeyOverride('save', null);
    expect(commandForHotkey('Ctrl+E')).toBe('toggle-preview');
    expect(commandForHotkey('Ctrl+S')).toBe('save');
    expect([...readHotkeyOverrides()]).toEqual([['publish', 'Ctrl+Shift+P']]);
  });

  it('never records commands hidden from the palette', () => {
    registerCommands([
      cmd('command-palette', 'Ctrl+P', { palette: false }),
      cmd('next-tab-alt', 'Ctrl+PageDown', { palette: false }),
      cmd('zoom-in', 'Ctrl+='),
    ]);
    const listed = (id: string) => registry.commands.some((c) => c.id === id && c.palette !== false);
    expect(runCommand('zoom-in')).toBe(true);
    expect(runCommand('command-palette')).toBe(true);
    expect(runCommand('next-tab-alt')).toBe(true);
    expect(readRecentCommands(listed)).toEqual(['zoom-in']);
    expect(JSON.parse(localStorage.getItem('wexa.recentCommands')!)).toEqual(['zoom-in']);
  });
});
