// What the command palette lists: the commands run most recently first, then all others by name,
// narrowed and ranked by the fuzzy scorer while the user types.

import { fuzzyFilter } from '../fuzzy';
import { availableCommands, registry, type AppCommand } from './registry.svelte';
import { readRecentCommands } from './storage';

export type PaletteRow = { command: AppCommand; recent: boolean };

const listed = (c: AppCommand) => c.palette !== false && c.id !== 'command-palette';

/// True for an id the palette may show and record.
export const listedInPalette = (id: string) => registry.commands.some((c) => c.id === id && listed(c));

/// The rows for a query. With a blank query the recently used (still available) commands come
/// first, marked; a typed query ranks every listed command by its name.
export function paletteRows(query: string, commands: AppCommand[] = availableCommands()): PaletteRow[] {
  const shown = commands.filter(listed);
  const byId = new Map(shown.map((c) => [c.id, c]));
  const recentIds = readRecentCommands(listedInPalette).filter((id) => byId.has(id));
  const recent = new Set(recentIds);
  const others = shown.filter((c) => !recent.has(c.id)).sort((a, b) => a.name.localeCompare(b.name));
  const rows: PaletteRow[] = [
    ...recentIds.map((id) => ({ command: byId.get(id)!, recent: true })),
    ...others.map((command) => ({ command, recent: false })),
  ];
  if (query.trim() === '') return rows;
  return fuzzyFilter(rows, query, (r) => r.command.name).map((r) => ({ ...r, recent: false }));
}
