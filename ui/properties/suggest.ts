// The suggestion list under a key or value input: which items it offers and how the selection
// moves. One list is open at a time; the selection may be empty until the user moves.

export const MAX_SUGGESTIONS = 20;

export type Suggestion = { label: string; value: string; icon?: string };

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

/// The open list's items and selection (null: nothing selected).
export class SuggestState {
  items: Suggestion[] = [];
  selected: number | null = null;

  open(items: Suggestion[], selectFirst = false) {
    this.items = items.slice(0, MAX_SUGGESTIONS);
    this.selected = selectFirst && this.items.length > 0 ? 0 : null;
  }

  close() {
    this.items = [];
    this.selected = null;
  }

  get isOpen(): boolean {
    return this.items.length > 0;
  }

  /// From nothing the first; past the last the first again.
  down() {
    if (this.items.length === 0) return;
    this.selected = this.selected === null ? 0 : (this.selected + 1) % this.items.length;
  }

  /// From nothing the last; before the first the last again.
  up() {
    if (this.items.length === 0) return;
    const n = this.items.length;
    this.selected = this.selected === null ? n - 1 : (this.selected - 1 + n) % n;
  }

  picked(): Suggestion | null {
    return this.selected === null ? null : (this.items[this.selected] ?? null);
  }
}
