// Data collections (JSON, YAML or TOML entries loaded with `file(...)`, `glob(...)` or
// `type: 'data'`): their loaders read from the content configuration's text, and the entry ids
// that `reference(...)` fields offer, read from the data files through the project root.

import { parseYamlBounded } from '../core/text/yaml-read';
import { listProjectFolder, type VaultEntry } from '../core/client';
import { bracketBody, configCollections, globPatterns, propertyOf, topLevelItems } from '../core/text/config-scan';
import { segmentSlug } from '../core/project/entries';
import { globMatch } from '../core/project/glob';

export type DataLoader =
  | { kind: 'file'; path: string }
  | { kind: 'glob'; base: string; dir: string; patterns: string[]; deep: boolean; customId: boolean };

const unquote = (text: string): string | null => /^(["'`])([^"'`]*)\1$/.exec(text.trim())?.[2] ?? null;
const DATA_EXT = /\.(?:json|ya?ml|toml)$|\.\{[^}]*\b(?:json|ya?ml|toml)\b[^}]*\}$/i;
const TEXT_EXT = /\b(?:md|mdx|markdown)\b/i;
const GLOB_CHAR = /[*?[\]{}!()]/;

const trimBase = (b: string) => b.replace(/\\/g, '/').replace(/^\.\//, '').replace(/^\/+|\/+$/g, '');

function staticPrefix(patterns: readonly string[]): string[] {
  const lists = patterns.map((p) => {
    const segs = p.split('/');
    const out: string[] = [];
    for (const s of segs.slice(0, -1)) {
      if (GLOB_CHAR.test(s)) break;
      out.push(s);
    }
    return out;
  });
  const first = lists[0] ?? [];
  let n = 0;
  while (n < first.length && lists.every((l) => l[n] === first[n])) n++;
  return first.slice(0, n).filter((s) => s !== '' && s !== '.');
}

function loaderOf(name: string, body: string): DataLoader | null {
  const loader = (propertyOf(body, 'loader') ?? '').replace(/^async\s+/, '');
  const file = /^file\s*\(/.exec(loader);
  if (file) {
    const args = topLevelItems(bracketBody(loader, file[0].length - 1));
    const path = args[0] ? unquote(args[0]) : null;
    if (path === null) return null;
    if (args[1]?.startsWith('{') && propertyOf(bracketBody(args[1], 0), 'parser') !== null) return null;
    return { kind: 'file', path };
  }
  const glob = /^glob\s*\(/.exec(loader);
  if (glob) {
    const patterns = globPatterns(loader);
    if (!patterns) return null;
    const options = topLevelItems(bracketBody(loader, glob[0].length - 1))[0] ?? '';
    const baseText = options.startsWith('{') ? propertyOf(bracketBody(options, 0), 'base') : null;
    let base = '';
    if (baseText !== null) {
      const b = unquote(baseText);
      if (b === null) return null;
      base = trimBase(b);
    }
    const positive = patterns.filter((p) => !p.startsWith('!'));
    if (!positive.some((p) => DATA_EXT.test(p)) || positive.some((p) => TEXT_EXT.test(p))) return null;
    const prefix = staticPrefix(positive);
    const dir = [base, ...prefix].filter((s) => s !== '').join('/');
    const deep = positive.some((p) => p.split('/').length - 1 > prefix.length);
    return { kind: 'glob', base, dir, patterns, deep, customId: /generateId\s*[:(]/.test(body) };
  }
  if (/^(["'`])data\1$/.test((propertyOf(body, 'type') ?? '').trim()))
    return { kind: 'glob', base: `src/content/${name}`, dir: `src/content/${name}`, patterns: ['**/*.{json,yaml,yml}'], deep: true, customId: false };
  return null;
}

/// The data loaders of a content configuration, by collection name.
export function dataLoaders(source: string): Map<string, DataLoader> {
  const out = new Map<string, DataLoader>();
  for (const c of configCollections(source)) {
    if (c.body.trim() === '') continue;
    const loader = loaderOf(c.name, c.body);
    if (loader) out.set(c.name, loader);
  }
  return out;
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/// The entry ids of one data file's text, by its extension; none when it does not parse.
export function dataFileIds(text: string, extension: string): string[] {
  const ext = extension.toLowerCase();
  if (ext === 'toml') {
    const ids: string[] = [];
    for (const line of text.split(/\r?\n/)) {
      const m = /^\s*\[\s*(?:"([^"]*)"|'([^']*)'|([A-Za-z0-9_-]+))\s*\]\s*$/.exec(line);
      if (m) ids.push(m[1] ?? m[2] ?? m[3]);
    }
    return ids;
  }
  let data: unknown;
  try {
    data = ext === 'json' ? JSON.parse(text) : ext === 'yaml' || ext === 'yml' ? parseYamlBounded(text) : undefined;
  } catch {
    return [];
  }
  if (Array.isArray(data))
    return data.flatMap((m) => {
      if (!isObject(m)) return [];
      const id = m.id ?? m.slug;
      return typeof id === 'string' || typeof id === 'number' ? [String(id)] : [];
    });
  if (isObject(data)) return Object.keys(data).filter((k) => !(k === '$schema' && typeof data[k] === 'string'));
  return [];
}

const DATA_FILE = /\.(json|ya?ml|toml)$/i;

/// The ids of a glob loader from the listing of its folder (paths relative to the project root).
export function globIds(loader: Extract<DataLoader, { kind: 'glob' }>, files: readonly string[]): string[] {
  const base = loader.base === '' ? '' : loader.base + '/';
  const ids: string[] = [];
  for (const rel of files) {
    if (!DATA_FILE.test(rel)) continue;
    // Paths below the loader's base compare exactly: two spellings are two folders.
    if (base !== '' && !rel.startsWith(base)) continue;
    const below = rel.slice(base.length);
    if (globMatch(below, loader.patterns) === false) continue;
    ids.push(
      below
        .replace(DATA_FILE, '')
        .split('/')
        .map(segmentSlug)
        .join('/')
        .replace(/\/index$/, ''),
    );
  }
  return ids;
}

/// The file paths of a listing, relative to `from`, entering sub-folders only when `deep`.
export function listedFiles(entries: readonly VaultEntry[], from: string, deep: boolean): string[] {
  const out: string[] = [];
  const walk = (list: readonly VaultEntry[], prefix: string) => {
    for (const e of list) {
      if (e.isDir) {
        if (deep) walk(e.children ?? [], `${prefix}${e.name}/`);
      } else out.push(`${prefix}${e.name}`);
    }
  };
  walk(entries, from === '' ? '' : from.replace(/\/+$/, '') + '/');
  return out;
}

/// The lister of loader folders (relative to the project root `root`): through the call that
/// never changes the open project. A site's configuration may name a folder that climbs out of
/// the project ("../.."); that one is refused with a sentence, never listed.
export function projectFolderLister(root: string): (relDir: string) => Promise<VaultEntry[]> {
  const base = root.replace(/\/+$/, '');
  return async (relDir) => {
    const rel = relDir.replace(/\\/g, '/');
    if (rel.startsWith('/') || rel.split('/').includes('..')) throw new Error(`${relDir} is not a folder inside the project.`);
    return listProjectFolder(`${base}/${rel}`, false);
  };
}

export type DataIdReaders = {
  /// The text of a project file (path relative to the project root), null when unreadable.
  read: (relPath: string) => Promise<string | null>;
  /// The listing of a project folder (relative to the project root).
  list: (relDir: string) => Promise<VaultEntry[]>;
};

/// The entry ids of every data collection and the names of those that generate their own ids.
export async function readDataCollectionIds(source: string, readers: DataIdReaders): Promise<{ ids: Map<string, string[]>; customIds: Set<string> }> {
  return readLoaderIds(dataLoaders(source), readers);
}

/// The same of loaders already read, by collection name.
export async function readLoaderIds(
  loaders: ReadonlyMap<string, DataLoader>,
  readers: DataIdReaders,
): Promise<{ ids: Map<string, string[]>; customIds: Set<string> }> {
  const ids = new Map<string, string[]>();
  const customIds = new Set<string>();
  for (const [name, loader] of loaders) {
    try {
      if (loader.kind === 'file') {
        const path = loader.path.replace(/^\.\//, '');
        const text = await readers.read(path);
        if (text !== null) ids.set(name, dataFileIds(text, path.split('.').pop() ?? ''));
      } else {
        const listing = await readers.list(loader.dir);
        ids.set(name, globIds(loader, listedFiles(listing, loader.dir, loader.deep)));
        if (loader.customId) customIds.add(name);
      }
    } catch {
      // this collection has no ids
    }
  }
  return { ids, customIds };
}

let collectionIds = new Map<string, string[]>();
let generated = new Set<string>();

/// Replaces the known ids whole.
export function setDataCollectionIds(next: { ids: Map<string, string[]>; customIds: Set<string> }) {
  collectionIds = next.ids;
  generated = next.customIds;
}

/// The entry ids of a data collection, or null.
export const dataCollectionIds = (name: string): string[] | null => collectionIds.get(name) ?? null;

/// Whether a data collection's loader makes its own ids.
export const generatesIds = (name: string): boolean => generated.has(name);
