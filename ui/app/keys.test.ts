// @vitest-environment jsdom
import { render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import AppRoot from './AppRoot.svelte';
import { commandList } from './commands/list';
import { registerCommands, type AppCommand } from '../core/commands/registry.svelte';
import { dialogs, prompt } from '../core/dialogs/dialogs.svelte';
import { rootState } from '../core/root-state.svelte';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';

let fake: FakeBridge;
const ran = vi.fn();

const spy = (id: string, hotkey: string, when = () => app.active != null): AppCommand => ({
  id,
  name: id,
  hotkey,
  when,
  run: () => ran(id),
});

/// Dispatches a key press at `target`; answers whether something suppressed its default.
function press(target: EventTarget, key: string, code: string, mods: Partial<KeyboardEventInit> = {}): boolean {
  const e = new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true, ...mods });
  target.dispatchEvent(e);
  return e.defaultPrevented;
}

beforeAll(async () => {
  fake = installFakeBridge().answer('prefs_get', { settings: { hasOnboarded: true, settingsVersion: 2 } });
  render(AppRoot);
  await vi.waitFor(() => expect(rootState.booted).toBe(true));
});

beforeEach(() => {
  ran.mockClear();
  localStorage.removeItem('wexa.hotkeys');
  dialogs.prompt?.answer(null);
  app.contentRoot = '/v';
  app.active = null;
  app.zen = false;
  const spies = [spy('find-in-entry', 'Ctrl+F'), spy('insert-link', 'Ctrl+K'), spy('close-tab', 'Ctrl+W')];
  // The spies stand in for the real rows of the same ids.
  registerCommands([...commandList().filter((c) => !spies.some((s) => s.id === c.id)), ...spies]);
});

describe('window keys', () => {
  it('suppresses Ctrl+F with no file open and runs nothing', () => {
    expect(press(document.body, 'f', 'KeyF', { ctrlKey: true })).toBe(true);
    expect(ran).not.toHaveBeenCalled();
    app.active = '/v/a.md';
    press(document.body, 'f', 'KeyF', { ctrlKey: true });
    expect(ran.mock.calls).toEqual([['find-in-entry']]);
  });

  it('runs only full screen behind a prompt', async () => {
    void prompt('Rename');
    await tick();
    (document.activeElement as HTMLElement).blur();
    press(document.body, 'Z', 'KeyZ', { ctrlKey: true, shiftKey: true });
    expect(app.zen).toBe(false);
    expect(press(document.body, 'F11', 'F11')).toBe(true);
    await vi.waitFor(() => expect(fake.callsOf('plugin:window|set_fullscreen')).toHaveLength(1));
    dialogs.prompt?.answer(null);
    await tick();
    press(document.body, 'Z', 'KeyZ', { ctrlKey: true, shiftKey: true });
    expect(app.zen).toBe(true);
  });

  it('keeps editor-only commands and plain keys out of text fields', () => {
    app.active = '/v/a.md';
    localStorage.setItem('wexa.hotkeys', JSON.stringify({ 'reset-zoom': 'J' }));
    const panel = document.body.appendChild(document.createElement('aside'));
    const input = panel.appendChild(document.createElement('input'));
    input.focus();
    expect(press(input, 'k', 'KeyK', { ctrlKey: true })).toBe(false);
    expect(press(input, 'j', 'KeyJ')).toBe(false);
    expect(press(input, 'Z', 'KeyZ', { ctrlKey: true, shiftKey: true })).toBe(false);
    expect(press(input, 'w', 'KeyW', { ctrlKey: true })).toBe(true);
    expect(ran.mock.calls).toEqual([['close-tab']]);
    expect(app.zen).toBe(false);
    expect(fake.callsOf('prefs_set')).toHaveLength(0);
    panel.remove();
    // The same plain key outside a text field runs the user's assignment.
    press(document.body, 'j', 'KeyJ');
    expect(fake.callsOf('prefs_set')).toHaveLength(1);
  });

  it('leaves a key the editor already handled alone', () => {
    app.active = '/v/a.md';
    const editor = document.body.appendChild(document.createElement('div'));
    editor.addEventListener('keydown', (e) => e.preventDefault());
    press(editor, 'w', 'KeyW', { ctrlKey: true });
    expect(ran).not.toHaveBeenCalled();
    editor.remove();
  });
});
