// What the dashboard shows of one collection, as plain computation: the remembered view and sort
// with their fallbacks, one row per entry, the section tree of folders, the filters, the sort,
// the typed value of a bulk front-matter edit and the build check's own findings.

import { parseDocument } from 'yaml';
import { yamlErrorPhrase } from '../core/text/yaml-read';
import { cardFieldValues, cardValueText, parseNoteDate, formatNoteDate, type CardContext, type CardField, type CardType } from '../project/card-values';
import {
  entriesOfType,
  entryId,
  entryTitle,
  frontmatterValue,
  isDraftEntry,
  noteRoute,
  pathBelow,
  type CollectionDefinition,
} from '../core/project/entries';

export type DashSort = 'newest' | 'oldest' | 'title' | 'modified' | 'order' | 'sidebar';
export type DashView = 'cards' | 'list';
export type DashPrefs = { sort: DashSort; view: DashView };
export type DraftFilter = 'all' | 'published' | 'drafts';

const SORTS: readonly string[] = ['newest', 'oldest', 'title', 'modified', 'order', 'sidebar'];

/// The storage key of a collection's view preferences: the content root as it is (two folders
/// differing in case are two sites), then the collection id.
export const dashPrefsKey = (contentRoot: string, typeId: string) => `wexa.dashPrefs.${contentRoot}.${typeId}`;

/// The preferences a collection opens with, from what was stored (any value) and whether it is a
/// documentation collection with a known sidebar of groups.
export function readDashPrefs(stored: unknown, docsWithSidebar: boolean): DashPrefs {
  const defaults: DashPrefs = docsWithSidebar ? { sort: 'sidebar', view: 'list' } : { sort: 'newest', view: 'cards' };
  let value: unknown = stored;
  if (typeof stored === 'string') {
    try {
      value = JSON.parse(stored);
    } catch {
      return defaults;
    }
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return defaults;
  const v = value as Record<string, unknown>;
  let sort: DashSort = typeof v.sort === 'string' && SORTS.includes(v.sort) ? (v.sort as DashSort) : defaults.sort;
  const view: DashView = v.view === 'cards' || v.view === 'list' ? v.view : sort === 'sidebar' || docsWithSidebar ? 'list' : 'cards';
  if (sort === 'sidebar' && !docsWithSidebar) sort = 'newest';
  return settleSort({ sort, view });
}

/// In the cards view the list-only sorts become "newest".
export function settleSort(p: DashPrefs): DashPrefs {
  return p.view === 'cards' && (p.sort === 'sidebar' || p.sort === 'order') ? { ...p, sort: 'newest' } : p;
}

/// Choosing a sort: the list-only ones switch to the list view.
export const chooseSort = (p: DashPrefs, sort: DashSort): DashPrefs => (sort === 'sidebar' || sort === 'order' ? { sort, view: 'list' } : { ...p, sort });

/// Choosing a view; back in the cards the list-only sort goes.
export const chooseView = (p: DashPrefs, view: DashView): DashPrefs => settleSort({ ...p, view });

export type NoteLike = { path: string; relPath: string; name?: string; frontmatter: Record<string, unknown> | null; modifiedMs?: number };

export type EntryRow = {
  note: NoteLike;
  title: string;
  description: string;
  tags: string[];
  draft: boolean;
  date: number;
  dateLabel: string;
  url: string;
  category: string;
  order: number;
  search: string;
  /// The folder of sections this entry is placed in ('' at the collection's top).
  section: string;
  /// The section this entry is the own page of, or null.
  ownPageOf: string | null;
  /// Where the documentation sidebar lists the entry (Infinity when it does not).
  groupIndex: number;
  position: number;
  groupLabel: string;
  /// The sidebar's nested groups above the entry, joined with " / " ('' at its group's top).
  subPath: string;
  /// The front matter's `sidebar.label`, kept only when it differs from the title.
  sidebarLabel: string;
  badge: SidebarBadge | null;
  /// `sidebar.hidden` is set: published, but not listed in the sidebar.
  sidebarHidden: boolean;
  /// The collection's extra card fields of this entry.
  cards: CardField[];
};

export type BadgeVariant = 'note' | 'tip' | 'caution' | 'danger' | 'success' | 'default';
export type SidebarBadge = { text: string; variant: BadgeVariant };
const BADGE_VARIANTS: readonly string[] = ['note', 'tip', 'caution', 'danger', 'success', 'default'];

const textOf = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const listOf = (v: unknown): string[] =>
  Array.isArray(v) ? v.map(textOf).filter((t) => t !== '') : typeof v === 'string' ? v.split(',').map((t) => t.trim()).filter((t) => t !== '') : [];

const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/// What the front matter's `sidebar` object says of the entry's place in the docs sidebar.
function sidebarOf(fm: Record<string, unknown>, title: string): Pick<EntryRow, 'sidebarLabel' | 'badge' | 'sidebarHidden'> {
  const sb = fm.sidebar;
  if (!isRecord(sb)) return { sidebarLabel: '', badge: null, sidebarHidden: false };
  const label = textOf(sb.label).trim();
  let badge: SidebarBadge | null = null;
  const b = sb.badge;
  if (typeof b === 'string' && b.trim() !== '') badge = { text: b.trim(), variant: 'default' };
  else if (isRecord(b) && textOf(b.text).trim() !== '') {
    const variant = typeof b.variant === 'string' && BADGE_VARIANTS.includes(b.variant) ? (b.variant as BadgeVariant) : 'default';
    badge = { text: textOf(b.text).trim(), variant };
  }
  return { sidebarLabel: label !== '' && label !== title ? label : '', badge, sidebarHidden: sb.hidden === true };
}

/// What the search box looks through, lower-cased.
const searchTextOf = (r: Omit<EntryRow, 'search'>) =>
  [r.title, r.description, ...r.tags, r.category, r.groupLabel, r.sidebarLabel, r.badge?.text ?? '', ...r.cards.map((c) => cardValueText(c.value))]
    .join('\n')
    .toLowerCase();

/// The collection's folder sections do not apply to a flat collection or one with locale folders.
export const hasSections = (def: CollectionDefinition) => !(def as { flat?: boolean }).flat && (def.localeFolders ?? []).length === 0;

function placement(relPath: string, def: CollectionDefinition): { section: string; ownPageOf: string | null } {
  const below = pathBelow(relPath, def.folder) ?? relPath;
  const parts = below.split('/');
  const folder = parts.slice(0, -1).join('/');
  if (!hasSections(def) || folder === '') return { section: '', ownPageOf: null };
  const base = parts[parts.length - 1].replace(/\.[^.]+$/, '').toLowerCase();
  const index = (def.indexFileName || 'index').toLowerCase();
  if (base === index || base === parts[parts.length - 2].toLowerCase()) return { section: parts.slice(0, -2).join('/'), ownPageOf: folder };
  return { section: folder, ownPageOf: null };
}

/// One row per entry of the collection, in index order.
export function entryRows(
  notes: readonly NoteLike[],
  def: CollectionDefinition,
  all: readonly CollectionDefinition[],
  withTime = false,
  cardContext: CardContext = {},
): EntryRow[] {
  return entriesOfType(notes, def, all).map((note) => {
    const cards = cardFieldValues(note.frontmatter, def as CardType, cardContext);
    const fm = note.frontmatter ?? {};
    const title = entryTitle(note, def);
    const description = def.descriptionField ? textOf(frontmatterValue(fm, def.descriptionField)) : '';
    const tags = def.tagsField ? listOf(frontmatterValue(fm, def.tagsField)) : [];
    const dated = def.dateField ? parseNoteDate(frontmatterValue(fm, def.dateField)) : NaN;
    const date = Number.isFinite(dated) ? dated : (note.modifiedMs ?? 0);
    const orderValue = def.orderField ? Number(frontmatterValue(fm, def.orderField)) : NaN;
    const category = def.categoryField ? textOf(frontmatterValue(fm, def.categoryField)) : '';
    const id = entryId(note, def);
    const url = def.routed && !(def.notPagePrefixes ?? []).some((p) => p !== '' && id.startsWith(p)) ? noteRoute(note, def) : '';
    const row: Omit<EntryRow, 'search'> = {
      note,
      title,
      description,
      tags,
      draft: def.hasDraftStatus ? isDraftEntry(note, def) : false,
      date,
      dateLabel: date ? formatNoteDate(date, withTime) : '',
      url,
      category,
      order: Number.isFinite(orderValue) ? orderValue : Infinity,
      ...placement(note.relPath, def),
      groupIndex: Infinity,
      position: Infinity,
      groupLabel: 'Other',
      subPath: '',
      ...sidebarOf(fm, title),
      cards,
    };
    return { ...row, search: searchTextOf(row) };
  });
}

export type Section = { path: string; parent: string; name: string; ownPage: EntryRow | null; count: number; newest: number };

/// Every folder below the collection's folder that holds entries, with its own page, name and
/// count of entries at any depth.
export function sectionTree(rows: readonly EntryRow[]): Map<string, Section> {
  const sections = new Map<string, Section>();
  const ensure = (path: string): Section => {
    let s = sections.get(path);
    if (!s) {
      const slash = path.lastIndexOf('/');
      const leaf = path.slice(slash + 1).replace(/[-_]+/g, ' ');
      s = { path, parent: slash < 0 ? '' : path.slice(0, slash), name: leaf.charAt(0).toUpperCase() + leaf.slice(1), ownPage: null, count: 0, newest: 0 };
      sections.set(path, s);
      if (s.parent !== '') ensure(s.parent);
    }
    return s;
  };
  for (const r of rows) {
    if (r.ownPageOf !== null) {
      const s = ensure(r.ownPageOf);
      s.ownPage = r;
      s.name = r.title;
    }
    // The entry counts in its own section and every one above it.
    for (let p = r.ownPageOf ?? r.section; p !== ''; p = p.includes('/') ? p.slice(0, p.lastIndexOf('/')) : '') {
      const s = ensure(p);
      s.count++;
      s.newest = Math.max(s.newest, r.date);
    }
  }
  return sections;
}

export type Filters = { search: string; tags: readonly string[]; draft: DraftFilter; problemsOnly: boolean; problems?: ReadonlySet<string> };

export const filtersActive = (f: Filters) => f.search.trim() !== '' || f.tags.length > 0 || f.draft !== 'all' || f.problemsOnly;

const isInside = (path: string, section: string) => section === '' || path === section || path.startsWith(section + '/');

/// The rows shown in a section: with a filter active (or `anyDepth`, for the grouped list),
/// matches at any depth of the section; otherwise only the entries placed directly in it.
export function visibleRows(rows: readonly EntryRow[], section: string, f: Filters, anyDepth = false): EntryRow[] {
  const q = f.search.trim().toLowerCase();
  const active = anyDepth || filtersActive(f);
  return rows.filter((r) => {
    if (q !== '' && !r.search.includes(q)) return false;
    if (!f.tags.every((t) => r.tags.includes(t))) return false;
    if (f.draft === 'published' && r.draft) return false;
    if (f.draft === 'drafts' && !r.draft) return false;
    if (f.problemsOnly && !f.problems?.has(r.note.path)) return false;
    if (active) return isInside(r.ownPageOf ?? r.section, section);
    return r.section === section;
  });
}

const collator = new Intl.Collator();
const num = (a: number, b: number) => (a === b ? 0 : a < b ? -1 : 1);

/// The rows with their places in the documentation sidebar, by note path.
export function withSidebarPlaces(
  rows: readonly EntryRow[],
  places: ReadonlyMap<string, { groupIndex: number; position: number; groupLabel: string; path?: readonly string[] }>,
): EntryRow[] {
  return rows.map((r) => {
    const p = places.get(r.note.path);
    if (!p) return r;
    const placed = { ...r, groupIndex: p.groupIndex, position: p.position, groupLabel: p.groupLabel || 'Other', subPath: (p.path ?? []).join(' / ') };
    return { ...placed, search: searchTextOf(placed) };
  });
}

/// One heading of the grouped list and its rows; `sub` is the sidebar sub-path heading shown
/// above a row where it changes.
export type ListGroup = { label: string; rows: { row: EntryRow; sub: string | null }[] };

/// The list view's groups for the two list sorts, or null when the list is not grouped: sidebar
/// groups in sidebar order ("Other" last), or categories by their smallest order number and
/// name ("General", the entries without one, last). The rows keep their sorted order.
export function listGroups(rows: readonly EntryRow[], sort: DashSort): ListGroup[] | null {
  if (sort !== 'sidebar' && sort !== 'order') return null;
  const last = sort === 'sidebar' ? 'Other' : 'General';
  const byLabel = new Map<string, EntryRow[]>();
  for (const r of rows) {
    const label = sort === 'sidebar' ? r.groupLabel : r.category.trim() || 'General';
    byLabel.set(label, [...(byLabel.get(label) ?? []), r]);
  }
  const first = (list: EntryRow[]) => Math.min(...list.map((r) => (sort === 'sidebar' ? r.groupIndex : r.order)));
  const labels = [...byLabel.keys()].sort(
    (a, b) => Number(a === last) - Number(b === last) || num(first(byLabel.get(a)!), first(byLabel.get(b)!)) || collator.compare(a, b),
  );
  return labels.map((label) => {
    let previous = '';
    const grouped = byLabel.get(label)!.map((row) => {
      const sub = sort === 'sidebar' && row.subPath !== previous && row.subPath !== '' ? row.subPath : null;
      if (sort === 'sidebar') previous = row.subPath;
      return { row, sub };
    });
    return { label, rows: grouped };
  });
}

/// The order of the folder cards of sub-sections: by name for the title sort, oldest newest
/// entry first for "oldest", else newest first.
export function sortSections<T extends { name: string; newest: number }>(list: readonly T[], sort: DashSort): T[] {
  const cmp =
    sort === 'title' ? (a: T, b: T) => collator.compare(a.name, b.name) : sort === 'oldest' ? (a: T, b: T) => a.newest - b.newest : (a: T, b: T) => b.newest - a.newest;
  return [...list].sort(cmp);
}

/// The rows in the chosen order; the section's own page first.
export function sortRows(rows: readonly EntryRow[], sort: DashSort, ownPageOf: string | null = null): EntryRow[] {
  const byTitle = (a: EntryRow, b: EntryRow) => collator.compare(a.title, b.title);
  const anyOrder = rows.some((r) => Number.isFinite(r.order));
  const cmp: Record<DashSort, (a: EntryRow, b: EntryRow) => number> = {
    newest: (a, b) => b.date - a.date,
    oldest: (a, b) => a.date - b.date,
    title: byTitle,
    modified: (a, b) => (b.note.modifiedMs ?? 0) - (a.note.modifiedMs ?? 0),
    order: (a, b) => (anyOrder ? (a.order === b.order ? 0 : a.order < b.order ? -1 : 1) : 0) || byTitle(a, b),
    sidebar: (a, b) => num(a.groupIndex, b.groupIndex) || num(a.position, b.position) || num(a.order, b.order) || byTitle(a, b),
  };
  const sorted = [...rows].sort(cmp[sort]);
  const own = ownPageOf === null ? -1 : sorted.findIndex((r) => r.ownPageOf === ownPageOf);
  if (own > 0) sorted.unshift(...sorted.splice(own, 1));
  return sorted;
}

/// A bulk front-matter value as typed: true and false, a plain decimal number, else the text
/// (so "007", "1e3" and "0x1" stay text, as codes and versions do).
export function bulkValue(text: string): string | number | boolean {
  const t = text.trim();
  if (t === 'true') return true;
  if (t === 'false') return false;
  if (/^-?(?:0|[1-9]\d*)(?:\.\d+)?$/.test(t)) return Number(t);
  return text;
}

export type BuildIssue = { field: string; message: string; sure: boolean };

/// The YAML error of a note's front matter text with its line, or null when it parses.
export function yamlIssue(rawYaml: string): BuildIssue | null {
  const doc = parseDocument(rawYaml);
  const error = doc.errors[0];
  if (!error) return null;
  const line = error.linePos?.[0]?.line;
  return {
    field: '',
    message: `The frontmatter is not valid YAML, so the build will fail: ${yamlErrorPhrase(error, rawYaml)}${line ? ` (line ${line})` : ''}`,
    sure: true,
  };
}

/// Entries of a collection without custom ids that share an id: a warning on each.
export function duplicateIdIssues(rows: readonly EntryRow[], def: CollectionDefinition): Map<string, BuildIssue[]> {
  const out = new Map<string, BuildIssue[]>();
  if (def.customId) return out;
  const byId = new Map<string, EntryRow[]>();
  for (const r of rows) {
    const id = entryId(r.note, def);
    byId.set(id, [...(byId.get(id) ?? []), r]);
  }
  for (const [id, same] of byId) {
    if (same.length < 2) continue;
    for (const r of same) {
      const others = same.filter((o) => o !== r).map((o) => o.note.relPath);
      out.set(r.note.path, [
        ...(out.get(r.note.path) ?? []),
        { field: '', message: `Has the id "${id}", and so does ${others.join(', ')}. Astro keeps only one of them.`, sure: false },
      ]);
    }
  }
  return out;
}

const referencedIds = (v: unknown): string[] =>
  (Array.isArray(v) ? v : [v]).flatMap((x) => {
    if (typeof x === 'string' && x.trim() !== '') return [x.trim()];
    if (x && typeof x === 'object' && typeof (x as { id?: unknown }).id === 'string') return [(x as { id: string }).id];
    return [];
  });

/// The warning of a reference field naming ids that the referenced collection lacks, or null.
export function missingReferenceIssue(field: string, value: unknown, collection: string, known: ReadonlySet<string>): BuildIssue | null {
  const missing = referencedIds(value).filter((id) => !known.has(id));
  if (missing.length === 0) return null;
  const names = missing.map((id) => `"${id}"`).join(', ');
  return {
    field,
    message: `${field} names ${names}, and ${collection} has no entry with ${missing.length === 1 ? 'that id' : 'those ids'}. The build fails if a page uses it.`,
    sure: false,
  };
}
