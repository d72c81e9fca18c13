// What the collection cards of the Content tab decide before they draw a row: how a draft is
// written and the corrections each draft choice stores, which rows a collection shows, the fields
// "Add a field" offers and how a data collection's loader reads. Pure, over the live types.

import { cardFieldCandidates, type CardSchema, type CardType } from '../project/card-values';
import { entriesOfType, pathBelow, type CollectionDefinition, type DraftValues, type EntryNote } from '../core/project/entries';
import type { DataLoader } from '../project/data-collections';
import type { TypeOverride } from '../project/type-settings';

type DraftType = Pick<CollectionDefinition, 'draftLogic' | 'draftValues' | 'draftMissing'>;

/// How a draft is marked: `true` or `false` in the field, or a word.
export type DraftForm = 'true' | 'false' | 'word';

export function draftForm(type: DraftType): DraftForm {
  if (type.draftValues) return 'word';
  return type.draftLogic === 'false-draft' ? 'false' : 'true';
}

/// The correction that switches a type to a draft form. The word form keeps values already set.
export function draftFormOverride(type: DraftType, form: DraftForm): TypeOverride {
  if (form === 'word') {
    const values: DraftValues = type.draftValues ?? { draft: 'draft', published: 'published', missing: 'published' };
    return { draftValues: values, draftMissing: values.missing };
  }
  return { draftValues: null, draftLogic: form === 'false' ? 'false-draft' : 'true-draft' };
}

/// What a page without the draft field is.
export function missingState(type: DraftType): 'draft' | 'published' {
  return type.draftValues?.missing ?? type.draftMissing;
}

export function missingOverride(type: DraftType, missing: 'draft' | 'published'): TypeOverride {
  if (type.draftValues) return { draftValues: { ...type.draftValues, missing }, draftMissing: missing };
  return { draftMissing: missing };
}

/// The correction for a typed draft or published word; null (nothing stored) for a blank one or
/// outside the word form.
export function draftWordOverride(type: DraftType, which: 'draft' | 'published', text: string): TypeOverride | null {
  const word = text.trim();
  if (word === '' || !type.draftValues) return null;
  return { draftValues: { ...type.draftValues, [which]: word } };
}

type FolderType = Pick<CollectionDefinition, 'folder' | 'pattern' | 'indexFileName' | 'localeFolders'>;

/// Whether some folder below the collection's own holds a page other than that folder's own
/// page (its index file, or the file named as the folder). A collection with locale folders
/// lists by language, never by section.
export function hasPageFolders(type: FolderType, notes: readonly EntryNote[], types: readonly FolderType[]): boolean {
  if ((type.localeFolders ?? []).length > 0) return false;
  const index = (type.indexFileName || 'index').toLowerCase();
  return entriesOfType(notes, type, types).some((note) => {
    const parts = (pathBelow(note.relPath, type.folder) ?? '').split('/');
    if (parts.length < 2) return false;
    const name = parts[parts.length - 1].replace(/\.[^.]*$/, '').toLowerCase();
    return name !== index && name !== parts[parts.length - 2].toLowerCase();
  });
}

type RouteType = Pick<CollectionDefinition, 'routed' | 'starlightDocs' | 'localeField' | 'localeFolders' | 'defaultLocale'>;

/// "Keep folders in URLs" is for pages outside documentation sets, whose URLs follow the sidebar.
export function offersKeptFolders(type: RouteType): boolean {
  return type.routed && type.starlightDocs !== true;
}

/// "Put the default locale in URLs too" asks for known locales and a default one.
export function offersDefaultLocalePrefix(type: RouteType): boolean {
  const locales = (type.localeFolders ?? []).length > 0 || (type.localeField ?? '').trim() !== '';
  return offersKeptFolders(type) && locales && (type.defaultLocale ?? '').trim() !== '';
}

type ChoiceType = CardType & FolderType & { order?: readonly string[]; fields?: NonNullable<CardSchema>['fields'] };

/// The front-matter keys "Add a field" offers: the schema's, then the notes' own, without the
/// ones on the cards already or that every card shows anyway.
export function cardFieldChoices(type: ChoiceType, notes: readonly EntryNote[], types: readonly FolderType[]): string[] {
  const onCards = new Set((type.cardFields ?? []).map((f) => f.toLowerCase()));
  const frontmatters = entriesOfType(notes, type, types).map((n) => n.frontmatter);
  return cardFieldCandidates(type, { order: type.order, fields: type.fields }, frontmatters).filter((f) => !onCards.has(f.toLowerCase()));
}

/// Where a data collection's entries come from, as its row shows it.
export function loaderText(loader: unknown): string {
  const l = loader as DataLoader | null;
  if (l?.kind === 'file') return l.path;
  if (l?.kind !== 'glob') return '';
  const under = (p: string) => (l.base === '' ? p : p.startsWith('!') ? `!${l.base}/${p.slice(1)}` : `${l.base}/${p}`);
  return l.patterns.map(under).join(', ');
}

/// A content type as the cards read it: the learned definition with the corrections, the card
/// looks and the schema's field order applied.
export type CardDef = CollectionDefinition & {
  enabled?: boolean;
  cardFields?: string[];
  coverFit?: string;
  wrapFieldText?: boolean;
  flat?: boolean;
  newPageLayout?: string;
  order?: readonly string[];
  fields?: NonNullable<CardSchema>['fields'];
};

/// A comma list as typed: split at commas, trimmed, blanks dropped.
export const commaList = (text: string): string[] =>
  text
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
