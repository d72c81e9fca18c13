import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { keymap, type KeyBinding } from '@codemirror/view';
import { defaultKeymap, historyKeymap } from '@codemirror/commands';
import { searchKeymap } from '@codemirror/search';
import { commandList } from '../app/commands/list';
import { markdownKeys, sharedKeys, textFileKeys } from './keymap';

// One spelling for both sides: modifiers in a fixed order, the key lower-cased.
function canonical(mods: string[], key: string): string {
  const has = (m: RegExp) => mods.some((x) => m.test(x));
  const parts = [has(/^(ctrl|control|mod|c)$/i) && 'ctrl', has(/^(alt|a)$/i) && 'alt', has(/^(shift|s)$/i) && 'shift'];
  return [...parts.filter(Boolean), key.toLowerCase()].join('+');
}
const fromBinding = (name: string) => {
  const parts = name.split(/-(?!$)/);
  return canonical(parts.slice(0, -1), parts[parts.length - 1]);
};
const fromHotkey = (combo: string) => {
  const parts = combo.split(/\+(?!$)/);
  return canonical(parts.slice(0, -1), parts[parts.length - 1]);
};

const keyOf = (b: KeyBinding) => b.linux ?? b.key;
const library = [...defaultKeymap, ...historyKeymap, ...searchKeymap].filter((b) => keyOf(b) !== undefined);

// The app's keys: the registry's defaults and aliases, and the window's own find key.
const appKeys = [...commandList().flatMap((c) => [c.hotkey ?? '', ...(c.aliases ?? [])]), 'Ctrl+F'].filter((k) => k !== '');

/// Where a library binding and an app key meet: the same keys, the binding's Shift variant, or a
/// shifted letter that the library also looks up without Shift.
function meetings(): { binding: string; hotkey: string }[] {
  const out: { binding: string; hotkey: string }[] = [];
  for (const hotkey of appKeys) {
    const want = fromHotkey(hotkey);
    const unshifted = want.replace('shift+', '');
    const letter = /\+[a-z]$/.test(want) && want.includes('shift+');
    for (const b of library) {
      const key = fromBinding(keyOf(b)!);
      const shiftVariant = b.shift ? fromBinding(`Shift-${keyOf(b)!}`) : null;
      if (key === want || shiftVariant === want || (letter && key === unshifted)) out.push({ binding: keyOf(b)!, hotkey });
    }
  }
  return out;
}

const bound = (ext: ReturnType<typeof markdownKeys>) =>
  EditorState.create({ extensions: ext })
    .facet(keymap)
    .flat()
    .map((b) => ({ key: keyOf(b), binding: b }));

describe('keys the editor library and the app share', () => {
  it('every meeting of a library binding with an app key is decided', () => {
    const table = new Set(sharedKeys.map((k) => `${k.binding} ${fromHotkey(k.hotkey)}`));
    expect(meetings()).toEqual(
      expect.arrayContaining([
        { binding: 'Mod-z', hotkey: 'Ctrl+Shift+Z' },
        { binding: 'Ctrl-Shift-z', hotkey: 'Ctrl+Shift+Z' },
        { binding: 'Mod-d', hotkey: 'Ctrl+D' },
        { binding: 'Alt-ArrowLeft', hotkey: 'Alt+ArrowLeft' },
      ]),
    );
    const undecided = meetings().filter((m) => !table.has(`${m.binding} ${fromHotkey(m.hotkey)}`));
    expect(undecided).toEqual([]);
    // The table's zen-mode rows, as a reader of this test would look for them.
    expect(sharedKeys.filter((k) => k.hotkey === 'Ctrl+Shift+Z').map((k) => [k.binding, k.notes])).toEqual([
      ['Ctrl-Shift-z', 'app'],
      ['Mod-z', 'editor without Shift'],
    ]);
  });

  it.each([
    ['notes', markdownKeys],
    ['textFiles', textFileKeys],
  ] as const)('the %s keymap follows each decision', (stack, build) => {
    const keys = bound(build());
    for (const k of sharedKeys) {
      const here = keys.filter((b) => b.key === k.binding);
      if (k[stack] === 'app') expect(here, k.binding).toEqual([]);
      else expect(here.length, k.binding).toBeGreaterThan(0);
      if (k[stack] === 'editor without Shift') for (const b of here) expect(b.binding.preventDefault, k.binding).toBeFalsy();
    }
    // Redo keeps Ctrl+Y.
    expect(keys.some((b) => b.key === 'Mod-y')).toBe(true);
  });
});
