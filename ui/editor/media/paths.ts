// Where a picture or media file a note names may live. A note of an Astro site names its files
// relative to itself, relative to the content folder, site-absolute (served from `public` or
// imported from `src/assets`), through an import alias of the project's tsconfig.json, or as a
// wiki embed. Paths compare exactly: on Linux Photo.png and photo.png are two files.

import { readFileBytes } from '../../core/client';
import type { VaultEntry } from '../../core/client';
import { pathKey, relativeTo } from '../../core/paths';
import { codePositions, blankComments } from '../../core/text/config-scan';
import { isImagePath } from '../../core/kinds';
import { app } from '../../core/state.svelte';

/// One `paths` entry of the project's tsconfig.json: `@assets/*` → `src/assets/*` is
/// { prefix: '@assets/', folder: 'src/assets/' }, the folder relative to the project root.
export type TsconfigAlias = { prefix: string; folder: string };

export type MediaRefInput = {
  src: string;
  noteAbsPath: string;
  vault: string;
  projectRoot: string | null;
};

/// Reads a file of the project as bytes (the tsconfig reader's only way to the disk).
export type ProjectFileReader = (path: string, projectRoot: string) => Promise<Uint8Array>;

const isWebLink = (s: string) => /^https?:/i.test(s);

let aliasCache: { root: string; aliases: Promise<TsconfigAlias[]> } | null = null;

/// The import aliases of the project at `projectRoot`, in the order of its tsconfig.json; none
/// when the file is missing or unreadable. The last root's answer is kept.
export function readImportAliases(projectRoot: string, read: ProjectFileReader = readProjectFile): Promise<TsconfigAlias[]> {
  const root = pathKey(projectRoot);
  if (aliasCache?.root === root) return aliasCache.aliases;
  const aliases = loadAliases(root, read);
  aliasCache = { root, aliases };
  return aliases;
}

/// Forgets the cached aliases, so the next read takes the project's tsconfig.json as it is now.
export function forgetImportAliases() {
  aliasCache = null;
}

async function readProjectFile(path: string, projectRoot: string): Promise<Uint8Array> {
  // The project root is the second allowed root of the read; the content root may sit inside it.
  return readFileBytes(app.contentRoot ?? projectRoot, path, projectRoot);
}

async function loadAliases(root: string, read: ProjectFileReader): Promise<TsconfigAlias[]> {
  let text: string;
  try {
    text = new TextDecoder().decode(await read(root + '/tsconfig.json', root));
  } catch {
    return [];
  }
  return parseTsconfigAliases(text);
}

/// The aliases of a tsconfig.json text (comments and trailing commas allowed); the ones read
/// before a failure when the text is not JSON.
export function parseTsconfigAliases(text: string): TsconfigAlias[] {
  const out: TsconfigAlias[] = [];
  let config: unknown;
  try {
    config = JSON.parse(dropTrailingCommas(blankComments(text)));
  } catch {
    return out;
  }
  const options = (config as { compilerOptions?: unknown } | null)?.compilerOptions;
  if (!options || typeof options !== 'object') return out;
  const { baseUrl: rawBase, paths } = options as { baseUrl?: unknown; paths?: unknown };
  const baseUrl = (typeof rawBase === 'string' ? rawBase : '.').replace(/^\.\/?/, '').replace(/\/+$/, '');
  if (!paths || typeof paths !== 'object' || Array.isArray(paths)) return out;
  for (const [key, targets] of Object.entries(paths as Record<string, unknown>)) {
    if (!Array.isArray(targets) || typeof targets[0] !== 'string') continue;
    const target = targets[0];
    if (!key.endsWith('/*') || !target.endsWith('/*')) continue;
    const folder = target.slice(0, -1).replace(/^\.\//, '');
    out.push({ prefix: key.slice(0, -1), folder: baseUrl ? `${baseUrl}/${folder}` : folder });
  }
  return out;
}

// A comma before a closing brace or bracket (only white space between), outside strings.
function dropTrailingCommas(text: string): string {
  const code = codePositions(text);
  let out = '';
  for (let i = 0; i < text.length; i++) {
    if (text[i] === ',' && code[i]) {
      let j = i + 1;
      while (j < text.length && /\s/.test(text[j])) j++;
      if (text[j] === '}' || text[j] === ']') continue;
    }
    out += text[i];
  }
  return out;
}

/// `src` through the alias with the longest matching prefix, relative to the project root; null
/// when no alias matches.
export function applyImportAlias(src: string, aliases: readonly TsconfigAlias[]): string | null {
  let best: TsconfigAlias | null = null;
  for (const a of aliases) if (src.startsWith(a.prefix) && (!best || a.prefix.length > best.prefix.length)) best = a;
  return best ? best.folder + src.slice(best.prefix.length) : null;
}

/// A reference as a path: "![[diagram.png|300]]" is diagram.png; URI escapes decoded when they decode.
export function cleanMediaRef(reference: string): string {
  let s = reference.trim();
  if (s.startsWith('![[')) s = s.slice(3);
  else if (s.startsWith('[[')) s = s.slice(2);
  if (s.endsWith(']]')) s = s.slice(0, -2);
  const bar = s.indexOf('|');
  if (bar >= 0) s = s.slice(0, bar);
  s = s.trim();
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}

const segmentsOf = (path: string) => path.split('/').filter((p) => p !== '' && p !== '.');

// Drops "." and empty segments; ".." takes the previous segment, never failing.
function folded(path: string): string {
  const out: string[] = [];
  for (const seg of segmentsOf(path)) {
    if (seg === '..') out.pop();
    else out.push(seg);
  }
  return out.join('/');
}

// `rel` applied to the absolute folder `base`; null when ".." would climb to the last segment.
function applyRelative(base: string, rel: string): string | null {
  const out = segmentsOf(base);
  for (const seg of segmentsOf(rel)) {
    if (seg !== '..') out.push(seg);
    else if (out.length <= 2) return null;
    else out.pop();
  }
  return '/' + out.join('/');
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/// Every absolute path where the file a note names may live, most likely first. A web link has none.
export function mediaCandidates(input: MediaRefInput): string[] {
  if (isWebLink(input.src.trim())) return [];
  const s = cleanMediaRef(input.src);
  if (s === '') return [];
  const V = pathKey(input.vault);
  const P = input.projectRoot ? pathKey(input.projectRoot) : null;
  const out: string[] = [];
  if (s.startsWith('/')) {
    if (P) {
      out.push(P + '/public' + s, P + s);
      out.push(P + '/src/assets' + (s.startsWith('/assets/') ? s.slice('/assets'.length) : s));
    }
    out.push(V + '/' + s.slice(1));
  } else {
    // A note outside the vault (an outside tab) reads relative to its own folder.
    const note = relativeTo(input.noteAbsPath, V);
    const D = note === null || !note.includes('/') ? '' : note.slice(0, note.lastIndexOf('/'));
    const base = note === null ? pathKey(input.noteAbsPath).replace(/\/[^/]*$/, '') : D ? `${V}/${D}` : V;
    const fromNote = applyRelative(base, s);
    if (fromNote) out.push(fromNote);
    if (D) out.push(V + '/' + folded(D + '/' + s));
    out.push(V + '/' + folded(s));
    if (P) {
      if (D) out.push(P + '/public/' + folded(D + '/' + s), P + '/' + folded(D + '/' + s));
      out.push(P + '/public/' + folded(s), P + '/' + folded(s));
      out.push(P + '/public/' + lastSegment(s), P + '/public/' + s);
      out.push(P + '/src/assets/' + lastSegment(s), P + '/src/assets/' + s);
    }
  }
  return [...new Set(out)];
}

const listCache = new WeakMap<readonly VaultEntry[], { vault: string; list: string[] }>();

/// Every image file of the vault tree, relative to the vault; one list per tree object.
export function vaultImageList(tree: readonly VaultEntry[], vault: string): string[] {
  const cached = listCache.get(tree);
  if (cached && cached.vault === vault) return cached.list;
  const list: string[] = [];
  const walk = (entries: readonly VaultEntry[]) => {
    for (const e of entries) {
      if (e.isDir) walk(e.children ?? []);
      else if (isImagePath(e.name)) {
        const rel = relativeTo(e.path, vault);
        if (rel !== null) list.push(rel);
      }
    }
  };
  walk(tree);
  listCache.set(tree, { vault, list });
  return list;
}

/// The vault's images whose path ends with the reference (ignoring case), as absolute paths: an
/// exact-case match first, then those in the note's own folder, then shorter paths.
export function vaultImageMatches(reference: string, noteAbsPath: string, vault: string, list: readonly string[]): string[] {
  const r = cleanMediaRef(reference);
  if (r === '' || /^(\/|\.\/|\.\.\/|[a-z]+:)/i.test(r)) return [];
  const exact = folded(r);
  const lower = exact.toLowerCase();
  const V = pathKey(vault);
  const note = relativeTo(noteAbsPath, V) ?? '';
  const noteFolder = note.includes('/') ? note.slice(0, note.lastIndexOf('/')) : '';
  const folderOf = (p: string) => (p.includes('/') ? p.slice(0, p.lastIndexOf('/')) : '');
  const matches = list.filter((p) => {
    const l = p.toLowerCase();
    return l === lower || l.endsWith('/' + lower);
  });
  const rank = (p: string) => [p === exact || p.endsWith('/' + exact) ? 0 : 1, folderOf(p) === noteFolder ? 0 : 1, p.length];
  return matches
    .map((p) => ({ p, k: rank(p) }))
    .sort((a, b) => a.k[0] - b.k[0] || a.k[1] - b.k[1] || a.k[2] - b.k[2])
    .map(({ p }) => V + '/' + p);
}

/// The first candidate of an image reference; none for a web link or a name without an image extension.
export function firstImageCandidate(input: MediaRefInput): string | null {
  if (isWebLink(input.src.trim())) return null;
  if (!isImagePath(cleanMediaRef(input.src))) return null;
  return mediaCandidates(input)[0] ?? null;
}

/// The candidate extensions of the media an embed plays or shows.
export const EMBED_MEDIA_EXTENSIONS: ReadonlySet<string> = new Set(['mp4', 'webm', 'mov', 'mp3', 'wav', 'ogg', 'm4a', 'flac', 'pdf']);

/// True when the cleaned reference ends in a media extension ("clip.mp4?t=10" does not).
export function isMediaReference(reference: string): boolean {
  const m = /\.([A-Za-z0-9]+)$/.exec(cleanMediaRef(reference));
  return m !== null && EMBED_MEDIA_EXTENSIONS.has(m[1].toLowerCase());
}

/// The first value `loader` gives for the paths in order; the last error when all fail.
export async function loadFirstCandidate<T>(paths: readonly string[], loader: (path: string) => Promise<T>): Promise<T> {
  let last: unknown = new Error('no media candidates');
  for (const p of paths) {
    try {
      return await loader(p);
    } catch (e) {
      last = e;
    }
  }
  throw last;
}
