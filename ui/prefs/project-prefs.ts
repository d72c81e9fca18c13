// The per-computer settings of each project (prefs key `projectSettings`): folders, field names,
// the package manager and the collection the dashboard opens on, kept by the vault's exact key so
// that two projects never share them. Every stored project object carries `version` 1.

import { appHooks } from '../core/hooks';
import { vaultKey } from '../core/paths';
import { prefsGetValue, prefsSetValues } from '../core/prefs/prefs';

export type FieldNames = Partial<Record<'title' | 'date' | 'draft' | 'description', string>>;
export type FolderPrefs = { contentDir?: string; mdxComponentsDir?: string; assetsDir?: string; fields?: FieldNames };
export type PackageManager = 'pnpm' | 'npm' | 'yarn' | 'bun';
export type ProjectPrefs = FolderPrefs & {
  version: 1;
  packageManager?: PackageManager;
  openCollection?: string;
  collections?: Record<string, FolderPrefs>;
};

export const FOLDER_DEFAULTS = { contentDir: 'src/content', mdxComponentsDir: 'src/components', assetsDir: '' } as const;
export const PACKAGE_MANAGERS: readonly PackageManager[] = ['pnpm', 'npm', 'yarn', 'bun'];

const FIELD_KEYS = ['title', 'date', 'draft', 'description'] as const;
const FIELD_NAME = /^[A-Za-z_][A-Za-z0-9_-]*$/;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/// A relative folder as stored, or null when it is refused: trimmed, backslashes as `/`, no
/// leading or trailing `/`, no empty result and no `.` or `..` part. `keepDot` keeps a leading
/// `./` (an assets folder beside each entry).
export function normalizeFolder(value: unknown, keepDot = false): string | null {
  if (typeof value !== 'string') return null;
  let text = value.trim().replace(/\\/g, '/');
  let prefix = '';
  if (keepDot && text.startsWith('./')) {
    prefix = './';
    text = text.slice(2);
  }
  text = text.replace(/^\/+|\/+$/g, '');
  if (text === '') return null;
  if (text.split('/').some((part) => part === '.' || part === '..')) return null;
  return prefix + text;
}

function normalizeFields(value: unknown): FieldNames | undefined {
  if (!isObject(value)) return undefined;
  const out: FieldNames = {};
  for (const key of FIELD_KEYS) {
    const name = value[key];
    if (typeof name === 'string' && FIELD_NAME.test(name)) out[key] = name;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function normalizeFolders(value: Record<string, unknown>): FolderPrefs {
  const out: FolderPrefs = {};
  const contentDir = normalizeFolder(value.contentDir);
  const componentsDir = normalizeFolder(value.mdxComponentsDir);
  const assetsDir = normalizeFolder(value.assetsDir, true);
  const fields = normalizeFields(value.fields);
  if (contentDir !== null) out.contentDir = contentDir;
  if (componentsDir !== null) out.mdxComponentsDir = componentsDir;
  if (assetsDir !== null) out.assetsDir = assetsDir;
  if (fields) out.fields = fields;
  return out;
}

/// A project object by the stored rules; unknown and refused keys are dropped.
export function normalizeProjectPrefs(value: unknown): ProjectPrefs {
  const source = isObject(value) ? value : {};
  const out: ProjectPrefs = { version: 1, ...normalizeFolders(source) };
  if (typeof source.packageManager === 'string' && (PACKAGE_MANAGERS as readonly string[]).includes(source.packageManager))
    out.packageManager = source.packageManager as PackageManager;
  if (typeof source.openCollection === 'string' && source.openCollection.trim() !== '')
    out.openCollection = source.openCollection.trim();
  if (isObject(source.collections)) {
    const collections: Record<string, FolderPrefs> = {};
    for (const [folder, entry] of Object.entries(source.collections)) {
      if (!isObject(entry)) continue;
      const folders = normalizeFolders(entry);
      if (Object.keys(folders).length > 0) collections[folder.toLowerCase()] = folders;
    }
    if (Object.keys(collections).length > 0) out.collections = collections;
  }
  return out;
}

const holdsMore = (p: ProjectPrefs) => Object.keys(p).length > 1;

/// The stored projects, normalised, keeping those that hold more than their version.
function readAll(): Record<string, ProjectPrefs> {
  const stored = prefsGetValue('projectSettings');
  const out: Record<string, ProjectPrefs> = {};
  if (!isObject(stored)) return out;
  for (const [key, value] of Object.entries(stored)) {
    const prefs = normalizeProjectPrefs(value);
    if (holdsMore(prefs)) out[key] = prefs;
  }
  return out;
}

/// Boot's load: the stored copy is put back normalised when the rules changed anything.
export function loadProjectPrefs() {
  const stored = prefsGetValue('projectSettings');
  if (stored === undefined) return;
  const clean = readAll();
  if (JSON.stringify(clean) !== JSON.stringify(stored)) prefsSetValues({ projectSettings: clean });
}

/// The project object of a vault (one with only its version when nothing is stored).
export function projectPrefs(vault: string): ProjectPrefs {
  return readAll()[vaultKey(vault)] ?? { version: 1 };
}

function store(vault: string, prefs: ProjectPrefs) {
  const key = vaultKey(vault);
  const next = readAll();
  if (holdsMore(prefs)) next[key] = prefs;
  else delete next[key];
  prefsSetValues({ projectSettings: next });
}

// Absent and empty-text values remove their key.
function merge(base: object, patch: object): Record<string, unknown> {
  const out: Record<string, unknown> = { ...(base as Record<string, unknown>) };
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined || value === null || value === '') delete out[key];
    else out[key] = value;
  }
  return out;
}

/// Merges a patch over the vault's project object and stores what the rules keep.
export function updateProjectPrefs(vault: string, patch: Partial<Omit<ProjectPrefs, 'version'>> | Record<string, unknown>) {
  store(vault, normalizeProjectPrefs(merge(projectPrefs(vault), patch)));
}

/// The same one level down, for the collection in `folder`; an emptied collection is removed.
export function updateCollectionPrefs(vault: string, folder: string, patch: Partial<FolderPrefs> | Record<string, unknown>) {
  const current = projectPrefs(vault);
  const key = folder.toLowerCase();
  const collections: Record<string, unknown> = { ...(current.collections ?? {}) };
  collections[key] = merge(collections[key] ?? {}, patch);
  store(vault, normalizeProjectPrefs({ ...current, collections }));
}

type FolderKey = keyof typeof FOLDER_DEFAULTS;

/// A folder's effective value for a collection: its own, else the project's, else the default.
export function effectiveFolder(vault: string, key: FolderKey, collectionFolder?: string | null): string {
  const prefs = projectPrefs(vault);
  const own = collectionFolder != null ? prefs.collections?.[collectionFolder.toLowerCase()]?.[key] : undefined;
  return own ?? prefs[key] ?? FOLDER_DEFAULTS[key];
}

/// Boot reads the per-computer project settings once the preferences are in.
export function installProjectPrefs() {
  appHooks.loadProjectSettings = loadProjectPrefs;
}
