// How this project writes links to its notes: by page address, by path from the content folder,
// or by path from the linking note's folder. The form is learned from the notes the user wrote,
// unless the project file fixes it. Also the page addresses the site has, for the broken-link
// marks and the publish checks. Paths compare exactly: `Posts/` and `posts/` are two folders.

import { readNote } from '../core/client';
import { app, indexedNoteTitle, type NoteEntry } from '../core/state.svelte';
import { collectionOfNote, entryUrl, normalisedBasePath, type CollectionDefinition } from '../core/project/entries';
import { formatRoute } from '../site/route-probe.svelte';
import { relativeTo, relPathKey, samePath } from '../core/paths';
import { noteLocale, siteLocales, translationPath, untranslatedLocales, type LocaleSetup } from '../project/translations';
import type { AddressMove } from '../core/client';

export type LinkForm = 'url' | 'vault' | 'relative';

/// A note as links to it are written: where it is, what it is called and its page address
/// ('' when its collection has no pages).
export type LinkEntry = { relPath: string; title: string; url: string };

const FORMS: readonly string[] = ['url', 'vault', 'relative'];
const asForm = (v: unknown): LinkForm | null => (typeof v === 'string' && FORMS.includes(v) ? (v as LinkForm) : null);

/// The project's own form, else the one its notes use, else page addresses.
export function effectiveLinkForm(): LinkForm {
  return asForm(app.linkFormSetting) ?? asForm(app.linkFormDetected) ?? 'url';
}

/// The comparison key of a site address: no query or fragment, single slashes, no trailing
/// slash ("/" for the root), lower-cased.
export function pageAddressKey(address: string): string {
  const cut = address.search(/[?#]/);
  let key = (cut < 0 ? address : address.slice(0, cut)).replace(/\/{2,}/g, '/').replace(/\/+$/, '');
  if (key === '') key = '/';
  return key.toLowerCase();
}

/// A path with `.` and empty segments dropped and `..` folded; null when it climbs above the top.
export function normalizePath(path: string): string | null {
  const out: string[] = [];
  for (const part of path.replace(/\\/g, '/').split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (out.length === 0) return null;
      out.pop();
    } else out.push(part);
  }
  return out.join('/');
}

/// The relative path from a folder to a path, both from the content folder. The last segment of
/// the target never counts as shared (a note named like a folder is still reached by name).
export function relativePath(fromFolder: string, toPath: string): string {
  const from = fromFolder.split(/[/\\]/).filter((s) => s !== '');
  const to = toPath.split(/[/\\]/).filter((s) => s !== '');
  let shared = 0;
  while (shared < from.length && shared < to.length - 1 && from[shared] === to[shared]) shared++;
  return [...from.slice(shared).map(() => '..'), ...to.slice(shared)].join('/');
}

const encodeDest = (path: string) => path.replace(/ /g, '%20').replace(/\(/g, '%28').replace(/\)/g, '%29');

/// The destination of a link to a note in a form, written from a folder. Page addresses go as
/// they are; a note without one falls back to a path from the folder.
export function linkToNote(form: LinkForm, note: LinkEntry, fromFolder: string): string {
  if (form === 'url' && note.url !== '') return note.url;
  return encodeDest(form === 'vault' ? note.relPath : relativePath(fromFolder, note.relPath));
}

const types = () => app.contentTypes as unknown as CollectionDefinition[];

/// The page address of a note in the site's URL shape, or ''.
export function notePageAddress(note: Pick<NoteEntry, 'relPath' | 'frontmatter'>, defs: readonly CollectionDefinition[] = types()): string {
  const def = collectionOfNote(note, defs);
  if (!def || def.routed === false) return '';
  const route = entryUrl(note, def);
  return route === '' ? '' : formatRoute(route);
}

let entriesMemo: { notes: unknown; defs: unknown; entries: LinkEntry[] } | null = null;

/// Every note of the index as links to it are written, in index order (worked out again only
/// when the index or the collections changed).
export function linkEntries(notes: readonly NoteEntry[] = app.notesIndex): LinkEntry[] {
  const defs = types();
  if (entriesMemo && entriesMemo.notes === notes && entriesMemo.defs === defs) return entriesMemo.entries;
  const entries = notes.map((n) => ({ relPath: n.relPath, title: indexedNoteTitle(n), url: notePageAddress(n, defs) }));
  entriesMemo = { notes, defs, entries };
  return entries;
}

/// The folder of the active note inside the content folder ('' at the top or outside it).
export function activeNoteFolder(): string {
  const root = app.contentRoot;
  const rel = app.active && root ? (relativeTo(app.active, root) ?? '') : '';
  const slash = rel.lastIndexOf('/');
  return slash < 0 ? '' : rel.slice(0, slash);
}

/// The site's pages by address key (the note with that address, from the content folder), and
/// the route prefixes under which an address that no page has is a broken link.
export type KnownPages = { addresses: Set<string>; pages?: ReadonlyMap<string, string>; prefixes: string[] };

/// The folder addresses above a page's address key and below its collection's base key
/// ("/de/guides/pages" under "/" gives /de/ and /de/guides/); never the base itself.
function foldersBelowBase(key: string, base: string): string[] {
  const parts = key.split('/').filter((p) => p !== '');
  const below = base === '/' ? '/' : base + '/';
  return parts
    .slice(0, -1)
    .map((_, i) => `/${parts.slice(0, i + 1).join('/')}/`)
    .filter((p) => p.startsWith(below) && p.length > below.length);
}

/// The route of the page at `rel` under `locale`, where its translation would be; '' for none.
function localeRoute(
  rel: string,
  frontmatter: NoteEntry['frontmatter'],
  def: CollectionDefinition,
  setup: LocaleSetup,
  locale: string,
): string {
  const path = translationPath(rel, def, setup, locale);
  return path === null ? '' : entryUrl({ relPath: path, frontmatter }, def);
}

/// A documentation page of the site's default language is also served under every language
/// that has no translation of it, at the address the translation would have: those routes, for
/// each such page, by its path from the content folder.
function fallbackRoutes(
  notes: readonly Pick<NoteEntry, 'relPath' | 'frontmatter'>[],
  defs: readonly CollectionDefinition[],
  site: LocaleSetup | null,
): Map<string, string[]> {
  const out = new Map<string, string[]>();
  const byRel = new Map(notes.map((n) => [n.relPath, n]));
  for (const def of defs) {
    if (!def.starlightDocs || def.routed === false) continue;
    const found = untranslatedLocales(def, notes, defs, site);
    if (!found) continue;
    for (const [rel, locales] of found.missing) {
      const frontmatter = byRel.get(rel)?.frontmatter ?? null;
      const routes = locales.flatMap((locale) => {
        const route = localeRoute(rel, frontmatter, def, found.setup, locale);
        return route === '' ? [] : [route];
      });
      if (routes.length > 0) out.set(rel, routes);
    }
  }
  return out;
}

/// The address keys of the site's pages, and the route prefixes under which a missing page is a
/// broken link ("/blog/"; never "/", and none for collections whose pages the site names itself).
/// A documentation collection's pages nest in folders below its base, so the folders its pages
/// lie in are its prefixes; its base is not, as pages of the site's own may sit beside them.
export function knownPageAddressesOf(
  notes: readonly Pick<NoteEntry, 'relPath' | 'frontmatter'>[],
  defs: readonly CollectionDefinition[],
  shape: (route: string) => string,
  site: LocaleSetup | null = null,
): KnownPages {
  const addresses = new Set<string>();
  const pages = new Map<string, string>();
  const prefixes: string[] = [];
  const addPrefix = (prefix: string) => {
    if (!prefixes.includes(prefix)) prefixes.push(prefix);
  };
  const fallbacks = fallbackRoutes(notes, defs, site);
  for (const n of notes) {
    const def = collectionOfNote(n, defs);
    if (!def || def.routed === false) continue;
    const route = entryUrl(n, def);
    if (route === '') continue;
    // A page's own address comes first: a fallback never stands in for a page that is there.
    for (const r of [route, ...(fallbacks.get(n.relPath) ?? [])]) {
      const key = pageAddressKey(shape(r));
      addresses.add(key);
      if (!pages.has(key)) pages.set(key, n.relPath);
      if (def.starlightDocs)
        for (const p of foldersBelowBase(key, pageAddressKey(shape(normalisedBasePath(def.linkBasePath))))) addPrefix(p);
    }
  }
  for (const def of defs) {
    if (def.routed === false || def.customId || def.starlightDocs) continue;
    const key = pageAddressKey(shape(normalisedBasePath(def.linkBasePath)));
    if (key !== '/') addPrefix(key + '/');
  }
  return { addresses, pages, prefixes };
}

let memo: { notes: unknown; defs: unknown; base: unknown; site: unknown; known: KnownPages } | null = null;

/// `knownPageAddressesOf` the open project; worked out again only when the notes index, the
/// collections or the base path changed (the editor asks on every note it shows). The trailing
/// slash habit does not matter: keys have none.
export function knownPageAddresses(): KnownPages {
  const notes = app.notesIndex;
  const defs = types();
  const base = app.project?.base;
  const site = siteLocales();
  if (memo && memo.notes === notes && memo.defs === defs && memo.base === base && memo.site === site) return memo.known;
  const known = knownPageAddressesOf(notes, defs, (r) => formatRoute(r), site);
  memo = { notes, defs, base, site, known };
  return known;
}

/// How a page's addresses move when its note goes from `oldRel` to `newRel` (paths from the
/// content folder; `note` is its entry of the notes index, under either path): its own address,
/// then its address under each language that falls back to it, where the page is served again
/// after the move, as those languages still have no translation of it. Empty when the note is no
/// page. A new address is '' where the moved note is no page of its own or no fallback there.
export function pageAddressMovesOf(
  note: Pick<NoteEntry, 'relPath' | 'frontmatter'>,
  oldRel: string,
  newRel: string,
  notes: readonly Pick<NoteEntry, 'relPath' | 'frontmatter'>[] = app.notesIndex,
  defs: readonly CollectionDefinition[] = types(),
  site: LocaleSetup | null = siteLocales(),
): AddressMove[] {
  const frontmatter = note.frontmatter;
  const from = notePageAddress({ relPath: oldRel, frontmatter }, defs);
  if (from === '') return [];
  const moves: AddressMove[] = [{ from, to: notePageAddress({ relPath: newRel, frontmatter }, defs) }];
  const def = collectionOfNote({ relPath: oldRel, frontmatter }, defs);
  if (!def?.starlightDocs) return moves;
  // The languages are those the page had none in before it moved.
  const moved = relPathKey(newRel);
  const before = notes.map((n) => (relPathKey(n.relPath) === moved ? { ...n, relPath: oldRel } : n));
  const found = untranslatedLocales(def, before, defs, site);
  if (!found) return moves;
  const stays = collectionOfNote({ relPath: newRel, frontmatter }, defs) === def && noteLocale(newRel, def, found.setup)?.locale === found.setup.defaultFolder;
  const address = (rel: string, locale: string) => {
    const route = localeRoute(rel, frontmatter, def, found.setup, locale);
    return route === '' ? '' : formatRoute(route);
  };
  for (const locale of found.missing.get(oldRel) ?? []) {
    const old = address(oldRel, locale);
    if (old !== '') moves.push({ from: old, to: stays ? address(newRel, locale) : '' });
  }
  return moves;
}

const FILE_EXTENSION = /\.[A-Za-z0-9]{1,5}$/;

/// Whether a site address under one of the site's routes names no page: a direct child of a
/// route prefix that is no known page, no file and no page number of a listing.
export function isBrokenSiteLink(address: string, known: KnownPages): boolean {
  if (!address.startsWith('/') || address.startsWith('//')) return false;
  const key = pageAddressKey(address);
  if (known.addresses.has(key) || FILE_EXTENSION.test(key)) return false;
  // Prefixes nest ("/de/" and "/de/guides/"): the one the address lies directly under decides.
  return known.prefixes.some((p) => {
    if (!key.startsWith(p)) return false;
    const rest = key.slice(p.length);
    return rest !== '' && !rest.includes('/') && !/^\d+$/.test(rest);
  });
}

// ---------------------------------------------------------------------------------------------
// Learning the form from the notes

const decode = (s: string) => {
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
};

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

/// The body of a note without its front matter, fenced code and inline code.
function linkableBody(text: string): string {
  const lines = text.split(/\r?\n/);
  let start = 0;
  if (lines[0] === '---') {
    const end = lines.findIndex((l, i) => i > 0 && l.startsWith('---'));
    if (end > 0) start = end + 1;
  }
  const kept: string[] = [];
  let fence: string | null = null;
  for (const line of lines.slice(start)) {
    const f = FENCE_OPEN.exec(line);
    if (fence !== null) {
      if (f && f[1][0] === fence[0] && f[1].length >= fence.length) fence = null;
      continue;
    }
    if (f) {
      fence = f[1];
      continue;
    }
    kept.push(line);
  }
  return kept.join('\n').replace(/(`+)[\s\S]*?\1/g, '');
}

const MD_LINK = /(!?)\[[^\]\n]*\]\(\s*(<[^>\n]*>|[^\s)]+)(?:\s+"[^"\n]*")?\s*\)/g;
const WIKI_LINK = /(!?)\[\[([^\]\n]+)\]\]/g;

/// The votes of one note for the link forms, in the order they come.
export function linkFormVotes(text: string, noteFolder: string, notes: ReadonlySet<string>, addresses: ReadonlySet<string>): LinkForm[] {
  const body = linkableBody(text);
  const votes: { at: number; form: LinkForm }[] = [];
  for (const m of body.matchAll(MD_LINK)) {
    if (m[1] === '!') continue;
    let dest = m[2].startsWith('<') ? m[2].slice(1, -1) : m[2];
    const cut = dest.search(/[?#]/);
    if (cut >= 0) dest = dest.slice(0, cut);
    dest = decode(dest);
    if (dest === '' || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(dest) || dest.startsWith('//')) continue;
    let form: LinkForm | null = null;
    if (dest.startsWith('/')) form = addresses.has(pageAddressKey(dest)) ? 'url' : null;
    else if (!/\.(md|mdx|markdown)$/i.test(dest)) form = null;
    else if (noteFolder !== '' && notes.has(normalizePath(`${noteFolder}/${dest}`) ?? '')) form = 'relative';
    else if (!dest.startsWith('./') && !dest.startsWith('../') && notes.has(normalizePath(dest) ?? '')) form = 'vault';
    if (form) votes.push({ at: m.index, form });
  }
  for (const m of body.matchAll(WIKI_LINK)) if (m[1] !== '!' && !m[2].startsWith('#')) votes.push({ at: m.index, form: 'vault' });
  return votes.sort((a, b) => a.at - b.at).map((v) => v.form);
}

/// The form with most votes; on a tie the one voted for first; null without votes.
export function winningForm(votes: readonly LinkForm[]): LinkForm | null {
  const counts = new Map<LinkForm, number>();
  for (const v of votes) counts.set(v, (counts.get(v) ?? 0) + 1);
  let best: LinkForm | null = null;
  for (const [form, count] of counts) if (best === null || count > counts.get(best)!) best = form;
  return best;
}

const RECENT_NOTES = 30;

/// The form the 30 most recently changed notes use; unreadable notes are left out.
export async function detectLinkFormOf(vault: string, notes: readonly NoteEntry[], addresses: ReadonlySet<string>): Promise<LinkForm | null> {
  const recent = [...notes].sort((a, b) => (b.modifiedMs ?? 0) - (a.modifiedMs ?? 0)).slice(0, RECENT_NOTES);
  const known = new Set(notes.map((n) => n.relPath));
  // Asked for together, counted in order: a tie still goes to the form voted for first.
  const texts = await Promise.all(recent.map((note) => readNote(vault, note.path).catch(() => null)));
  const votes: LinkForm[] = [];
  recent.forEach((note, i) => {
    const text = texts[i];
    if (text === null) return;
    const slash = note.relPath.lastIndexOf('/');
    votes.push(...linkFormVotes(text, slash < 0 ? '' : note.relPath.slice(0, slash), known, addresses));
  });
  return winningForm(votes);
}

/// Learns the open project's form in the background: cleared at once, set when the answer comes
/// if the same content root is still open.
export async function detectLinkForm(): Promise<LinkForm | null> {
  const vault = app.contentRoot;
  app.linkFormDetected = null;
  if (vault === null) return null;
  const form = await detectLinkFormOf(vault, app.notesIndex, knownPageAddresses().addresses);
  if (samePath(app.contentRoot, vault)) app.linkFormDetected = form;
  return form;
}
