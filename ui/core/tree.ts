// The file tree as the sidebar shows it, computed from the core's listing without asking the core
// again: the focus folder, the ignore and hidden filters, the sort, index-note folders, the
// hidden-path keys and the drag rules. Nothing here touches the page or the app state.

import type { VaultEntry } from './client';
import { isAtOrInside, parentPath, pathKey, relativeTo, samePath } from './paths';

export type ExplorerSort = 'name-asc' | 'name-desc' | 'mtime-desc' | 'mtime-asc' | 'ctime-desc' | 'ctime-asc';

/// The sort menu, in order; a separator goes between groups.
export const SORT_ORDERS: { id: ExplorerSort; label: string; group: 'name' | 'mtime' | 'ctime' }[] = [
  { id: 'name-asc', label: 'File name (A to Z)', group: 'name' },
  { id: 'name-desc', label: 'File name (Z to A)', group: 'name' },
  { id: 'mtime-desc', label: 'Modified time (new to old)', group: 'mtime' },
  { id: 'mtime-asc', label: 'Modified time (old to new)', group: 'mtime' },
  { id: 'ctime-desc', label: 'Created time (new to old)', group: 'ctime' },
  { id: 'ctime-asc', label: 'Created time (old to new)', group: 'ctime' },
];

/// Names that tools and builds own: never shown, never offered for hiding.
const ALWAYS_DROPPED = new Set(['node_modules', '.git', '.obsidian', 'dist', 'target']);

export const isAlwaysDropped = (name: string) => ALWAYS_DROPPED.has(name.toLowerCase());

/// Where the tree stands: the vault, and the Astro project folder when one is known.
export type TreeRoots = { vault: string; projectRoot: string | null };

/// The key of an entry in the project's hidden and shown lists: relative to the project folder
/// when it lies there, else to the vault; '/' separators, spelled as on disk (Drafts and drafts
/// are two folders), folders with a trailing '/'. The root itself and entries outside both have
/// none.
export function hiddenPathKey(path: string, isDir: boolean, roots: TreeRoots): string | null {
  const rel = (roots.projectRoot != null ? relativeTo(path, roots.projectRoot) : null) ?? relativeTo(path, roots.vault);
  if (rel == null || rel === '') return null;
  return rel + (isDir ? '/' : '');
}

/// The comparison form of a list item: without its trailing '/', otherwise exact, as every path
/// comparison is.
const listKey = (item: string) => pathKey(item);

export type HiddenLists = { hiddenPaths: readonly string[]; shownPaths: readonly string[] };

function listHas(list: readonly string[], key: string): boolean {
  const k = listKey(key);
  return list.some((item) => listKey(item) === k);
}

/// Whether an entry counts as hidden: shown by hand, no; hidden by hand, yes; else when its
/// name begins with a dot.
export function isEntryHidden(entry: VaultEntry, roots: TreeRoots, lists: HiddenLists): boolean {
  const key = hiddenPathKey(entry.path, entry.isDir, roots);
  if (key != null && listHas(lists.shownPaths, key)) return false;
  if (key != null && listHas(lists.hiddenPaths, key)) return true;
  return entry.name.startsWith('.');
}

/// The hidden and shown lists after hiding or unhiding the entry with `key`: the key leaves both
/// lists (with or without its '/'), hiding adds it to the hidden list, unhiding a
/// dot-named entry adds it to the shown list. Both come back de-duplicated and sorted.
export function nextHiddenLists(lists: HiddenLists, key: string, hide: boolean, dotNamed: boolean): { hiddenPaths: string[]; shownPaths: string[] } {
  const k = listKey(key);
  const keep = (list: readonly string[]) => list.filter((item) => listKey(item) !== k);
  const hidden = keep(lists.hiddenPaths);
  const shown = keep(lists.shownPaths);
  if (hide) hidden.push(key);
  else if (dotNamed) shown.push(key);
  const tidy = (list: string[]) => [...new Set(list)].sort((a, b) => a.localeCompare(b));
  return { hiddenPaths: tidy(hidden), shownPaths: tidy(shown) };
}

export type TreeView = HiddenLists & {
  roots: TreeRoots;
  focusFolder: string | null;
  ignoreFilters: readonly string[];
  showHiddenFolders: boolean;
  sort: ExplorerSort;
};

/// The folder entry at `path` anywhere in the tree.
export function findEntry(tree: readonly VaultEntry[], path: string): VaultEntry | null {
  for (const e of tree) {
    if (samePath(e.path, path)) return e;
    if (e.isDir && e.children && isAtOrInside(path, e.path)) {
      const found = findEntry(e.children, path);
      if (found) return found;
    }
  }
  return null;
}

function ignoredBy(filters: readonly string[], entry: VaultEntry, vault: string): boolean {
  const rel = relativeTo(entry.path, vault);
  if (rel == null || rel === '') return false;
  const path = entry.isDir ? rel + '/' : rel;
  return filters.some((f) => path === f || path.startsWith(f.endsWith('/') ? f : f + '/'));
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
const byName = (a: VaultEntry, b: VaultEntry) => collator.compare(a.name, b.name);

function compareBy(sort: ExplorerSort): (a: VaultEntry, b: VaultEntry) => number {
  switch (sort) {
    case 'name-asc':
      return byName;
    case 'name-desc':
      return (a, b) => byName(b, a);
    default: {
      const field = sort.startsWith('mtime') ? 'modifiedMs' : 'createdMs';
      const sign = sort.endsWith('desc') ? -1 : 1;
      return (a, b) => sign * ((a[field] ?? 0) - (b[field] ?? 0)) || byName(a, b);
    }
  }
}

/// Folders first, then files, each group in the chosen order, at every level.
export function treeSort(entries: readonly VaultEntry[], sort: ExplorerSort): VaultEntry[] {
  const compare = compareBy(sort);
  return [...entries]
    .sort((a, b) => Number(b.isDir) - Number(a.isDir) || compare(a, b))
    .map((e) => (e.children ? { ...e, children: treeSort(e.children, sort) } : e));
}

function filterTree(entries: readonly VaultEntry[], view: TreeView): VaultEntry[] {
  const out: VaultEntry[] = [];
  for (const e of entries) {
    if (ignoredBy(view.ignoreFilters, e, view.roots.vault)) continue;
    if (isAlwaysDropped(e.name)) continue;
    if (!view.showHiddenFolders && isEntryHidden(e, view.roots, view)) continue;
    out.push(e.children ? { ...e, children: filterTree(e.children, view) } : e);
  }
  return out;
}

/// The tree to draw, and whether the focus folder has gone (the caller clears it; the whole tree
/// is answered then).
export function visibleTree(tree: readonly VaultEntry[], view: TreeView): { entries: VaultEntry[]; focusGone: boolean } {
  let base: readonly VaultEntry[] = tree;
  let focusGone = false;
  if (view.focusFolder != null) {
    const focus = findEntry(tree, view.focusFolder);
    if (focus?.isDir) base = focus.children ?? [];
    else focusGone = true;
  }
  return { entries: treeSort(filterTree(base, view), view.sort), focusGone };
}

const INDEX_NOTE = /^index\.(md|mdx|markdown)$/i;

/// The index note among a folder's (visible) children, or null.
export function indexNoteOf(folder: VaultEntry): VaultEntry | null {
  return folder.children?.find((c) => !c.isDir && INDEX_NOTE.test(c.name)) ?? null;
}

/// A folder's children as rows: without its index note.
export function rowChildren(folder: VaultEntry): VaultEntry[] {
  const index = indexNoteOf(folder);
  return (folder.children ?? []).filter((c) => c !== index);
}

/// A file without a kind counts as Markdown.
export const isMarkdownEntry = (e: VaultEntry) => !e.isDir && (e.kind ?? 'markdown') === 'markdown';

/// What is being dragged: a folder, a Markdown page, or another file.
export type DragSource = { path: string; folder: boolean; page: boolean };

/// Whether a folder accepts the dragged entry: not the dragged folder or a folder inside it, and
/// not the folder the entry already lies in.
export function acceptsDrop(source: DragSource, target: string): boolean {
  if (source.folder && isAtOrInside(target, source.path)) return false;
  return pathKey(parentPath(source.path)) !== pathKey(target);
}

/// The folders that strictly contain `path`, outermost first.
export function foldersAbove(tree: readonly VaultEntry[], path: string): string[] {
  const out: string[] = [];
  let level: readonly VaultEntry[] | undefined = tree;
  while (level) {
    const next: VaultEntry | undefined = level.find((e) => e.isDir && !samePath(e.path, path) && isAtOrInside(path, e.path));
    if (!next) break;
    out.push(next.path);
    level = next.children;
  }
  return out;
}

/// Siblings whose labels read the same (folders by their index page's title, say: the language
/// folders of a docs site): their paths, so that each row can add its own name.
export function sameLabelPaths(siblings: readonly VaultEntry[], labelOf: (e: VaultEntry) => string): Set<string> {
  const byLabel = new Map<string, string[]>();
  for (const e of siblings) {
    const label = labelOf(e);
    const paths = byLabel.get(label);
    if (paths) paths.push(e.path);
    else byLabel.set(label, [e.path]);
  }
  return new Set([...byLabel.values()].filter((paths) => paths.length > 1).flat());
}

/// A row's tooltip: its whole label, which the row may cut, and where the entry lies in the vault.
export function rowTooltip(label: string, path: string, vault: string | null): string {
  const rel = vault != null ? relativeTo(path, vault) : null;
  return `${label}\n${rel != null && rel !== '' ? rel : path}`;
}

/// One drawn row of the tree: the entry, how deep it sits, and for a folder its index note, the
/// rows under it and whether it is open.
export type TreeRow = {
  entry: VaultEntry;
  depth: number;
  /// Its label reads like a sibling's, so the row adds its own name.
  twin: boolean;
  index: VaultEntry | null;
  kids: number;
  open: boolean;
};

/// The rows of the tree top to bottom, as far down as open folders reach.
export function treeRows(
  entries: readonly VaultEntry[],
  isOpen: (path: string, depth: number) => boolean,
  labelOf: (e: VaultEntry) => string,
): TreeRow[] {
  const out: TreeRow[] = [];
  const walk = (level: readonly VaultEntry[], depth: number) => {
    const twins = sameLabelPaths(level, labelOf);
    for (const entry of level) {
      const twin = twins.has(entry.path);
      if (!entry.isDir) {
        out.push({ entry, depth, twin, index: null, kids: 0, open: false });
        continue;
      }
      const kids = rowChildren(entry);
      const open = isOpen(entry.path, depth);
      out.push({ entry, depth, twin, index: indexNoteOf(entry), kids: kids.length, open });
      if (open) walk(kids, depth + 1);
    }
  };
  walk(entries, 0);
  return out;
}

/// True when a folder of the listing lies deeper than the core's walks go, so what it holds is
/// not listed.
export function listsPastBound(entries: readonly VaultEntry[]): boolean {
  return entries.some((e) => e.pastBound === true || (e.children !== undefined && listsPastBound(e.children)));
}

/// The rows to draw, [first, end), for a list of `count` rows of `rowHeight` pixels scrolled by
/// `scrollTop` in a view `viewHeight` high: those in view and `margin` rows on each side, so a
/// short scroll shows rows already drawn.
export function rowWindow(scrollTop: number, viewHeight: number, count: number, rowHeight: number, margin: number): [number, number] {
  const top = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const bottom = Math.ceil((Math.max(0, scrollTop) + Math.max(0, viewHeight)) / rowHeight);
  return [Math.max(0, Math.min(count, top - margin)), Math.min(count, bottom + margin)];
}
