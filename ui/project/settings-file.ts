// The values of the project's `.wexa/config.json` that the UI follows. Each key takes only the
// values it understands; anything else counts as absent, but stays in the file: a save sends only
// the keys the user changed since the file was read.

import { dialectFeatures, type DialectFeature } from '../core/dialect/features';

export type LinkForm = 'url' | 'vault' | 'relative';
export type BuildFormat = 'file' | 'directory' | 'preserve';
export type MermaidRenderer = 'pele' | 'mermaid' | 'merman';

/// The folder lists of the file, each kept sorted.
export const folderListKeys = [
  'hiddenCollections',
  'shownCollections',
  'hiddenDataCollections',
  'flatCollections',
  'draftNewCollections',
  'publishNewCollections',
  'titleNameCollections',
  'slugNameCollections',
  'hiddenPaths',
  'shownPaths',
] as const;
export type FolderListKey = (typeof folderListKeys)[number];

/// The maps of card looks, by lower-cased collection folder.
export const cardMapKeys = ['coverFit', 'cardFields', 'wrapFieldText'] as const;
export type CardMapKey = (typeof cardMapKeys)[number];

export type SiteValues = {
  markdownFeatures: Partial<Record<DialectFeature, boolean>>;
  linkForm: LinkForm | null;
  site: string | null;
  buildFormat: BuildFormat | null;
  redirects: boolean | null;
  titleTemplate: string | null;
  mermaidRenderer: MermaidRenderer | null;
  theme: string | null;
};

export type CardMaps = {
  coverFit: Record<string, 'contain'>;
  cardFields: Record<string, string[]>;
  wrapFieldText: Record<string, true>;
};

export type SettingsValues = Record<FolderListKey, string[]> & SiteValues & CardMaps;

/// The keys a whole-file save owns (all but the card maps, which are written one folder at a time).
export const savedKeys = [...folderListKeys, 'markdownFeatures', 'linkForm', 'site', 'buildFormat', 'redirects', 'titleTemplate', 'mermaidRenderer', 'theme'] as const;
export type SavedKey = (typeof savedKeys)[number];

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const oneOf = <T extends string>(v: unknown, allowed: readonly T[]): T | null => (typeof v === 'string' && (allowed as readonly string[]).includes(v) ? (v as T) : null);
const textList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

/// The settings with nothing set.
export function emptySettings(): SettingsValues {
  const lists = Object.fromEntries(folderListKeys.map((k) => [k, [] as string[]])) as Record<FolderListKey, string[]>;
  return {
    ...lists,
    markdownFeatures: {},
    linkForm: null,
    site: null,
    buildFormat: null,
    redirects: null,
    titleTemplate: null,
    mermaidRenderer: null,
    theme: null,
    coverFit: {},
    cardFields: {},
    wrapFieldText: {},
  };
}

/// The accepted value of a title template: trimmed text holding "%s".
export function acceptedTitleTemplate(v: unknown): string | null {
  if (typeof v !== 'string') return null;
  const t = v.trim();
  return t.includes('%s') ? t : null;
}

/// A theme name: lower-case letters, digits and "-".
export const acceptedTheme = (v: unknown): string | null => (typeof v === 'string' && /^[a-z0-9-]+$/.test(v) ? v : null);

/// A site URL as the settings keep it: origin and path without the trailing "/", https added
/// when no scheme is given; none for text that is no web address of a host.
export function normalizeSiteUrl(text: string): string | null {
  const t = text.trim();
  if (t === '' || /\s/.test(t)) return null;
  const withScheme = /^[A-Za-z0-9+.-]+:\/\//.test(t) ? t : `https://${t}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  const host = url.hostname;
  if (host.includes('%')) return null;
  if (!(host.includes('.') || host === 'localhost' || host.startsWith('['))) return null;
  return (url.origin + url.pathname).replace(/\/+$/, '');
}

function featureOverrides(v: unknown): Partial<Record<DialectFeature, boolean>> {
  const out: Partial<Record<DialectFeature, boolean>> = {};
  if (!isObject(v)) return out;
  for (const f of dialectFeatures) if (typeof v[f] === 'boolean') out[f] = v[f] as boolean;
  return out;
}

function folderMap<T>(v: unknown, accept: (value: unknown) => T | null): Record<string, T> {
  const out: Record<string, T> = {};
  if (!isObject(v)) return out;
  for (const [k, value] of Object.entries(v)) {
    const a = accept(value);
    if (a !== null) out[k.toLowerCase()] = a;
  }
  return out;
}

/// The accepted values of a read file (null: no file).
export function readSettings(data: Record<string, unknown> | null | undefined): SettingsValues {
  const s = emptySettings();
  if (!data) return s;
  for (const k of folderListKeys) s[k] = textList(data[k]);
  s.markdownFeatures = featureOverrides(data.markdownFeatures);
  s.linkForm = oneOf(data.linkForm, ['url', 'vault', 'relative'] as const);
  s.site = typeof data.site === 'string' ? normalizeSiteUrl(data.site) : null;
  s.buildFormat = oneOf(data.buildFormat, ['file', 'directory', 'preserve'] as const);
  s.redirects = typeof data.redirects === 'boolean' ? data.redirects : null;
  s.titleTemplate = acceptedTitleTemplate(data.titleTemplate);
  s.mermaidRenderer = oneOf(data.mermaidRenderer, ['pele', 'mermaid', 'merman'] as const);
  s.theme = acceptedTheme(data.theme);
  s.coverFit = folderMap(data.coverFit, (v) => (v === 'contain' ? ('contain' as const) : null));
  s.cardFields = folderMap(data.cardFields, (v) => {
    const list = textList(v);
    return list.length > 0 ? list : null;
  });
  s.wrapFieldText = folderMap(data.wrapFieldText, (v) => (v === true ? (true as const) : null));
  return s;
}

/// What a key is written as: null (removing it) for an absent or empty value.
export function storedForm(key: SavedKey, s: SettingsValues): unknown {
  const v = s[key];
  if (v === null) return null;
  if (Array.isArray(v)) return v.length > 0 ? v : null;
  if (typeof v === 'object') return Object.keys(v).length > 0 ? v : null;
  return v;
}

/// The update of a save: the keys whose written form changed since `read`, so values the UI
/// did not understand stay in the file until the user sets that key.
export function changedKeys(read: SettingsValues, now: SettingsValues): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of savedKeys) {
    const after = storedForm(key, now);
    if (JSON.stringify(storedForm(key, read)) !== JSON.stringify(after)) out[key] = after;
  }
  return out;
}

/// The list with one entry added or removed (compared ignoring case), sorted.
export function withFolder(list: readonly string[], folder: string, present: boolean): string[] {
  const lower = folder.toLowerCase();
  const rest = list.filter((f) => f.toLowerCase() !== lower);
  if (present) rest.push(folder);
  return rest.sort();
}

/// Whether a folder list holds the folder, ignoring case.
export const listHas = (list: readonly string[], folder: string): boolean => list.some((f) => f.toLowerCase() === folder.toLowerCase());
