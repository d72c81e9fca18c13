// The rows of quick open: the items of a scope, ranked against the query by the palette's fuzzy
// scorer on their label and their path.

import type { VaultEntry } from '../core/client';
import { fuzzyScore } from '../core/fuzzy';
import { relativeTo } from '../core/paths';
import type { NoteEntry } from '../core/state.svelte';
import { isNotePath } from '../core/kinds';

export const QUICK_OPEN_ROWS = 40;

export type QuickItem = { label: string; detail: string; path: string; note: boolean };

/// One item per note of the index: its title, and its content-relative path.
export function contentItems(notes: readonly NoteEntry[], titleOf: (note: NoteEntry) => string): QuickItem[] {
  return notes.map((n) => ({ label: titleOf(n), detail: n.relPath, path: n.path, note: true }));
}

/// One item per file of a project listing, folders flattened away; the path relative to the
/// project folder (the whole path when it lies outside).
export function siteItems(tree: readonly VaultEntry[], projectRoot: string): QuickItem[] {
  const out: QuickItem[] = [];
  const walk = (entries: readonly VaultEntry[]) => {
    for (const e of entries) {
      if (e.isDir) walk(e.children ?? []);
      else out.push({ label: e.name, detail: relativeTo(e.path, projectRoot) ?? e.path, path: e.path, note: isNotePath(e.name) });
    }
  };
  walk(tree);
  return out;
}

/// With an empty query: the recent notes first, in their order, then the rest in item order
/// (`recent` holds details; pass none outside the content scope). Else the items that match the
/// label or the path, best first: the label's score, the path's score less one, or the better of
/// the two; of equal scores the shorter path first, then item order. At most 40 either way.
export function rankItems(items: readonly QuickItem[], query: string, recent: readonly string[] = []): QuickItem[] {
  if (query.trim() === '') {
    if (recent.length === 0) return items.slice(0, QUICK_OPEN_ROWS);
    const byDetail = new Map(items.map((item) => [item.detail, item]));
    const first = recent.map((d) => byDetail.get(d)).filter((item): item is QuickItem => item !== undefined);
    const taken = new Set(first);
    return [...first, ...items.filter((item) => !taken.has(item))].slice(0, QUICK_OPEN_ROWS);
  }
  const scored: { item: QuickItem; score: number; at: number }[] = [];
  items.forEach((item, at) => {
    const label = fuzzyScore(query, item.label);
    const detail = fuzzyScore(query, item.detail);
    if (label === null && detail === null) return;
    const score = detail === null ? label! : label === null ? detail - 1 : Math.max(label, detail - 1);
    scored.push({ item, score, at });
  });
  // The scorer takes a little off per character of what it scored; on a tie of the labels it is
  // the path that tells a page from its translation, whose path is longer.
  scored.sort((a, b) => b.score - a.score || a.item.detail.length - b.item.detail.length || a.at - b.at);
  return scored.slice(0, QUICK_OPEN_ROWS).map((s) => s.item);
}
