// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { paletteRows } from './palette';
import { registerCommands, runCommand, type AppCommand } from './registry.svelte';
import { readRecentCommands } from './storage';

let available = new Set<string>();
const cmd = (id: string, name: string, extra: Partial<AppCommand> = {}): AppCommand => ({
  id,
  name,
  when: () => available.has(id),
  run: () => {},
  ...extra,
});

const COMMANDS = [
  cmd('command-palette', 'Command palette', { palette: false }),
  cmd('open-pipeline', 'Open the pipeline panel'),
  cmd('new-page', 'New page'),
  cmd('zoom-in', 'Zoom in'),
  cmd('close-tab', 'Close tab'),
  cmd('save', 'Save now'),
  cmd('reopen', 'Undo close tab'),
  cmd('hidden', 'Next tab (second key)', { palette: false }),
];
const names = (query: string) => paletteRows(query).map((r) => r.command.name);

beforeEach(() => {
  localStorage.clear();
  available = new Set(COMMANDS.map((c) => c.id));
  registerCommands(COMMANDS);
});

describe('command palette list', () => {
  it.each(['np', 'n p', ' N  P'])('%j ranks "New page" first', (query) => {
    expect(names(query)[0]).toBe('New page');
    expect(names(query)).toContain('Open the pipeline panel');
  });

  it('lists recent commands first, then the rest by name, leaving out what is hidden or unavailable', () => {
    runCommand('zoom-in');
    runCommand('save');
    runCommand('close-tab');
    available.delete('save');
    const rows = paletteRows('');
    expect(rows.map((r) => [r.command.id, r.recent])).toEqual([
      ['close-tab', true],
      ['zoom-in', true],
      ['new-page', false],
      ['open-pipeline', false],
      ['reopen', false],
    ]);
  });

  it('keeps the last five runs and never records the palette itself', () => {
    for (const id of ['open-pipeline', 'new-page', 'zoom-in', 'close-tab', 'save', 'reopen', 'command-palette', 'hidden'])
      runCommand(id);
    expect(readRecentCommands(() => true)).toEqual(['reopen', 'save', 'close-tab', 'zoom-in', 'new-page']);
    expect(names('')).not.toContain('Command palette');
    expect(names('command')).toEqual([]);
  });
});
