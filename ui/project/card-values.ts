// The extra front-matter fields a collection's cards show: which fields may be picked, how a
// picked list is cleaned, and how one note's value becomes something a card draws (text, date,
// check, pills, images or a few nested fields), plus the plain text of it for card search and
// the note dates cards print.

import type { SchemaField } from './json-schema';
import type { CollectionDefinition } from '../core/project/entries';
import { isEmptyFrontmatterValue, propertyKindOf, type TypeRegistry } from './property-types';

export type CardFieldValue =
  | { kind: 'text'; text: string }
  | { kind: 'check'; checked: boolean }
  | { kind: 'date'; text: string }
  | { kind: 'pills'; items: string[]; dangling: string[] }
  | { kind: 'images'; paths: string[]; flagMissing: boolean }
  | { kind: 'fields'; entries: { key: string; value: CardFieldValue }[]; more: number };

export type CardField = { key: string; value: CardFieldValue };

export type CardSchemaField = Pick<SchemaField, 'kind'> & Partial<Pick<SchemaField, 'name' | 'itemKind' | 'union' | 'reference'>>;
export type CardSchema = { order?: readonly string[]; fields?: Readonly<Record<string, CardSchemaField>> } | null | undefined;

export type CardType = Pick<
  CollectionDefinition,
  'titleField' | 'useFilenameAsTitle' | 'dateField' | 'descriptionField' | 'tagsField' | 'imageField' | 'hasDraftStatus' | 'draftField'
> & { cardFields?: readonly string[] };

export type CardContext = {
  schema?: CardSchema;
  registry?: TypeRegistry | null;
  /// The referenced entries that do not exist, for a reference field and its value or values.
  dangling?: (field: CardSchemaField, value: string | string[]) => string[];
};

const NESTED_SHOWN = 4;
const lower = (s: string) => s.trim().toLowerCase();

/// The fields a card shows anyway, lower-cased.
export function coreCardFields(type: CardType): Set<string> {
  const out = new Set<string>();
  const add = (name: string | undefined) => {
    if (name && name.trim() !== '') out.add(lower(name));
  };
  if (!type.useFilenameAsTitle) add(type.titleField);
  add(type.dateField);
  add(type.descriptionField);
  add(type.tagsField);
  const image = type.imageField || 'image';
  if (!image.includes('.')) add(image);
  if (type.hasDraftStatus) add(type.draftField);
  return out;
}

/// The picked names trimmed, without blanks, core fields and repeats (first spelling kept).
export function cleanCardFields(names: readonly string[], type: CardType): string[] {
  const core = coreCardFields(type);
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of names) {
    const name = raw.trim();
    if (name === '' || core.has(lower(name)) || seen.has(lower(name))) continue;
    seen.add(lower(name));
    out.push(name);
  }
  return out;
}

const collator = new Intl.Collator();

/// The names offered for picking: the schema's order (its own spellings), then every key of the
/// notes' front matter in locale order.
export function cardFieldCandidates(type: CardType, schema: CardSchema, frontmatters: readonly (Record<string, unknown> | null)[]): string[] {
  const core = coreCardFields(type);
  const seen = new Set<string>();
  const out: string[] = [];
  const offer = (name: string) => {
    const k = lower(name);
    if (k === '' || core.has(k) || seen.has(k)) return;
    seen.add(k);
    out.push(name);
  };
  for (const name of schema?.order ?? []) offer(schema?.fields?.[lower(name)]?.name || name);
  const keys = new Set<string>();
  for (const fm of frontmatters) for (const k of Object.keys(fm ?? {})) keys.add(k);
  for (const k of [...keys].sort(collator.compare)) offer(k);
  return out;
}

const MARKDOWN_IMAGE = /^!\[[^\]]*\]\(\s*<?([^\s<>()]+)>?(?:\s+(?:"[^"]*"|'[^']*'))?\s*\)$/;
const IMAGE_PATH = /\.(?:png|jpe?g|gif|webp|avif|bmp|svg)(?:\?\S*)?$/i;

/// The image path a text stands for: the source of a whole Markdown image, else the text.
export function imagePathOf(text: string): string {
  const t = text.trim();
  return MARKDOWN_IMAGE.exec(t)?.[1] ?? t;
}

export function looksLikeImage(text: string): boolean {
  return IMAGE_PATH.test(imagePathOf(text));
}

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === 'object' && !Array.isArray(v) && !(v instanceof Date);
const itemsText = (n: number) => `${n} ${n === 1 ? 'item' : 'items'}`;
const isReference = (f: CardSchemaField | undefined) => f != null && (f.kind === 'reference' || f.itemKind === 'reference');

function flatten(obj: Record<string, unknown>, prefix: string, depth: number, out: { key: string; value: CardFieldValue }[]) {
  for (const [name, v] of Object.entries(obj)) {
    const key = prefix === '' ? name : `${prefix}.${name}`;
    if (isEmptyFrontmatterValue(v)) continue;
    if (isPlainObject(v)) {
      // Three key levels at most (a.b.c): deeper objects are left out.
      if (depth < 2) flatten(v, key, depth + 1, out);
    } else if (Array.isArray(v)) {
      const scalars = v.every((e) => e === null || typeof e !== 'object');
      out.push({
        key,
        value: { kind: 'text', text: scalars ? v.filter((e) => e !== null && e !== undefined).map(String).join(', ') : itemsText(v.length) },
      });
    } else if (typeof v === 'boolean') out.push({ key, value: { kind: 'check', checked: v } });
    else out.push({ key, value: { kind: 'text', text: String(v) } });
  }
}

function displayValue(key: string, value: unknown, field: CardSchemaField | undefined, ctx: CardContext): CardFieldValue | null {
  if (isPlainObject(value)) {
    const entries: { key: string; value: CardFieldValue }[] = [];
    flatten(value, '', 0, entries);
    if (entries.length === 0) return null;
    return { kind: 'fields', entries: entries.slice(0, NESTED_SHOWN), more: Math.max(0, entries.length - NESTED_SHOWN) };
  }
  if (Array.isArray(value)) {
    if (value.some((e) => e !== null && typeof e === 'object')) return { kind: 'text', text: itemsText(value.length) };
    const texts = value.filter((e) => e !== null && e !== undefined && String(e).trim() !== '').map(String);
    if (texts.length === 0) return null;
    const schemaImages = field?.kind === 'array' && field.itemKind === 'image';
    if (schemaImages || texts.every(looksLikeImage))
      return { kind: 'images', paths: texts.map(imagePathOf), flagMissing: schemaImages && !field?.union };
    return { kind: 'pills', items: texts, dangling: isReference(field) && ctx.dangling ? ctx.dangling(field!, texts) : [] };
  }
  const kind = propertyKindOf(value, key, (field ?? null) as SchemaField | null, ctx.registry ?? null);
  if (kind === 'checkbox' && typeof value === 'boolean') return { kind: 'check', checked: value };
  if ((kind === 'date' || kind === 'datetime') && typeof value === 'string') {
    const ms = parseNoteDate(value);
    if (Number.isFinite(ms)) return { kind: 'date', text: formatNoteDate(ms, /(?:T| )\d{2}:\d{2}/.test(value)) };
  }
  const text = String(value);
  if (field?.kind === 'image') return { kind: 'images', paths: [imagePathOf(text)], flagMissing: !field.union };
  if (isReference(field)) return { kind: 'pills', items: [text], dangling: ctx.dangling ? ctx.dangling(field!, text) : [] };
  if (looksLikeImage(text)) return { kind: 'images', paths: [imagePathOf(text)], flagMissing: false };
  return { kind: 'text', text };
}

/// The card fields of one note, in the type's card-field order.
export function cardFieldValues(frontmatter: Record<string, unknown> | null | undefined, type: CardType, ctx: CardContext = {}): CardField[] {
  const names = type.cardFields ?? [];
  if (names.length === 0) return [];
  const fm = frontmatter ?? {};
  const core = coreCardFields(type);
  const keys = Object.keys(fm);
  const out: CardField[] = [];
  for (const key of names) {
    if (core.has(lower(key))) continue;
    const found = key in fm ? key : keys.find((k) => k.toLowerCase() === key.toLowerCase());
    if (found === undefined) continue;
    const value = fm[found];
    if (isEmptyFrontmatterValue(value)) continue;
    const shown = displayValue(key, value, ctx.schema?.fields?.[key.toLowerCase()], ctx);
    if (shown) out.push({ key, value: shown });
  }
  return out;
}

/// The plain text of a card value, for searching cards.
export function cardValueText(value: CardFieldValue): string {
  switch (value.kind) {
    case 'text':
    case 'date':
      return value.text;
    case 'check':
      return '';
    case 'pills':
      return value.items.join(' ');
    case 'images':
      return value.paths.join(' ');
    case 'fields':
      return value.entries.map((e) => cardValueText(e.value)).join(' ');
  }
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2}))?/;

/// Milliseconds of a note's date value, NaN when it is none. The site's own forms are read by
/// hand as local times; anything else goes to the platform's parser.
export function parseNoteDate(value: unknown): number {
  if (value === null || value === undefined) return NaN;
  if (value instanceof Date) return value.getTime();
  const text = String(value).trim();
  if (text === '') return NaN;
  let m = DAY.exec(text);
  if (m) return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime();
  m = DAY_TIME.exec(text);
  if (m) return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]), Number(m[6] ?? 0)).getTime();
  const ms = Date.parse(text);
  return Number.isFinite(ms) ? ms : NaN;
}

const DAY_FORMAT = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
const TIME_FORMAT = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });

/// "May 1, 2024", or with the time "May 1, 2024, 2:05 PM".
export function formatNoteDate(ms: number, withTime: boolean): string {
  return (withTime ? TIME_FORMAT : DAY_FORMAT).format(new Date(ms));
}
