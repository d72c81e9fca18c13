// The types a front-matter property is shown with, and the rules that pick one: fixed keys,
// date-like keys, the user's type registry, the collection schema and the value's own shape.
// Pure functions; the panel, the dashboard cards and the audits all ask the same questions here.

import type { SchemaField } from './json-schema';
import { propertyInputType } from './schema-merge';

export type PropertyType = 'text' | 'multitext' | 'number' | 'checkbox' | 'date' | 'datetime' | 'tags' | 'aliases';

/// The types in menu order, with their labels and Phosphor icon names.
export const PROPERTY_TYPES: readonly { id: PropertyType; label: string; icon: string }[] = [
  { id: 'text', label: 'Text', icon: 'text-align-left' },
  { id: 'multitext', label: 'List', icon: 'list' },
  { id: 'number', label: 'Number', icon: 'binary' },
  { id: 'checkbox', label: 'Checkbox', icon: 'check-square' },
  { id: 'date', label: 'Date', icon: 'calendar-blank' },
  { id: 'datetime', label: 'Date & time', icon: 'clock' },
  { id: 'tags', label: 'Tags', icon: 'tag' },
  { id: 'aliases', label: 'Aliases', icon: 'arrow-bend-up-right' },
];

const TYPE_IDS = new Set<string>(PROPERTY_TYPES.map((t) => t.id));

export const isPropertyType = (v: unknown): v is PropertyType => typeof v === 'string' && TYPE_IDS.has(v);

export function typeLabel(type: PropertyType): string {
  return PROPERTY_TYPES.find((t) => t.id === type)!.label;
}

export function typeIcon(type: PropertyType): string {
  return PROPERTY_TYPES.find((t) => t.id === type)!.icon;
}

const FIXED: Record<string, PropertyType> = { tags: 'tags', aliases: 'aliases', cssclasses: 'multitext' };

const DATE_LIKE = new Set([
  'date',
  'pubdate',
  'pubdatetime',
  'publishdate',
  'published',
  'updated',
  'updateddate',
  'moddatetime',
  'created',
  'createdat',
  'lastmod',
  'lastmodified',
  'lastupdated',
]);

const DEFAULT_ICONS: Record<string, string> = {
  title: 'text-aa',
  targetkeyword: 'magnifying-glass',
  status: 'warning-octagon',
  description: 'text-align-left',
  featured: 'star',
  hidecoverimage: 'image-broken',
  hidetoc: 'eye-slash',
  image: 'image',
  imagealt: 'images',
  imageog: 'images',
  date: 'calendar-blank',
  published: 'calendar-blank',
  publisheddate: 'calendar-blank',
  publishdate: 'calendar-blank',
  pubdate: 'calendar-blank',
  pubdatetime: 'calendar-blank',
  updated: 'calendar-blank',
  updateddate: 'calendar-blank',
  modified: 'calendar-blank',
  lastmodified: 'history',
  noindex: 'prohibit',
  projecturl: 'cursor',
  repositoryurl: 'github-logo',
  version: 'tag',
  category: 'list',
  categories: 'list',
  cssclasses: 'palette',
  tags: 'tag',
  aliases: 'arrow-bend-up-right',
};

const lower = (key: string) => key.trim().toLowerCase();

/// The type of a key whose type cannot be changed (tags, aliases, cssclasses), or null.
export function fixedTypeOf(key: string): PropertyType | null {
  return FIXED[lower(key)] ?? null;
}

export function isDateLikeKey(key: string): boolean {
  return DATE_LIKE.has(lower(key));
}

/// The icon a key shows when the user picked none, or null.
export function defaultKeyIcon(key: string): string | null {
  return DEFAULT_ICONS[lower(key)] ?? null;
}

/// What a schema field says the type is, or null (objects, lists of objects or of unknown items).
export function schemaTypeOf(field: Pick<SchemaField, 'kind' | 'itemKind'> | null | undefined): PropertyType | null {
  if (!field) return null;
  const t = propertyInputType(field);
  return isPropertyType(t) ? t : null;
}

/// A schema's type decides unless the field is plain text: a string field may hold anything that
/// reads as text, so a date-like key holding a date keeps its date editor.
export const schemaTypeDecides = (field: Pick<SchemaField, 'kind'>) => field.kind !== 'string';

/// The user's type registry: key as written → type id (anything else in it is ignored).
export type TypeRegistry = Readonly<Record<string, unknown>>;

/// The registry's type for a key, keys compared ignoring case.
export function registryTypeOf(registry: TypeRegistry | null | undefined, key: string): PropertyType | null {
  if (!registry) return null;
  const want = lower(key);
  for (const [k, t] of Object.entries(registry)) if (lower(k) === want && isPropertyType(t)) return t;
  return null;
}

/// The type a key is assigned: fixed, else the registry's, else the schema's where it decides.
export function assignedTypeOf(key: string, field: SchemaField | null | undefined, registry: TypeRegistry | null | undefined): PropertyType | null {
  const fixed = fixedTypeOf(key);
  if (fixed) return fixed;
  const registered = registryTypeOf(registry, key);
  if (registered) return registered;
  const schema = schemaTypeOf(field);
  if (schema && field && (schemaTypeDecides(field) || !isDateLikeKey(key))) return schema;
  return null;
}

/// The type a key is guessed to have: fixed or date-like, else the schema's.
export function heuristicTypeOf(key: string, field: SchemaField | null | undefined): PropertyType | null {
  return fixedTypeOf(key) ?? (isDateLikeKey(key) ? 'date' : null) ?? schemaTypeOf(field);
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const isScalarItem = (v: unknown) => v === null || typeof v === 'string' || typeof v === 'number' || typeof v === 'boolean';

/// The type a value has by its shape alone.
export function naturalTypeOf(value: unknown): PropertyType {
  if (Array.isArray(value)) return 'multitext';
  if (typeof value === 'boolean') return 'checkbox';
  if (typeof value === 'number') return 'number';
  return 'text';
}

/// An object, or a list holding one: these get the object editors whatever the type says.
export function isStructured(value: unknown): boolean {
  return isObject(value) || (Array.isArray(value) && value.some(isObject));
}

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;
const ISO_DATE_TIME = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?$/;
const DATE_WITH_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?$/;
const YEAR = /^\d{4}$/;
const NUMERIC_DATE = /^\d{1,2}[ /.-]\d{1,2}[ /.-]\d{2,4}$/;
const DAY_MONTH_YEAR = /^\d{1,2}\s+\p{L}{3,9}\s+\d{2,4}$/u;
const MONTH_DAY_YEAR = /^\p{L}{3,9}\s+\d{1,2},?\s+\d{2,4}$/u;

/// Whether a text reads as a date: ISO dates (with an optional time), a bare year, what the
/// platform's date parser accepts, and the common written forms "3/4/24", "4 March 2024",
/// "March 4, 2024".
export function looksLikeDate(text: string): boolean {
  const t = text.trim();
  if (t === '') return false;
  return (
    ISO_DATE.test(t) ||
    ISO_DATE_TIME.test(t) ||
    YEAR.test(t) ||
    Number.isFinite(Date.parse(t)) ||
    NUMERIC_DATE.test(t) ||
    DAY_MONTH_YEAR.test(t) ||
    MONTH_DAY_YEAR.test(t)
  );
}

const withT = (text: string) => text.replace(' ', 'T');

/// Whether a value can be shown with a type without losing anything.
export function fits(value: unknown, type: PropertyType): boolean {
  if (value === undefined || value === null) return true;
  switch (type) {
    case 'text':
      return typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean';
    case 'multitext':
    case 'tags':
    case 'aliases':
      return Array.isArray(value) && value.every(isScalarItem);
    case 'number':
      return typeof value === 'number';
    case 'checkbox':
      return typeof value === 'boolean';
    case 'date':
      return typeof value === 'string' && looksLikeDate(value);
    case 'datetime':
      return typeof value === 'string' && (DATE_WITH_TIME.test(withT(value.trim())) || looksLikeDate(value));
  }
}

/// The value as one line of text: list items joined by ", ", an object as nothing.
function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) return value.filter((v) => v !== null && !isObject(v) && !Array.isArray(v)).map(String).join(', ');
  return '';
}

const LEADING_NUMBER = /^[-+]?(?:\d+(?:\.\d*)?|\.\d+)/;
const LEADING_DATE = /^\d{4}-\d{2}-\d{2}/;

/// The value adapted to a new type, or null where nothing of it fits (see `fits`).
export function convertValue(value: unknown, type: PropertyType): unknown {
  if (value === undefined || value === null) return null;
  switch (type) {
    case 'text':
      return isObject(value) ? null : textOf(value);
    case 'multitext':
    case 'tags':
    case 'aliases':
      if (Array.isArray(value)) return value.filter((v) => v !== null && !isObject(v) && !Array.isArray(v)).map(String);
      return isObject(value) ? null : [textOf(value)];
    case 'number': {
      if (typeof value === 'number') return value;
      const m = LEADING_NUMBER.exec(textOf(value).trim());
      return m ? Number(m[0]) : null;
    }
    case 'checkbox': {
      if (typeof value === 'boolean') return value;
      const t = textOf(value).trim().toLowerCase();
      return t === 'true' ? true : t === 'false' ? false : null;
    }
    case 'date': {
      const m = LEADING_DATE.exec(textOf(value).trim());
      return m ? m[0] : null;
    }
    case 'datetime': {
      const t = withT(textOf(value).trim());
      return DATE_WITH_TIME.test(t) ? t : null;
    }
  }
}

/// True for absent or null values, blank text and empty lists.
export function isEmptyFrontmatterValue(value: unknown): boolean {
  return (
    value === undefined ||
    value === null ||
    (typeof value === 'string' && value.trim() === '') ||
    (Array.isArray(value) && value.length === 0)
  );
}

export type ShownType = {
  type: PropertyType;
  /// The assigned type, when there is one.
  assigned: PropertyType | null;
  /// The value does not fit the shown type; it is shown read-only.
  mismatch: boolean;
  /// A natural type that had to replace a type the value did not fit, for the caller to remember.
  remember: PropertyType | null;
};

/// The type a row is shown with. `remembered` is a natural type kept from an earlier row of the
/// same key; it stands in for the guessed type.
export function shownTypeOf(
  value: unknown,
  key: string,
  field: SchemaField | null | undefined,
  registry: TypeRegistry | null | undefined,
  remembered: PropertyType | null = null,
): ShownType {
  const assigned = assignedTypeOf(key, field, registry);
  const natural = naturalTypeOf(value);
  const present = value !== undefined && value !== null;
  let type: PropertyType;
  let remember: PropertyType | null = null;
  if (assigned) {
    if (present && !fits(value, assigned) && fits(value, natural)) [type, remember] = [natural, natural];
    else type = assigned;
  } else {
    const guessed = remembered ?? heuristicTypeOf(key, field);
    if (typeof value === 'boolean' || typeof value === 'number' || Array.isArray(value)) {
      type = natural;
      if (guessed && !fits(value, guessed)) remember = natural;
    } else if (guessed) {
      if (present && !fits(value, guessed) && fits(value, natural)) [type, remember] = [natural, natural];
      else type = guessed;
    } else type = natural;
  }
  const mismatch = assigned !== null && !isStructured(value) && !fits(value, type);
  return { type, assigned, mismatch, remember };
}

/// The type the properties panel shows a key and value with.
export function propertyKindOf(
  value: unknown,
  key: string,
  field?: SchemaField | null,
  registry?: TypeRegistry | null,
): PropertyType {
  return shownTypeOf(value, key, field, registry).type;
}

/// The title of a mismatching row's warning.
export function mismatchTitle(assigned: PropertyType): string {
  return `Type mismatch, expected ${typeLabel(assigned)}`;
}
