// The suggestion list under a key or value input: which items it offers and how the selection
// moves. One list is open at a time; the selection may be empty until the user moves.

export const MAX_SUGGESTIONS = 20;

export type Suggestion = { label: string; value: string; icon?: string };
/// The open list: its items and the selection (null: nothing selected).
export type SuggestList = { items: Suggestion[]; selected: number | null };

export const closedList: SuggestList = { items: [], selected: null };

/// Keys containing the typed text (case ignored), those beginning with it first, then in
/// alphabetical order; at most 20.
export function rankKeys<T extends { key: string }>(keys: readonly T[], typed: string): T[] {
  const t = typed.trim().toLowerCase();
  const hits = keys.filter((k) => k.key.toLowerCase().includes(t));
  const starts = (k: T) => (k.key.toLowerCase().startsWith(t) ? 0 : 1);
  return hits.sort((a, b) => starts(a) - starts(b) || a.key.localeCompare(b.key)).slice(0, MAX_SUGGESTIONS);
}

/// Values containing the typed text (case ignored), without duplicates; while the text differs
/// from the current value, not the text itself; at most 20.
export function filterValues(values: readonly string[], typed: string, current: string | null = null): string[] {
  const t = typed.toLowerCase();
  const out: string[] = [];
  for (const v of values) {
    if (out.includes(v) || !v.toLowerCase().includes(t)) continue;
    if (typed !== (current ?? '') && v === typed) continue;
    out.push(v);
    if (out.length === MAX_SUGGESTIONS) break;
  }
  return out;
}

/// A list of at most 20 items; a closed set opens with the first selected.
export function openList(items: readonly Suggestion[], selectFirst = false): SuggestList {
  const kept = items.slice(0, MAX_SUGGESTIONS);
  return { items: kept, selected: selectFirst && kept.length > 0 ? 0 : null };
}

/// From nothing the first; past the last the first again.
export function moveDown(list: SuggestList): SuggestList {
  const n = list.items.length;
  if (n === 0) return list;
  return { ...list, selected: list.selected === null ? 0 : (list.selected + 1) % n };
}

/// From nothing the last; before the first the last again.
export function moveUp(list: SuggestList): SuggestList {
  const n = list.items.length;
  if (n === 0) return list;
  return { ...list, selected: list.selected === null ? n - 1 : (list.selected - 1 + n) % n };
}

export function pickedItem(list: SuggestList): Suggestion | null {
  return list.selected === null ? null : (list.items[list.selected] ?? null);
}

/// What Enter takes: the selected item, or with nothing selected the only one offered, unless it
/// is what was typed already (then Enter commits the text as typed).
export function enteredItem(list: SuggestList, typed: string): Suggestion | null {
  const only = list.items.length === 1 && list.items[0].value !== typed.trim() ? list.items[0] : null;
  return pickedItem(list) ?? only;
}

export const valueItems = (values: readonly string[]): Suggestion[] => values.map((v) => ({ label: v, value: v }));
