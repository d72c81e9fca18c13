// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { commandForHotkey, hotkeyForEvent, hotkeyLabel, registerCommands, registry, runCommand, type AppCommand, type KeyPress } from './registry.svelte';
import { readRecentCommands } from './storage';

const press = (key: string, code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('hotkeyForEvent (Linux)', () => {
  it.each([
    ['Ctrl+Shift+p', press('P', 'KeyP', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+P'],
    ['Meta+p', press('p', 'KeyP', { metaKey: true }), 'Super+P'],
    ['Shift+Backquote', press('~', 'Backquote', { shiftKey: true }), 'Shift+`'],
    ['Ctrl+BracketRight typing another character', press('+', 'BracketRight', { ctrlKey: true }), 'Ctrl+]'],
    ['Ctrl+Alt+ArrowLeft', press('ArrowLeft', 'ArrowLeft', { ctrlKey: true, altKey: true }), 'Ctrl+Alt+ArrowLeft'],
    ['space', press(' ', 'Space'), 'Space'],
    ['F11', press('F11', 'F11'), 'F11'],
    ['Ctrl+=', press('=', 'Equal', { ctrlKey: true }), 'Ctrl+='],
    ['Shift alone', press('Shift', 'ShiftLeft', { shiftKey: true }), null],
    ['Super alone', press('Super', 'MetaLeft', { metaKey: true }), null],
    ['Meta alone', press('Meta', 'MetaLeft', { metaKey: true }), null],
    ['Hyper alone', press('Hyper', 'OSLeft'), null],
    ['Control alone', press('Control', 'ControlLeft', { ctrlKey: true }), null],
  ])('%s', (_name, e, want) => expect(hotkeyForEvent(e)).toBe(want));
});

const cmd = (id: string, hotkey?: string, more: Partial<AppCommand> = {}): AppCommand => ({
  id,
  name: id,
  hotkey,
  run: () => {},
  ...more,
});

describe('commandForHotkey', () => {
  beforeEach(() => localStorage.clear());

  it('puts a user assignment above defaults and hides the assigned default', () => {
    registerCommands([cmd('publish', 'Ctrl+Shift+S'), cmd('save', 'Ctrl+S'), cmd('toggle-preview', 'Ctrl+E')]);
    localStorage.setItem('wexa.hotkeys', JSON.stringify({ save: 'Ctrl+E', publish: 42 }));
    expect(commandForHotkey('Ctrl+E')).toBe('save');
    expect(commandForHotkey('Ctrl+S')).toBeNull();
    expect(commandForHotkey('Ctrl+Shift+S')).toBe('publish');
    expect(hotkeyLabel('Save now', 'save')).toBe('Save now (Ctrl+E)');
    expect(hotkeyLabel('Toggle site preview', 'toggle-preview')).toBe('Toggle site preview (Ctrl+E)');
  });

  it('lets the earlier of two equal defaults win while it is available', () => {
    let configKnown = true;
    registerCommands([
      cmd('edit-astro-config', 'Ctrl+Shift+,', { when: () => configKnown }),
      cmd('open-astro-config', 'Ctrl+Shift+,'),
    ]);
    expect(commandForHotkey('Ctrl+Shift+,')).toBe('edit-astro-config');
    configKnown = false;
    expect(commandForHotkey('Ctrl+Shift+,')).toBe('open-astro-config');
  });

  it('never answers with an unavailable command, and tries aliases last', () => {
    registerCommands([
      cmd('off', 'Ctrl+J', { when: () => false, aliases: ['Ctrl+Q'] }),
      cmd('aliased', undefined, { aliases: ['Ctrl+J'] }),
      cmd('plain', 'Ctrl+Q'),
    ]);
    localStorage.setItem('wexa.hotkeys', JSON.stringify({ off: 'Ctrl+K' }));
    expect(commandForHotkey('Ctrl+K')).toBeNull();
    expect(commandForHotkey('Ctrl+J')).toBe('aliased');
    expect(commandForHotkey('Ctrl+Q')).toBe('plain');
  });

  it('remaps navigation for Linux at registration', () => {
    registerCommands([
      cmd('nav-back', 'Ctrl+Alt+ArrowLeft'),
      cmd('nav-forward', 'Ctrl+Alt+ArrowRight'),
      cmd('nav-back-alt', 'Alt+ArrowLeft'),
      cmd('nav-forward-alt', 'Alt+ArrowRight'),
    ]);
    expect(registry.commands.map((c) => c.hotkey)).toEqual(['Alt+ArrowLeft', 'Alt+ArrowRight', '', '']);
    expect(commandForHotkey('Alt+ArrowLeft')).toBe('nav-back');
    expect(commandForHotkey('Ctrl+Alt+ArrowLeft')).toBeNull();
  });

  it.each([['[["save","Ctrl+E"]]'], ['42'], ['{"save": "Ctrl+E"'], ['null']])('wexa.hotkeys %s → no overrides', (stored) => {
    registerCommands([cmd('save', 'Ctrl+S'), cmd('other', 'Ctrl+E')]);
    localStorage.setItem('wexa.hotkeys', stored);
    expect(commandForHotkey('Ctrl+S')).toBe('save');
    expect(commandForHotkey('Ctrl+E')).toBe('other');
  });
});

describe('runCommand', () => {
  beforeEach(() => localStorage.clear());

  it('runs only available commands and records palette commands as recent, five at most', () => {
    const ran = vi.fn();
    registerCommands([
      ...['a', 'b', 'c', 'd', 'e', 'f'].map((id) => cmd(id, undefined, { run: () => ran(id) })),
      cmd('hidden', undefined, { palette: false, run: () => ran('hidden') }),
      cmd('off', undefined, { when: () => false, run: () => ran('off') }),
    ]);
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f', 'hidden']) expect(runCommand(id)).toBe(true);
    expect(runCommand('off')).toBe(false);
    expect(runCommand('missing')).toBe(false);
    expect(ran.mock.calls.flat()).toEqual(['a', 'b', 'c', 'd', 'e', 'f', 'hidden']);
    expect(readRecentCommands(() => true)).toEqual(['f', 'e', 'd', 'c', 'b']);
  });

  it('keeps only listed command ids when reading the recent list', () => {
    localStorage.setItem('wexa.recentCommands', JSON.stringify(['a', 7, 'gone', 'b']));
    expect(readRecentCommands((id) => id !== 'gone')).toEqual(['a', 'b']);
    localStorage.setItem('wexa.recentCommands', '{broken');
    expect(readRecentCommands(() => true)).toEqual([]);
  });
});
