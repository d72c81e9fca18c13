// Why a front-matter value will make the site's build fail: each value is checked against its
// collection schema field and the answer is a sentence for the writer. The properties panel shows
// one value's sentence; the dashboard and the publish checks list a whole note's.

import { isScalar, parseDocument, type Scalar } from 'yaml';
import { YAML_TOO_LARGE, yamlErrorPhrase, yamlToJs, yamlWithinBudget } from '../core/text/yaml-read';
import type { CollectionSchemaModel, SchemaField } from './json-schema';
import { patternAccepts } from './patterns';

export type Problem = { field: string; message: string; uncertain?: true };

const isObject = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === 'object' && !Array.isArray(v) && !(v instanceof Date);

const q = (text: string) => `"${text}"`;

/// What Astro's YAML reader turns into a date: a day, or a day and a time with an optional zone.
export function isYamlDate(text: string): boolean {
  return (
    /^\d{4}-\d{2}-\d{2}$/.test(text) ||
    /^\d{4}-\d{1,2}-\d{1,2}(?:[Tt]|[ \t]+)\d{1,2}:\d{2}:\d{2}(?:\.\d*)?(?:[ \t]*(?:Z|[-+]\d{1,2}(?::?\d{2})?))?$/.test(text)
  );
}

const DATE_TEXT = /^\d{4}-\d{2}-\d{2}$/;
const DATETIME_TEXT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?$/;

// Digits-digits-digits begin a date, unless they are a year, month and day that no calendar has
// ("2022-13-45"): Astro's date reading fails on those.
function beginsWithDate(text: string): boolean {
  if (!/^\d+-\d+-\d+/.test(text)) return false;
  const iso = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (!iso) return true;
  const [y, m, d] = [+iso[1], +iso[2], +iso[3]];
  return m >= 1 && m <= 12 && d >= 1 && d <= new Date(Date.UTC(y, m, 0)).getUTCDate();
}

/// Whether a text is what a field that wants its date as text accepts.
export function dateTextFits(field: Pick<SchemaField, 'kind' | 'pattern'>, text: string): boolean {
  if (field.pattern !== undefined) return patternAccepts(field.pattern, text);
  return (field.kind === 'datetime' ? DATETIME_TEXT : DATE_TEXT).test(text);
}

const valueText = (v: unknown): string => (v instanceof Date ? v.toISOString() : typeof v === 'string' ? v : JSON.stringify(v) ?? String(v));
const numberOr = (v: unknown) => (typeof v === 'number' ? 'a number' : valueText(v));

function acceptsNull(field: SchemaField): boolean {
  if (field.loose || field.nullable) return true;
  if (field.union) return false;
  switch (field.kind) {
    case 'date':
    case 'datetime':
      return !field.strictDate && !field.dateText;
    case 'number':
    case 'integer':
    case 'unknown':
      return true;
    default:
      return false;
  }
}

function emptyValue(field: SchemaField): string | null {
  if (acceptsNull(field)) return null;
  return `${field.name} is empty, which Astro reads as null, and the schema does not take null. Remove the line, or fill it in.`;
}

function dateAsText(field: SchemaField, value: unknown): string | null {
  const N = field.name;
  const form =
    field.kind === 'datetime'
      ? `a date with a time and an offset, like ${q('2026-10-03T09:30:00Z')}, in quotes`
      : `a date like ${q('2026-10-03')}, in quotes`;
  if (value instanceof Date) return `${N} is a date to Astro's YAML reader, and the schema wants text: ${form}.`;
  if (typeof value !== 'string') return `${N} is ${numberOr(value)} here, and the schema wants ${form}.`;
  if (dateTextFits(field, value)) return null;
  return `${N} is ${q(value)}, and the schema wants ${form}.`;
}

const BOOLEAN_WORDS = new Set(['yes', 'no', 'on', 'off', 'y', 'n', 'true', 'false']);
const EXAMPLE_URL = 'https://example.com/page';

function isAbsoluteUrl(text: string): boolean {
  try {
    new URL(text);
    return true;
  } catch {
    return false;
  }
}

function kindProblem(field: SchemaField, value: unknown): string | null {
  const N = field.name;
  switch (field.kind) {
    case 'string': {
      if (typeof value === 'number' || typeof value === 'boolean')
        return `${N} is ${numberOr(value)} here, and the schema wants text. Put it in quotes.`;
      if (typeof value !== 'string') return null;
      if (field.format === 'uri' || field.format === 'url') {
        if (value === '') return `${N} is empty, and the schema wants a URL. Fill it in, or remove the field.`;
        if (!isAbsoluteUrl(value)) return `${N} is ${q(value)}, and the schema wants a full URL, like ${EXAMPLE_URL}.`;
      }
      if (field.format === 'email' && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(value.trim()))
        return `${N} is ${q(value)}, and the schema wants an email address.`;
      if (field.pattern !== undefined && !patternAccepts(field.pattern, value))
        return `${N} is ${q(value)}, which does not match the pattern the schema asks for: ${field.pattern}`;
      return null;
    }
    case 'enum': {
      if (typeof value !== 'string' && typeof value !== 'number') return null;
      const allowed = field.enumValues ?? [];
      if (allowed.includes(String(value))) return null;
      return `${N} is ${q(String(value))}, which is not one of the values the schema allows: ${allowed.join(', ')}.`;
    }
    case 'number':
    case 'integer':
      if (typeof value === 'string' && value.trim() !== '' && !Number.isFinite(Number(value)))
        return `${N} is ${q(value)}, and the schema wants a number.`;
      if (field.kind === 'integer' && typeof value === 'number' && !Number.isInteger(value))
        return `${N} is ${value}, and the schema wants a whole number.`;
      return null;
    case 'boolean':
      if (typeof value === 'string' && BOOLEAN_WORDS.has(value.toLowerCase()))
        return `${N} holds the text ${q(value)}. Write true or false, without quotes.`;
      return null;
    case 'date':
    case 'datetime':
      if (field.dateText) return dateAsText(field, value);
      if (typeof value === 'string' && value !== '' && !beginsWithDate(value) && !Number.isFinite(Date.parse(value)))
        return `${N} is ${q(value)}, which is not a date Astro can read.`;
      if (field.strictDate && typeof value === 'number') return `${N} is a number here, and the schema wants a date, like 2026-10-03.`;
      if (field.strictDate && typeof value === 'string' && !isYamlDate(value))
        return `${N} is ${q(value)}, which Astro reads as text, and the schema wants a date. Write it as 2026-10-03, without quotes.`;
      return null;
    case 'array':
      if (Array.isArray(value)) return null;
      return `${N} should be a list. Write it as [${typeof value === 'string' ? value : '...'}], or put each item on a line of its own starting with a dash.`;
    case 'object': {
      const keys = field.requiredKeys ?? [];
      const K = keys.length > 0 ? ` (${keys.join(', ')})` : '';
      if (value === '') return `${N} is empty text, and the schema wants fields under it${K}. Fill them in, or remove ${N}.`;
      if (!isObject(value)) {
        const what = Array.isArray(value) ? 'a list' : typeof value === 'string' ? q(value) : numberOr(value);
        return `${N} is ${what} here, and the schema wants fields under it${K}.`;
      }
      const missing = keys.filter((k) => !Object.hasOwn(value, k));
      if (missing.length === 0) return null;
      return `${N} has no ${missing.join(' or ')}, and the schema requires ${missing.length === 1 ? 'it' : 'them'}.`;
    }
    case 'image':
      if (field.required && value === '')
        return `${N} is empty, and the schema requires an image here. Add one, or the page fails when it is built.`;
      return null;
    default:
      return null;
  }
}

const items = (n: number) => `${n} ${n === 1 ? 'item' : 'items'}`;

/// The size sentence of a value (text length, number range, list length), or null.
export function sizeProblem(field: SchemaField, value: unknown): string | null {
  if (field.loose) return null;
  const v = field.trims && typeof value === 'string' ? value.trim() : value;
  let sentence: string | null = null;
  if (typeof v === 'string' && v !== '') {
    const n = v.length;
    if (field.maxLength !== undefined && n > field.maxLength)
      sentence = `${n} characters, more than the ${field.maxLength} the schema allows, so the build will fail.`;
    else if (field.minLength !== undefined && n < field.minLength)
      sentence = `${n} characters, fewer than the ${field.minLength} the schema asks for, so the build will fail.`;
  } else if (typeof v === 'number') {
    if (field.maximum !== undefined && v > field.maximum)
      sentence = `More than the ${field.maximum} the schema allows, so the build will fail.`;
    else if (field.minimum !== undefined && v < field.minimum)
      sentence = `Less than the ${field.minimum} the schema allows, so the build will fail.`;
  } else if (Array.isArray(v)) {
    const n = v.length;
    if (field.maxItems !== undefined && n > field.maxItems)
      sentence = `${items(n)}, more than the ${field.maxItems} the schema allows, so the build will fail.`;
    else if (field.minItems !== undefined && n < field.minItems)
      sentence = `${items(n)}, fewer than the ${field.minItems} the schema asks for, so the build will fail.`;
  }
  return sentence === null ? null : `${field.name}: ${sentence[0].toLowerCase()}${sentence.slice(1)}`;
}

function valueProblem(field: SchemaField, value: unknown): string | null {
  if (field.loose) return null;
  const v = field.trims && typeof value === 'string' ? value.trim() : value;
  const kind = field.union ? null : kindProblem(field, v);
  return kind ?? sizeProblem(field, v);
}

/// The problem of one value in its field (the properties panel's row check), or null.
export function checkFieldValue(field: SchemaField, value: unknown): string | null {
  if (value === undefined) return null;
  if (value === null) return field.required ? null : emptyValue(field);
  return valueProblem(field, value);
}

const usable = (schema: CollectionSchemaModel | null | undefined): schema is CollectionSchemaModel =>
  !!schema && schema.synced && !schema.stale;

/// The problems of a note's parsed front matter, in the schema's field order. A schema that is
/// not synced or is stale checks only that the fields it newly requires are there.
/// `autoFilled` names fields the caller fills in itself.
export function checkFrontmatter(
  frontmatter: Record<string, unknown>,
  schema: CollectionSchemaModel | null | undefined,
  autoFilled: readonly string[] = [],
): Problem[] {
  if (!schema) return [];
  const whole = usable(schema);
  const auto = new Set(autoFilled.map((n) => n.toLowerCase()));
  const out: Problem[] = [];
  for (const name of schema.order) {
    const field = schema.fields[name.toLowerCase()];
    if (!field) continue;
    const N = field.name;
    const value = Object.hasOwn(frontmatter, N) ? frontmatter[N] : undefined;
    if (!whole && !(field.newlyRequired && value === undefined)) continue;
    let message: string | null = null;
    if (value === undefined) {
      if (!field.required || field.loose || auto.has(N.toLowerCase())) continue;
      const other = Object.keys(frontmatter).find((k) => k.toLowerCase() === N.toLowerCase());
      message =
        other !== undefined
          ? `${N} is required. This page has ${other}, and the case has to match.`
          : `${N} is required, and this page does not have it.`;
    } else if (value === null) {
      if (field.required) message = field.nullable ? null : `${N} is required, and it is empty here.`;
      else message = emptyValue(field);
    } else message = valueProblem(field, value);
    if (message !== null) out.push({ field: N, message });
  }
  return out;
}

/// The problems where quotes change how Astro reads a date: a real date in quotes, or a date
/// without quotes where the schema wants text.
export function checkDateQuoting(rawYaml: string, schema: CollectionSchemaModel | null | undefined): Problem[] {
  if (!usable(schema)) return [];
  // Parsing is the costly part, and most notes hold no date-like text at all.
  if (!/\d{4}-\d{1,2}-\d{1,2}/.test(rawYaml)) return [];
  let doc;
  try {
    doc = parseDocument(rawYaml);
  } catch {
    return [];
  }
  if (doc.errors.length > 0) return [];
  const out: Problem[] = [];
  for (const name of schema.order) {
    const field = schema.fields[name.toLowerCase()];
    if (!field || field.union || field.loose) continue;
    const wantsText = field.dateText || field.kind === 'string';
    if (!field.strictDate && !wantsText) continue;
    const node = doc.get(field.name, true);
    if (!isScalar(node) || typeof (node as Scalar).value !== 'string') continue;
    const text = (node as Scalar<string>).value;
    if (!isYamlDate(text)) continue;
    const quoted = node.type === 'QUOTE_DOUBLE' || node.type === 'QUOTE_SINGLE';
    if (field.strictDate && quoted)
      out.push({
        field: field.name,
        message: `${field.name} is ${q(text)} in quotes, which Astro reads as text, and the schema wants a date. Remove the quotes.`,
      });
    else if (wantsText && !quoted && !field.strictDate)
      out.push({
        field: field.name,
        message: `${field.name} is ${text} without quotes, which Astro reads as a date, and the schema wants text. Put it in quotes.`,
      });
  }
  return out;
}

/// The text between a first line "---" (after an optional byte-order mark and blank lines) and
/// the next line "---" or "...", or null.
export function frontmatterTextOf(note: string): string | null {
  const lines = note.replace(/^\uFEFF/, '').split(/\r?\n/);
  let i = 0;
  while (i < lines.length && lines[i].trim() === '') i++;
  if (lines[i]?.replace(/[ \t]+$/, '') !== '---') return null;
  for (let j = i + 1; j < lines.length; j++) {
    const t = lines[j].replace(/[ \t]+$/, '');
    if (t === '---' || t === '...') return lines.slice(i + 1, j).join('\n');
  }
  return null;
}

/// Every problem of a note's front-matter text: the YAML error when it does not parse, else the
/// schema checks and the quoting check.
export function checkFrontmatterText(
  rawYaml: string,
  schema: CollectionSchemaModel | null | undefined,
  autoFilled: readonly string[] = [],
): Problem[] {
  let doc;
  try {
    doc = parseDocument(rawYaml);
  } catch (e) {
    return [invalidYaml(e instanceof Error ? e.message : String(e))];
  }
  if (doc.errors.length > 0) return [invalidYaml(yamlErrorPhrase(doc.errors[0], rawYaml))];
  if (!yamlWithinBudget(doc, rawYaml)) return [{ field: '', message: `The frontmatter cannot be checked. ${YAML_TOO_LARGE}` }];
  const data = yamlToJs(doc, rawYaml);
  const frontmatter = isObject(data) ? data : {};
  return [...checkFrontmatter(frontmatter, schema, autoFilled), ...checkDateQuoting(rawYaml, schema)];
}

function invalidYaml(message: string): Problem {
  return { field: '', message: `The frontmatter is not valid YAML, so the build will fail: ${message.split('\n')[0].trim()}` };
}
