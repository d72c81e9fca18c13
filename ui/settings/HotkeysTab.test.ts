// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { registerCommands } from '../core/commands/registry.svelte';
import { readHotkeyOverrides } from '../core/commands/storage';
import HotkeysTab from './HotkeysTab.svelte';

const noop = () => {};

function press(key: string, mods: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}, code = '') {
  const e = new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true, ...mods });
  window.dispatchEvent(e);
  return e;
}

const rowOf = (root: HTMLElement, id: string) => root.querySelector<HTMLElement>(`[data-command="${id}"]`)!;
const bindButton = (root: HTMLElement, name: string) => root.querySelector<HTMLButtonElement>(`[aria-label="Change hotkey for ${name}"]`)!;

describe('the hotkeys tab', () => {
  beforeEach(() => {
    localStorage.clear();
    registerCommands([
      { id: 'palette', name: 'Command palette', hotkey: 'Ctrl+P', run: noop },
      { id: 'zen', name: 'Toggle zen mode', hotkey: 'Ctrl+Shift+Z', run: noop },
      { id: 'rename', name: 'Rename entry', run: noop },
    ]);
  });

  it('records bindings by the rules and shows who owns a combination', async () => {
    const { container } = render(HotkeysTab);
    const message = (id: string) => rowOf(container, id).querySelector('.wx-hk-msg')?.textContent ?? '';

    await fireEvent.click(bindButton(container, 'Rename entry'));
    press('Shift', { shiftKey: true });
    await tick();
    expect(message('rename')).toBe('');
    expect(rowOf(container, 'rename').querySelector('.is-recording')).not.toBeNull();
    const k = press('k', {}, 'KeyK');
    expect(k.defaultPrevented).toBe(true);
    await tick();
    expect(message('rename')).toBe('Add a modifier');
    press('F5', {}, 'F5');
    await tick();
    expect(readHotkeyOverrides().get('rename')).toBe('F5');

    // Recording the own default leaves no user binding and no reset button.
    await fireEvent.click(bindButton(container, 'Toggle zen mode'));
    press('Z', { ctrlKey: true, shiftKey: true }, 'KeyZ');
    await tick();
    expect(readHotkeyOverrides().has('zen')).toBe(false);
    expect(container.querySelector('[aria-label="Reset hotkey for Toggle zen mode"]')).toBeNull();

    await fireEvent.click(bindButton(container, 'Rename entry'));
    press('p', { ctrlKey: true }, 'KeyP');
    await tick();
    expect(message('rename')).toBe('Also assigned to "Command palette". This newer binding wins.');
    expect(rowOf(container, 'palette').textContent).toContain('Overridden by Rename entry');
    expect(container.querySelector('[aria-label="Reset hotkey for Rename entry"]')).not.toBeNull();

    await fireEvent.click(bindButton(container, 'Toggle zen mode'));
    press('e', { metaKey: true }, 'KeyE');
    await tick();
    expect(message('zen')).toBe('Super+E belongs to the desktop on Linux, so it stays with the system.');
    expect(readHotkeyOverrides().has('zen')).toBe(false);

    const search = container.querySelector<HTMLInputElement>('[aria-label="Search hotkeys"]')!;
    await fireEvent.input(search, { target: { value: 'zzz' } });
    expect(container.textContent).toContain('No command matches "zzz".');
    await fireEvent.input(search, { target: { value: '' } });

    await fireEvent.click([...container.querySelectorAll('button')].find((b) => b.textContent === 'Restore default hotkeys')!);
    expect(readHotkeyOverrides().size).toBe(0);
    expect(rowOf(container, 'palette').textContent).not.toContain('Overridden');
  });
});
