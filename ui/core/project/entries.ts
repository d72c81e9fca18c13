// What every view asks about a note and its collection: which collection holds it, its entry id
// and page URL, whether it is a draft, and its title, date, tags and other role values. Paths
// compare exactly (Linux folders `Blog` and `blog` are two folders, for the site's build too);
// field, index and locale names compare ignoring case.

import { globMatch } from './glob';

export type DraftValues = { draft: string; published: string; missing: 'draft' | 'published' };

export type CollectionDefinition = {
  id: string;
  name: string;
  collection?: string;
  folder: string;
  pattern?: string[];
  fileOrganization: 'file' | 'folder';
  indexFileName: string;
  linkBasePath: string;
  enabled: boolean;
  titleField: string;
  dateField: string;
  descriptionField: string;
  tagsField: string;
  draftField: string;
  imageField: string;
  altField: string;
  orderField: string;
  categoryField: string;
  modifiedField: string;
  keywordField: string;
  slugField: string;
  hasDraftStatus: boolean;
  draftLogic: 'true-draft' | 'false-draft';
  draftValues: DraftValues | null;
  draftMissing: 'draft' | 'published';
  imageFolder: string;
  imagePathStyle: string;
  useFilenameAsTitle: boolean;
  extension: 'md' | 'mdx';
  template: string;
  routed: boolean;
  starlightDocs?: boolean;
  customId?: boolean;
  pageFiles?: boolean;
  keepFoldersInUrl?: boolean;
  localeField?: string;
  localeFolders?: string[];
  defaultLocale?: string;
  prefixDefaultLocale?: boolean;
  notPagePrefixes?: string[];
  unwrittenFields?: string[];
  entriesFrom?: { folder: string } | { loader: string };
  newEntryFields?: string[];
  startingValues?: Record<string, string>;
  referenceStarts?: Record<string, string | string[]>;
  slugEchoes?: string[];
};

/// A note as the entry helpers read it.
export type EntryNote = { relPath: string; name?: string; frontmatter: Record<string, unknown> | null };

const MD_EXT = /\.(md|mdx|markdown)$/i;
const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');

/// The path below a folder ('' is the content root), or null when it lies elsewhere.
export function pathBelow(relPath: string, folder: string): string | null {
  const f = trimSlashes(folder);
  if (f === '') return relPath;
  return relPath.startsWith(f + '/') ? relPath.slice(f.length + 1) : null;
}

/// The folder among `folders` whose collection holds the path: the longest one it lies in, the
/// content root ('') only when no other does.
export function collectionFolderOf(relPath: string, folders: readonly string[]): string | null {
  return folderFinder(folders)(relPath);
}

// Collection folders trimmed once each: every note title of the tree asks for its collection.
const trimmedFolders = new Map<string, string>();
function trimmedFolder(folder: string): string {
  let t = trimmedFolders.get(folder);
  if (t === undefined) {
    t = trimSlashes(folder);
    trimmedFolders.set(folder, t);
  }
  return t;
}

/// `collectionFolderOf` over one list of folders, made once for a pass over many notes.
function folderFinder(folders: readonly string[]): (relPath: string) => string | null {
  const root = folders.find((folder) => trimmedFolder(folder) === '') ?? null;
  const named = folders.filter((folder) => trimmedFolder(folder) !== '').map((folder) => ({ folder, prefix: trimmedFolder(folder) + '/' }));
  return (relPath) => {
    let best: string | null = null;
    let bestLength = -1;
    for (const { folder, prefix } of named)
      if (prefix.length > bestLength && relPath.startsWith(prefix)) {
        best = folder;
        bestLength = prefix.length;
      }
    return best ?? root;
  };
}

const fileName = (relPath: string) => relPath.slice(relPath.lastIndexOf('/') + 1);

/// Whether a collection's patterns take a path; a name marked with a leading "_" goes with the
/// unmarked name.
export function patternAccepts(relPath: string, folder: string, patterns: readonly string[] | undefined): boolean {
  if (!patterns || patterns.length === 0) return true;
  const below = folder === '' ? relPath : pathBelow(relPath, folder);
  if (below == null) return true;
  if (globMatch(below, patterns) !== false) return true;
  const slash = below.lastIndexOf('/');
  const name = below.slice(slash + 1);
  if (!name.startsWith('_')) return false;
  return globMatch(below.slice(0, slash + 1) + name.slice(1), patterns) === true;
}

/// Whether a path counts as an entry of the definition where entries are counted by id.
export function isEntryPath(relPath: string, def: Pick<CollectionDefinition, 'folder' | 'pattern'>): boolean {
  const below = pathBelow(relPath, def.folder) ?? relPath;
  if (def.pattern && def.pattern.length > 0) return globMatch(below, def.pattern) !== false;
  return !below.split('/').some((s) => s.startsWith('_'));
}

/// The definition a note belongs to, or null.
export function contentTypeOf<T extends Pick<CollectionDefinition, 'folder' | 'pattern'>>(note: EntryNote, defs: readonly T[]): T | null {
  const folder = collectionFolderOf(
    note.relPath,
    defs.map((d) => d.folder),
  );
  if (folder == null) return null;
  return defs.find((d) => d.folder === folder && patternAccepts(note.relPath, d.folder, d.pattern)) ?? null;
}
export const collectionOfNote = contentTypeOf;

/// The notes of one definition, in index order.
export function entriesOfType<N extends EntryNote>(
  notes: readonly N[],
  def: Pick<CollectionDefinition, 'folder' | 'pattern'>,
  all: readonly Pick<CollectionDefinition, 'folder' | 'pattern'>[],
): N[] {
  const folderOf = folderFinder(all.map((d) => d.folder));
  return notes.filter((n) => folderOf(n.relPath) === def.folder && patternAccepts(n.relPath, def.folder, def.pattern));
}

/// `entriesOfType` of every definition in one pass over the notes (a pass per definition, each
/// looking through every definition's folder, grows with the square of the collections).
export function entriesByType<N extends EntryNote, D extends Pick<CollectionDefinition, 'folder' | 'pattern'>>(
  notes: readonly N[],
  defs: readonly D[],
): Map<D, N[]> {
  const folderOf = folderFinder(defs.map((d) => d.folder));
  const byFolder = new Map<string, D[]>();
  const out = new Map<D, N[]>();
  for (const d of defs) {
    if (out.has(d)) continue;
    out.set(d, []);
    const list = byFolder.get(d.folder);
    if (list) list.push(d);
    else byFolder.set(d.folder, [d]);
  }
  for (const n of notes) {
    const folder = folderOf(n.relPath);
    if (folder == null) continue;
    for (const d of byFolder.get(folder) ?? []) if (patternAccepts(n.relPath, d.folder, d.pattern)) out.get(d)!.push(n);
  }
  return out;
}
export const notesOfCollection = entriesOfType;

/// The slug of one path segment: lower-cased, only letters, marks, digits, connectors, spaces
/// and "-" kept, each space made "-".
export function segmentSlug(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{M}\p{Nd}\p{Pc} -]/gu, '')
    .replace(/ /g, '-');
}

const slugPath = (path: string) => path.split('/').map(segmentSlug).join('/');

function slugValue(v: unknown): string | null {
  if (v === undefined || v === null || v === false) return null;
  const text = String(v);
  return text.trim() === '' ? null : text;
}

/// The entry id of a note in its collection.
export function entryId(note: EntryNote, def: Pick<CollectionDefinition, 'folder' | 'customId' | 'pageFiles'>): string {
  const below = (pathBelow(note.relPath, def.folder) ?? note.relPath).replace(MD_EXT, '');
  const own = def.customId || def.pageFiles;
  if (!own) {
    const slug = slugValue(note.frontmatter?.slug);
    if (slug != null) return slug;
  }
  const id = own ? below : slugPath(below);
  return id.replace(/\/index$/i, '');
}

/// A base path with a leading and a trailing "/"; "/" when empty.
export function normalisedBasePath(value: unknown): string {
  if (typeof value !== 'string') return '/';
  let p = value.trim().replace(/\\/g, '/');
  if (p === '') return '/';
  if (!p.startsWith('/')) p = '/' + p;
  if (!p.endsWith('/')) p += '/';
  return p;
}

const textOf = (v: unknown): string | null => {
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'string' && v.trim() !== '') return v.trim();
  return null;
};

type UrlDef = Pick<
  CollectionDefinition,
  | 'folder'
  | 'routed'
  | 'linkBasePath'
  | 'starlightDocs'
  | 'customId'
  | 'pageFiles'
  | 'slugField'
  | 'indexFileName'
  | 'keepFoldersInUrl'
  | 'localeField'
  | 'localeFolders'
  | 'defaultLocale'
  | 'prefixDefaultLocale'
  | 'notPagePrefixes'
>;

/// The page path of a note ("/blog/post/"), or '' for a note that is no page.
export function noteRoute(note: EntryNote, def: UrlDef): string {
  if (!def.routed) return '';
  const id = entryId(note, def);
  if ((def.notPagePrefixes ?? []).some((p) => p !== '' && id.startsWith(p))) return '';
  const base = normalisedBasePath(def.linkBasePath);
  const below = (pathBelow(note.relPath, def.folder) ?? note.relPath).replace(MD_EXT, '');
  const fm = note.frontmatter ?? {};
  if (def.starlightDocs) {
    let slug = slugValue(fm.slug) ?? slugPath(below).replace(/\/index$/i, '');
    if (slug === 'index') slug = '';
    slug = trimSlashes(slug);
    return slug === '' ? base : `${base}${slug}/`;
  }
  const own = def.customId || def.pageFiles;
  const locales = def.localeFolders ?? [];
  let segments = below.split('/');
  let locale: string | null = null;
  if (segments.length > 1 && locales.includes(segments[0])) {
    locale = segments[0];
    segments = segments.slice(1);
  }
  const folders = segments.slice(0, -1);
  let part: string;
  const fromField = def.slugField ? textOf(frontmatterValue(fm, def.slugField)) : null;
  const fromSlug = !def.customId && !def.pageFiles ? slugValue(fm.slug) : null;
  if (fromField != null) part = fromField;
  else if (fromSlug != null) {
    const parts = fromSlug.split('/');
    if (parts.length > 1 && locales.includes(parts[0])) {
      locale = parts[0];
      part = parts.slice(1).join('/');
    } else part = fromSlug;
  } else {
    const path = segments.join('/');
    part = own ? path : slugPath(path);
    const indexName = own ? def.indexFileName || 'index' : segmentSlug(def.indexFileName || 'index');
    const all = part.split('/');
    if (all[all.length - 1] === indexName) part = all.slice(0, -1).join('/');
  }
  if (def.keepFoldersInUrl) {
    const kept = folders.filter((f) => !f.startsWith('_')).map((f) => (own ? f : segmentSlug(f)));
    const last = trimSlashes(part).split('/').pop() ?? '';
    part = [...kept, last].filter((s) => s !== '').join('/');
  }
  const localeValue = def.localeField ? textOf(frontmatterValue(fm, def.localeField)) : null;
  const chosen = localeValue ?? locale ?? (def.prefixDefaultLocale ? (def.defaultLocale ?? null) : null);
  const differs = chosen != null && chosen.toLowerCase() !== (def.defaultLocale ?? '').toLowerCase();
  const prefix = chosen != null && chosen !== '' && (def.prefixDefaultLocale || differs) ? `/${chosen}` : '';
  part = trimSlashes(part);
  return `${prefix}${base}${part === '' ? '' : part + '/'}`;
}
export const entryUrl = noteRoute;

type DraftDef = Pick<CollectionDefinition, 'hasDraftStatus' | 'draftField' | 'draftValues' | 'draftMissing' | 'draftLogic'>;

/// Whether a note is a draft: a name marked with "_", else by the collection's draft rules.
export function isDraftEntry(note: EntryNote, def: DraftDef): boolean {
  if (fileName(note.relPath).startsWith('_')) return true;
  if (!def.hasDraftStatus || !def.draftField) return false;
  const v = frontmatterValue(note.frontmatter ?? {}, def.draftField);
  const blank = v === undefined || v === null || (typeof v === 'string' && v.trim() === '');
  if (def.draftValues) {
    if (blank) return def.draftValues.missing === 'draft';
    return String(v).trim() !== def.draftValues.published;
  }
  if (blank) return def.draftMissing === 'draft';
  if (def.draftLogic === 'false-draft') return v === false || v === 'false';
  return v === true || v === 'true';
}
export const isDraft = isDraftEntry;

/// The value to write into the draft field for the wanted state.
export function draftValue(def: DraftDef, draft: boolean): string | boolean {
  if (def.draftValues) return draft ? def.draftValues.draft : def.draftValues.published;
  return def.draftLogic === 'false-draft' ? !draft : draft;
}

const RESERVED = new Set(['con', 'prn', 'aux', 'nul', ...[1, 2, 3, 4, 5, 6, 7, 8, 9].flatMap((n) => [`com${n}`, `lpt${n}`])]);

/// The slug of a title for file names and learned ids.
export function noteSlug(title: string): string {
  let s = title
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .normalize('NFC')
    .toLowerCase()
    .replace(/['\u2018\u2019]/g, '')
    .replace(/[^\p{Alphabetic}\p{Nd}]+/gu, '-')
    .replace(/^-+|-+$/g, '');
  s = Array.from(s).slice(0, 120).join('').replace(/-+$/, '');
  if (s === '') return 'untitled';
  return RESERVED.has(s) ? `${s}-1` : s;
}

/// The value under a key, or found by walking the dotted parts through nested objects.
export function frontmatterValue(fm: Record<string, unknown> | null | undefined, key: string): unknown {
  if (!fm) return undefined;
  if (key in fm || !key.includes('.')) return fm[key];
  let at: unknown = fm;
  for (const part of key.split('.')) {
    if (at === null || typeof at !== 'object' || Array.isArray(at)) return undefined;
    at = (at as Record<string, unknown>)[part];
  }
  return at;
}

/// The collection name of a definition: its collection, else the last segment of its folder.
export function collectionName(def: Pick<CollectionDefinition, 'collection' | 'folder'>): string {
  return def.collection || trimSlashes(def.folder).split('/').pop() || '';
}

/// The last segment without its Markdown extension; an index note takes its folder's name.
export function entryName(note: EntryNote, def?: Pick<CollectionDefinition, 'indexFileName'> | null): string {
  const segments = note.relPath.split('/');
  const stem = segments[segments.length - 1].replace(MD_EXT, '');
  const indexName = (def?.indexFileName || 'index').toLowerCase();
  if (stem.toLowerCase() === indexName && segments.length > 1) return segments[segments.length - 2];
  return stem;
}

const words = (name: string) =>
  name
    .replace(MD_EXT, '')
    .replace(/^_/, '')
    .split(/[-_]+/)
    .filter((w) => w !== '')
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1))
    .join(' ');

/// The title of an entry: its title field, else its entry name made into words.
export function entryTitle(note: EntryNote, def: Pick<CollectionDefinition, 'titleField' | 'useFilenameAsTitle' | 'indexFileName'>): string {
  if (!def.useFilenameAsTitle && def.titleField) {
    const v = frontmatterValue(note.frontmatter, def.titleField);
    const t = textOf(v);
    if (t != null) return t;
  }
  return words(entryName(note, def));
}

/// The slug value: the slug field, then `slug`, else the entry name.
export function entrySlug(note: EntryNote, def: Pick<CollectionDefinition, 'slugField' | 'indexFileName'> | null): string {
  const fm = note.frontmatter ?? {};
  return (def?.slugField ? textOf(frontmatterValue(fm, def.slugField)) : null) ?? textOf(fm.slug) ?? entryName(note, def);
}

/// The date field's value as text (a date value as YYYY-MM-DD), or null.
export function entryDate(note: EntryNote, def: Pick<CollectionDefinition, 'dateField'>): string | null {
  if (!def.dateField) return null;
  const v = frontmatterValue(note.frontmatter, def.dateField);
  if (v === undefined || v === null || v === '') return null;
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? null : v.toISOString().slice(0, 10);
  return String(v);
}

/// The tags of an entry: a list's non-empty members, or a comma-separated text.
export function entryTags(note: EntryNote, def: Pick<CollectionDefinition, 'tagsField'>): string[] {
  if (!def.tagsField) return [];
  const v = frontmatterValue(note.frontmatter, def.tagsField);
  if (Array.isArray(v)) return v.filter((t) => t !== null && t !== undefined && String(t).trim() !== '').map((t) => String(t));
  if (typeof v === 'string')
    return v
      .split(',')
      .map((t) => t.trim())
      .filter((t) => t !== '');
  return [];
}

export function entryDescription(note: EntryNote, def: Pick<CollectionDefinition, 'descriptionField'>): string {
  const v = def.descriptionField ? frontmatterValue(note.frontmatter, def.descriptionField) : undefined;
  return typeof v === 'string' ? v : '';
}

const DESCRIPTION_KEYS = ['description', 'summary', 'excerpt', 'desc', 'metaDescription', 'meta_description'];

/// The first description-like key of a front matter with a defined value, as the note spells it.
export function guessDescriptionField(fm: Record<string, unknown> | null | undefined): string {
  if (!fm) return '';
  const keys = Object.keys(fm);
  for (const candidate of DESCRIPTION_KEYS) {
    const key = keys.find((k) => k.toLowerCase() === candidate.toLowerCase() && fm[k] !== undefined);
    if (key) return key;
  }
  return '';
}

const finite = (v: unknown): number | null => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
};

/// The order of an entry: its order field, else `sidebar.order`; null when none.
export function entryOrder(note: EntryNote, def: Pick<CollectionDefinition, 'orderField'>): number | null {
  const fm = note.frontmatter ?? {};
  if (def.orderField && !def.orderField.includes('.')) {
    const n = finite(fm[def.orderField]);
    if (n != null) return n;
  }
  const sidebar = fm.sidebar;
  if (sidebar && typeof sidebar === 'object' && !Array.isArray(sidebar)) return finite((sidebar as Record<string, unknown>).order);
  return null;
}

/// The category of an entry: its category field, else its first folder below the collection's.
export function entryCategory(note: EntryNote, def: Pick<CollectionDefinition, 'categoryField' | 'folder'>): string {
  const v = def.categoryField ? frontmatterValue(note.frontmatter, def.categoryField) : undefined;
  if (typeof v === 'string' && v.trim() !== '') return v.trim();
  const below = pathBelow(note.relPath, def.folder);
  const segments = (below ?? '').split('/');
  return segments.length > 1 ? segments[0] : '';
}

/// The index note of a collection's own folder, or null.
export function indexNoteOf<N extends EntryNote>(notes: readonly N[], def: Pick<CollectionDefinition, 'folder' | 'indexFileName'>): N | null {
  const indexName = (def.indexFileName || 'index').toLowerCase();
  const folder = trimSlashes(def.folder);
  return (
    notes.find((n) => {
      const slash = n.relPath.lastIndexOf('/');
      const dir = slash < 0 ? '' : n.relPath.slice(0, slash);
      return n.relPath.slice(slash + 1).replace(MD_EXT, '').toLowerCase() === indexName && dir === folder;
    }) ?? null
  );
}
