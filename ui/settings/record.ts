// Recording a hotkey in the Settings screen: what one key press does to the binding being
// recorded, and the window listener (capture phase) that feeds it presses while a row records.

import {
  effectiveHotkey,
  hotkeyForEvent,
  reservedComboReason,
  formatCombo,
  type AppCommand,
  type KeyPress,
} from '../core/commands/registry.svelte';

/// The command that owns a binding: the first, in registry order, whose user binding it is; else
/// the first without a user binding whose default it is.
export function bindingOwner(combo: string, commands: readonly AppCommand[], overrides: ReadonlyMap<string, string>): AppCommand | null {
  if (combo === '') return null;
  return (
    commands.find((c) => overrides.get(c.id) === combo) ??
    commands.find((c) => !overrides.has(c.id) && (c.hotkey ?? '') === combo) ??
    null
  );
}

export type RecordStep =
  /// Nothing happens; recording goes on.
  | { kind: 'ignore' }
  /// Recording goes on with a message on the row.
  | { kind: 'refuse'; message: string }
  /// Recording stops; `binding` is the user binding to store (null removes it), absent for none.
  | { kind: 'stop'; binding?: string | null; message?: string };

const FUNCTION_KEY = /^F\d+$/;

/// What one key press does while `cmd` records.
export function recordStep(
  e: KeyPress,
  cmd: AppCommand,
  commands: readonly AppCommand[],
  overrides: ReadonlyMap<string, string>,
): RecordStep {
  if (e.key === 'Escape' && !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey) return { kind: 'stop' };
  const combo = hotkeyForEvent(e);
  if (combo === null) return { kind: 'ignore' };
  const modified = e.ctrlKey || e.metaKey || e.altKey || e.shiftKey;
  if (!modified && !FUNCTION_KEY.test(combo)) return { kind: 'refuse', message: 'Add a modifier' };
  const reason = reservedComboReason(combo);
  if (reason !== null) return { kind: 'stop', message: `${formatCombo(combo)} ${reason}, so it stays with the system.` };
  const other = commands.find((c) => c.id !== cmd.id && effectiveHotkey(c, overrides as Map<string, string>) === combo);
  return {
    kind: 'stop',
    binding: combo === (cmd.hotkey ?? '') ? null : combo,
    message: other ? `Also assigned to "${other.name}". This newer binding wins.` : undefined,
  };
}

/// Sends every key press to `onKey` before anything else sees it, until the returned function
/// is called.
export function captureKeys(onKey: (e: KeyboardEvent) => void): () => void {
  const listener = (e: KeyboardEvent) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    onKey(e);
  };
  window.addEventListener('keydown', listener, true);
  return () => window.removeEventListener('keydown', listener, true);
}
