// What the project settings change about the learned content types: which are shown, how their
// cards look, whether new entries start as drafts, how new files are named, and the per-type
// corrections kept on this machine. Pure functions over the types and the settings values.

import { cleanCardFields } from './card-values';
import type { CollectionDefinition, DraftValues, EntryNote } from '../core/project/entries';
import { namesFilesByTitle as notesNameByTitle } from './new-entry';
import { listHas, type SettingsValues } from './settings-file';

type TypeLike = Pick<CollectionDefinition, 'folder' | 'routed'> & { entriesFrom?: unknown };

const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');

/// Shown unless the user says otherwise: entries borrowed from another type and nested
/// collections start hidden.
export function visibleByDefault(type: TypeLike, types: readonly TypeLike[]): boolean {
  if (type.entriesFrom) return false;
  const folder = trimSlashes(type.folder).toLowerCase();
  if (type.routed || folder === '') return true;
  return !types.some((o) => {
    const f = trimSlashes(o.folder).toLowerCase();
    return o !== type && f !== '' && f !== folder && folder.startsWith(f + '/');
  });
}

/// Whether a type is shown under the settings.
export function isVisible(type: TypeLike, types: readonly TypeLike[], s: Pick<SettingsValues, 'hiddenCollections' | 'shownCollections'>): boolean {
  if (listHas(s.hiddenCollections, type.folder)) return false;
  if (listHas(s.shownCollections, type.folder)) return true;
  return visibleByDefault(type, types);
}

/// The two lists after the user shows or hides a type: stored only where it differs from the default.
export function visibilityLists(
  type: TypeLike,
  types: readonly TypeLike[],
  s: Pick<SettingsValues, 'hiddenCollections' | 'shownCollections'>,
  shown: boolean,
): { hiddenCollections: string[]; shownCollections: string[] } {
  const differs = shown !== visibleByDefault(type, types);
  let hidden = s.hiddenCollections.filter((f) => f.toLowerCase() !== type.folder.toLowerCase());
  let shownList = s.shownCollections.filter((f) => f.toLowerCase() !== type.folder.toLowerCase());
  if (differs) {
    if (shown) shownList = [...shownList, type.folder];
    else hidden = [...hidden, type.folder];
  }
  return { hiddenCollections: hidden.sort(), shownCollections: shownList.sort() };
}

/// The card looks of each type, from the card maps and the flat list.
export function withCardSettings<T extends Pick<CollectionDefinition, 'folder'>>(
  types: readonly T[],
  s: Pick<SettingsValues, 'coverFit' | 'cardFields' | 'wrapFieldText' | 'flatCollections'>,
): (T & { coverFit: 'cover' | 'contain'; cardFields: string[]; wrapFieldText: boolean; flat: boolean })[] {
  return types.map((t) => {
    const key = t.folder.toLowerCase();
    return {
      ...t,
      coverFit: s.coverFit[key] === 'contain' ? 'contain' : 'cover',
      cardFields: s.cardFields[key] ? [...s.cardFields[key]] : [],
      wrapFieldText: s.wrapFieldText[key] === true,
      flat: listHas(s.flatCollections, t.folder),
    };
  });
}

/// The card fields to store for a type, cleaned; null when nothing is left.
export function cardFieldsToStore(fields: readonly string[], type: Parameters<typeof cleanCardFields>[1]): string[] | null {
  const cleaned = cleanCardFields(fields, type);
  return cleaned.length > 0 ? cleaned : null;
}

type DraftStartType = Pick<CollectionDefinition, 'folder' | 'draftMissing'>;

/// Whether new entries of a type start as drafts.
export function startsAsDraft(type: DraftStartType, s: Pick<SettingsValues, 'draftNewCollections' | 'publishNewCollections'>): boolean {
  if (type.draftMissing === 'draft') return !listHas(s.publishNewCollections, type.folder);
  return listHas(s.draftNewCollections, type.folder);
}

/// The two lists after the user chooses how new entries start.
export function draftStartLists(
  type: DraftStartType,
  s: Pick<SettingsValues, 'draftNewCollections' | 'publishNewCollections'>,
  draft: boolean,
): { draftNewCollections: string[]; publishNewCollections: string[] } {
  const drop = (l: readonly string[]) => l.filter((f) => f.toLowerCase() !== type.folder.toLowerCase());
  const draftList = drop(s.draftNewCollections);
  const publishList = drop(s.publishNewCollections);
  if (type.draftMissing === 'draft') {
    if (!draft) publishList.push(type.folder);
  } else if (draft) draftList.push(type.folder);
  return { draftNewCollections: draftList.sort(), publishNewCollections: publishList.sort() };
}

type NamingType = Pick<CollectionDefinition, 'folder' | 'pattern' | 'fileOrganization' | 'indexFileName'>;

/// Whether new files of a type are named from the title.
export function namesFromTitle(
  type: NamingType,
  notes: readonly EntryNote[],
  types: readonly NamingType[],
  s: Pick<SettingsValues, 'titleNameCollections' | 'slugNameCollections'>,
): boolean {
  if (type.fileOrganization === 'folder') return false;
  if (listHas(s.titleNameCollections, type.folder)) return true;
  if (listHas(s.slugNameCollections, type.folder)) return false;
  return notesNameByTitle(type, notes, types);
}

/// The two lists after the user chooses the naming: stored only when it differs from the notes.
export function namingLists(
  type: NamingType,
  notes: readonly EntryNote[],
  types: readonly NamingType[],
  s: Pick<SettingsValues, 'titleNameCollections' | 'slugNameCollections'>,
  byTitle: boolean,
): { titleNameCollections: string[]; slugNameCollections: string[] } {
  const drop = (l: readonly string[]) => l.filter((f) => f.toLowerCase() !== type.folder.toLowerCase());
  const title = drop(s.titleNameCollections);
  const slug = drop(s.slugNameCollections);
  if (byTitle !== notesNameByTitle(type, notes, types)) (byTitle ? title : slug).push(type.folder);
  return { titleNameCollections: title.sort(), slugNameCollections: slug.sort() };
}

/// A correction of one type kept on this machine.
export type TypeOverride = Partial<{
  linkBasePath: string;
  keepFoldersInUrl: boolean;
  localeField: string;
  defaultLocale: string;
  prefixDefaultLocale: boolean;
  notPagePrefixes: string[];
  localeFolders: string[];
  newEntryFields: string[];
  newPageLayout: string;
  fileOrganization: 'file' | 'folder';
  indexFileName: string;
  titleField: string;
  descriptionField: string;
  keywordField: string;
  slugField: string;
  useFilenameAsTitle: boolean;
  dateField: string;
  modifiedField: string;
  tagsField: string;
  imageField: string;
  altField: string;
  imageFolder: string;
  imagePathStyle: string;
  draftField: string;
  draftLogic: 'true-draft' | 'false-draft';
  draftValues: DraftValues | null;
  draftMissing: 'draft' | 'published';
}>;

const ROLE_FIELDS = [
  'localeField',
  'defaultLocale',
  'titleField',
  'descriptionField',
  'keywordField',
  'slugField',
  'useFilenameAsTitle',
  'dateField',
  'modifiedField',
  'tagsField',
  'imageField',
  'altField',
  'imageFolder',
] as const;

type DraftRule = Pick<CollectionDefinition, 'draftField' | 'hasDraftStatus' | 'draftLogic' | 'draftValues' | 'draftMissing'>;

/// The draft rule of a type under an override: a newly named field guesses its logic from its name.
export function overriddenDraftRule(type: DraftRule, o: TypeOverride): DraftRule {
  const named = typeof o.draftField === 'string';
  const field = named ? o.draftField!.trim() : type.draftField;
  const unchanged = field === type.draftField;
  let logic = type.draftLogic;
  if (o.draftLogic) logic = o.draftLogic;
  else if (named) logic = /publish|public|visible|listed|live/i.test(field) && !/^un/i.test(field) ? 'false-draft' : 'true-draft';
  const values = o.draftValues !== undefined ? o.draftValues : unchanged ? type.draftValues : null;
  const missing = o.draftMissing ?? (unchanged ? type.draftMissing : type.draftMissing);
  return { draftField: field, hasDraftStatus: field !== '', draftLogic: logic, draftValues: values, draftMissing: missing };
}

/// A type with one override applied.
export function withOverride<T extends CollectionDefinition>(type: T, o: TypeOverride): T {
  const t: T = { ...type };
  if (typeof o.linkBasePath === 'string') {
    const base = o.linkBasePath.trim();
    t.routed = base !== '' ? true : t.routed;
    t.linkBasePath = base !== '' ? base : type.linkBasePath;
  }
  for (const k of ['notPagePrefixes', 'localeFolders', 'newEntryFields'] as const)
    if (Array.isArray(o[k])) t[k] = (o[k] as unknown[]).filter((s): s is string => typeof s === 'string');
  if (typeof o.newPageLayout === 'string') (t as Record<string, unknown>).newPageLayout = o.newPageLayout.trim();
  if (typeof o.indexFileName === 'string' && o.indexFileName !== '') t.indexFileName = o.indexFileName;
  if (o.keepFoldersInUrl !== undefined) t.keepFoldersInUrl = o.keepFoldersInUrl;
  if (o.prefixDefaultLocale !== undefined) t.prefixDefaultLocale = o.prefixDefaultLocale;
  if (o.fileOrganization !== undefined) t.fileOrganization = o.fileOrganization;
  if (o.imagePathStyle !== undefined) t.imagePathStyle = o.imagePathStyle;
  for (const k of ROLE_FIELDS) if (o[k] !== undefined) (t as Record<string, unknown>)[k] = o[k];
  if (o.draftField !== undefined || o.draftLogic !== undefined || o.draftValues !== undefined || o.draftMissing !== undefined)
    Object.assign(t, overriddenDraftRule(type, o));
  return t;
}

/// The stored overrides of a content root: an object of type id → override; anything unreadable is none.
export function parseOverrides(text: string | null): Record<string, TypeOverride> {
  if (!text) return {};
  try {
    const v = JSON.parse(text) as unknown;
    if (v === null || typeof v !== 'object' || Array.isArray(v)) return {};
    const out: Record<string, TypeOverride> = {};
    for (const [id, o] of Object.entries(v as Record<string, unknown>))
      if (o !== null && typeof o === 'object' && !Array.isArray(o)) out[id] = o as TypeOverride;
    return out;
  } catch {
    return {};
  }
}

/// The types with their stored overrides applied.
export function applyOverrides<T extends CollectionDefinition>(types: readonly T[], overrides: Record<string, TypeOverride>): T[] {
  return types.map((t) => (Object.hasOwn(overrides, t.id) ? withOverride(t, overrides[t.id]) : t));
}
