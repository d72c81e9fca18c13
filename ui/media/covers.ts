// Cover images of entries for the dashboard's cards and small previews of image paths written in
// a note. Each is drawn once per key and kept; two requests for one key while the first is still
// under way share it.

import { pathExists, readFileBytes } from '../core/client';
import { pathKey } from '../core/paths';
import { app, type NoteEntry } from '../core/state.svelte';
import { applyImportAlias, cleanMediaRef, mediaCandidates, readImportAliases, vaultImageList, vaultImageMatches } from '../editor/media/paths';
import { contentTypeOf, frontmatterValue, type CollectionDefinition } from '../core/project/entries';
import { remoteThumbnailUrl, thumbnailUrl } from './thumbnails';
import type { ThumbnailFit } from './thumbnail-size';

export const COVER_SIZE = { width: 540, height: 150 } as const;
export const CARD_SIZE = { width: 44, height: 28 } as const;

export type CardImage = string | 'missing' | null;

const covers = new Map<string, string | null>();
const coversInFlight = new Map<string, Promise<string | null>>();
const cards = new Map<string, CardImage>();
// What each card key was made of, so pruning never has to split a key.
const cardParts = new Map<string, { path: string; source: string }>();
const cardsInFlight = new Map<string, Promise<CardImage>>();

// Pictures read and not yet drawn, at most. The thumbnail worker draws two at a time; reading
// two more meanwhile keeps it busy, while reading every cover at once only makes the reads
// compete with the drawing for the machine and holds hundreds of full-size files in memory.
export const COVER_READS_AT_ONCE = 4;
let readsBusy = 0;
const readsWaiting: (() => void)[] = [];

// Runs `work` (a read and its drawing) once fewer than COVER_READS_AT_ONCE others run, in the
// order asked.
async function paced<T>(work: () => Promise<T>): Promise<T> {
  if (readsBusy >= COVER_READS_AT_ONCE) await new Promise<void>((go) => readsWaiting.push(go));
  else readsBusy++;
  try {
    return await work();
  } finally {
    // The slot passes straight to the next in line, so nobody can slip in between.
    const next = readsWaiting.shift();
    if (next) next();
    else readsBusy--;
  }
}

const MEMBERS = ['src', 'url', 'path', 'image', 'file'] as const;
const DEEPER = ['src', 'url', 'path', 'file'] as const;

function member(value: unknown, keys: readonly string[]): unknown {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return value;
  const o = value as Record<string, unknown>;
  for (const k of keys) if (o[k] !== undefined && o[k] !== null && o[k] !== '') return o[k];
  return undefined;
}

/// The cover text of a note: its collection's image field ("image" by default; dotted names reach
/// into nested values), the first item of a list, an object's src, url, path, image or file
/// (one level deeper the same), trimmed; "" when none.
export function coverSource(frontmatter: Record<string, unknown> | null | undefined, imageField?: string): string {
  let v = frontmatterValue(frontmatter ?? {}, imageField?.trim() || 'image');
  if (Array.isArray(v)) v = v[0];
  if (v !== null && typeof v === 'object') {
    v = member(v, MEMBERS);
    if (v !== null && typeof v === 'object') v = member(v, DEEPER);
  }
  return typeof v === 'string' ? v.trim() : '';
}

const collectionOf = (note: NoteEntry) => contentTypeOf(note, app.contentTypes as unknown as CollectionDefinition[]);
const fitOf = (def: CollectionDefinition | null): ThumbnailFit =>
  ((def as { coverFit?: string } | null)?.coverFit === 'contain' ? 'contain' : 'cover') as ThumbnailFit;

export function coverCacheKey(path: string, fit: string, source: string): string {
  return `${path}::${fit}::${source}`;
}

const cardKey = (path: string, source: string) => `${path}::${source}`;

/// The media type of an image by its extension; png when it has none.
export function imageTypeOf(path: string): string {
  const m = /\.([A-Za-z0-9]+)$/.exec(path.slice(path.lastIndexOf('/') + 1));
  if (!m) return 'image/png';
  const ext = m[1].toLowerCase();
  if (ext === 'svg') return 'image/svg+xml';
  if (ext === 'jpg') return 'image/jpeg';
  return `image/${ext}`;
}

const isRemote = (s: string) => /^https?:/i.test(s);

// A web picture is read by the host's guarded GET and drawn like a file; where that cannot be
// done (plain http, a failed read, a type the worker does not draw) it shows from its address.
const remoteCover = (source: string, box: { width: number; height: number; fit: ThumbnailFit }) =>
  paced(() => remoteThumbnailUrl(source, box));

function drawn(bytes: Uint8Array, path: string, box: { width: number; height: number; fit: ThumbnailFit }): Promise<string> {
  return thumbnailUrl(new Blob([bytes as BlobPart], { type: imageTypeOf(path) }), box);
}

// Every file a written image may be, most likely first: the project's import alias, the
// note-relative, vault-relative and public forms, then the vault's images ending with it.
async function candidatesOf(source: string, notePath: string): Promise<string[]> {
  const vault = app.contentRoot;
  if (vault === null) return [];
  const projectRoot = app.project?.root ?? null;
  const out: string[] = [];
  if (projectRoot) {
    const aliases = await readImportAliases(projectRoot).catch(() => []);
    const mapped = applyImportAlias(source, aliases);
    if (mapped !== null) out.push(pathKey(projectRoot) + '/' + mapped);
  }
  out.push(...mediaCandidates({ src: source, noteAbsPath: notePath, vault, projectRoot }));
  out.push(...vaultImageMatches(source, notePath, vault, vaultImageList(app.tree, vault)));
  return [...new Set(out)];
}

async function firstReadable(paths: readonly string[]): Promise<{ path: string; bytes: Uint8Array } | null> {
  const vault = app.contentRoot;
  if (vault === null) return null;
  const projectRoot = app.project?.root ?? null;
  for (const path of paths) {
    try {
      return { path, bytes: await readFileBytes(vault, path, projectRoot) };
    } catch {
      // The next candidate may be the one.
    }
  }
  return null;
}

async function drawCover(note: NoteEntry, fit: ThumbnailFit, written: string): Promise<string | null> {
  if (app.contentRoot === null) return null;
  const source = cleanMediaRef(written);
  if (source === '') return null;
  const size = { ...COVER_SIZE, fit };
  if (isRemote(source)) return remoteCover(source, size);
  const candidates = await candidatesOf(source, note.path);
  return paced(async () => {
    const found = await firstReadable(candidates);
    return found ? drawn(found.bytes, found.path, size) : null;
  });
}

function shared<T>(key: string, done: Map<string, T>, running: Map<string, Promise<T>>, work: () => Promise<T>): Promise<T> {
  if (done.has(key)) return Promise.resolve(done.get(key) as T);
  const pending = running.get(key);
  if (pending) return pending;
  const p = work()
    .catch(() => null as T)
    .then((value) => {
      // A clear while drawing drops the answer with the rest.
      if (running.get(key) === p) {
        running.delete(key);
        done.set(key, value);
      } else release(value);
      return value;
    });
  running.set(key, p);
  return p;
}

/// The cover thumbnail (540 × 150) of an entry, in the fit given or its collection's; null when it
/// has no cover or the image cannot be read.
export function resolveCoverImage(note: NoteEntry, fit?: ThumbnailFit): Promise<string | null> {
  const def = collectionOf(note);
  const source = coverSource(note.frontmatter, def?.imageField);
  if (source === '' || app.contentRoot === null) return Promise.resolve(null);
  const f = fit ?? fitOf(def);
  return shared(coverCacheKey(note.path, f, source), covers, coversInFlight, () => drawCover(note, f, source));
}

async function drawCard(path: string, written: string): Promise<CardImage> {
  if (app.contentRoot === null) return null;
  const source = cleanMediaRef(written);
  if (source === '') return 'missing';
  const size = { ...CARD_SIZE, fit: 'cover' as ThumbnailFit };
  if (isRemote(source)) return remoteCover(source, size);
  const candidates = await candidatesOf(source, path);
  let existing: string | null = null;
  for (const c of candidates) {
    if (await pathExists(c).catch(() => false)) {
      existing = c;
      break;
    }
  }
  if (existing === null) return 'missing';
  const order = [existing, ...candidates.filter((c) => c !== existing)];
  return paced(async () => {
    const found = await firstReadable(order);
    return found ? drawn(found.bytes, found.path, size) : null;
  });
}

/// A 44 × 28 preview of an image path written in a note; "missing" when no candidate file exists.
export function resolveCardImage(path: string, image: string): Promise<CardImage> {
  if (app.contentRoot === null) return Promise.resolve(null);
  const key = cardKey(path, image);
  cardParts.set(key, { path, source: image });
  return shared(key, cards, cardsInFlight, () => drawCard(path, image));
}

function release(value: unknown) {
  if (typeof value === 'string' && value.startsWith('blob:')) URL.revokeObjectURL(value);
}

/// Drops covers whose key no longer matches an entry of the notes index, and card previews whose
/// entry is gone or no longer mentions the image. Answers that found no picture go too: the file
/// may be there now, and looking again costs a few existence checks, where keeping them would
/// show "no image there" until the app starts again.
export function pruneCoverCache(notes: readonly NoteEntry[] = app.notesIndex) {
  const live = new Set<string>();
  const byPath = new Map<string, NoteEntry>();
  for (const note of notes) {
    byPath.set(note.path, note);
    const def = collectionOf(note);
    const source = coverSource(note.frontmatter, def?.imageField);
    if (source === '') continue;
    live.add(coverCacheKey(note.path, 'cover', source));
    live.add(coverCacheKey(note.path, 'contain', source));
  }
  for (const [key, url] of [...covers]) {
    if (live.has(key) && url !== null) continue;
    covers.delete(key);
    release(url);
  }
  for (const [key, url] of [...cards]) {
    const parts = cardParts.get(key);
    const note = parts && byPath.get(parts.path);
    const source = parts?.source ?? '';
    const found = url !== null && url !== 'missing';
    if (found && note && JSON.stringify(note.frontmatter ?? {}).includes(JSON.stringify(source).slice(1, -1))) continue;
    cards.delete(key);
    cardParts.delete(key);
    release(url);
  }
}

/// Drops and releases everything (another vault was opened).
export function clearCoverCache() {
  for (const url of covers.values()) release(url);
  for (const url of cards.values()) release(url);
  covers.clear();
  cards.clear();
  cardParts.clear();
  coversInFlight.clear();
  cardsInFlight.clear();
}
