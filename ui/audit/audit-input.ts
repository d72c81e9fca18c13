// The audit input of one entry, built alike for the open note and for each note of a collection
// audit: the type's title, description and keyword fields, the file-name title when the type
// wants one, the slug, the unresolved-link count and the title as the site composes it.

import type { LinkRecord } from '../links/link-cache';
import { unresolvedLinksFrom } from '../links/link-cache';
import { entrySlug, entryTitle, guessDescriptionField, type CollectionDefinition, type EntryNote } from '../core/project/entries';
import { composeTitle, fieldText, type SeoAuditInput, type SeoThresholds, type TitleParts } from './seo-audit';

export type AuditType = Pick<
  CollectionDefinition,
  'titleField' | 'useFilenameAsTitle' | 'indexFileName' | 'slugField' | 'descriptionField' | 'keywordField'
>;

export type EntryAuditFacts = {
  note: EntryNote;
  /// The front matter to audit (the index entry's, or the open editor's).
  frontmatter: Record<string, unknown>;
  body: string;
  type: AuditType | null;
  thresholds: SeoThresholds;
  /// The vault's link index; null while it is not known.
  links: readonly LinkRecord[] | null;
  titleParts: TitleParts;
  /// The note is in the notes index (a note outside it has no slug yet).
  indexed?: boolean;
};

/// The description field of an entry: its type's, else the first description-like key present.
export function descriptionFieldOf(type: AuditType | null, frontmatter: Record<string, unknown>): string {
  return type?.descriptionField || guessDescriptionField(frontmatter);
}

export function entryAuditInput(f: EntryAuditFacts): SeoAuditInput {
  const type = f.type;
  const titleField = type?.titleField || 'title';
  const frontmatter = { ...f.frontmatter };
  if (type && (type.useFilenameAsTitle || !type.titleField || fieldText(frontmatter, titleField) === ''))
    frontmatter[titleField] = entryTitle({ ...f.note, frontmatter }, type);
  const input: SeoAuditInput = {
    body: f.body,
    frontmatter,
    slug: f.indexed === false ? '' : entrySlug({ ...f.note, frontmatter }, type),
    titleField,
    descriptionField: descriptionFieldOf(type, frontmatter),
    thresholds: f.thresholds,
    composedTitle: composeTitle(fieldText(frontmatter, titleField), f.titleParts),
  };
  if (type?.keywordField) input.keywordField = type.keywordField;
  if (f.links) input.brokenInternalLinks = unresolvedLinksFrom(f.links, f.note.relPath).length;
  return input;
}
