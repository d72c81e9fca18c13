// The written form of a date picked in a properties field: the picker answers "YYYY-MM-DD" or
// "YYYY-MM-DDThh:mm", and what lands in the YAML must keep the old value's form and satisfy the
// collection schema (a real date unquoted, date text in quotes, a text field's pattern).

import type { SchemaField } from './json-schema';
import { formatDate } from '../core/dates';
import { mergePickedDate } from '../core/text/frontmatter-patch';
import { dateTextFits, isYamlDate } from './schema-check';
import { patternAccepts } from './patterns';

export type PickedDate = {
  /// The row's new value.
  value: string;
  /// The YAML text to write after the colon, when the form is not the plain value's.
  written?: string;
};

const pad2 = (n: number) => String(n).padStart(2, '0');
const pad3 = (n: number) => String(n).padStart(3, '0');

/// The picked local moment ("YYYY-MM-DD" is local midnight).
function pickedMoment(picked: string): Date {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?/.exec(picked);
  if (!m) return new Date(NaN);
  return new Date(+m[1], +m[2] - 1, +m[3], m[4] ? +m[4] : 0, m[5] ? +m[5] : 0);
}

const localDate = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
const localMinutes = (d: Date) => `${localDate(d)}T${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
const localSeconds = (d: Date) => `${localMinutes(d)}:${pad2(d.getSeconds())}`;

function offset(d: Date): string {
  const total = -d.getTimezoneOffset();
  const sign = total < 0 ? '-' : '+';
  const abs = Math.abs(total);
  return `${sign}${pad2(Math.floor(abs / 60))}:${pad2(abs % 60)}`;
}

const utcMinutes = (d: Date) =>
  `${d.getUTCFullYear()}-${pad2(d.getUTCMonth() + 1)}-${pad2(d.getUTCDate())}T${pad2(d.getUTCHours())}:${pad2(d.getUTCMinutes())}`;
const utcSeconds = (d: Date) => `${utcMinutes(d)}:${pad2(d.getUTCSeconds())}`;

/// The candidates, in order, for a field that wants its date as text.
function dateTextCandidates(field: SchemaField, text: string, d: Date): string[] {
  if (field.kind !== 'datetime') return [text, localDate(d)];
  return [
    text,
    `${localSeconds(d)}${offset(d)}`,
    `${utcSeconds(d)}Z`,
    `${utcSeconds(d)}.${pad3(d.getUTCMilliseconds())}Z`,
    localSeconds(d),
    `${localMinutes(d)}${offset(d)}`,
    `${utcMinutes(d)}Z`,
  ];
}

const UTC_SECONDS_Z = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/;
const ISO_DATE_OPT_TIME = /^\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?Z?)?$/;
const DATE_AND_MINUTES = /^(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2})(Z|[+-]\d{2}(?::?\d{2})?)?$/;

const quoted = (text: string) => JSON.stringify(text);

/// The written form of a date text for a schema field (not a union or loose) of kind date,
/// datetime or string; `d` is the moment the text stands for.
export function writtenDateForm(field: SchemaField, text: string, d: Date): PickedDate {
  if (field.dateText) {
    const candidates = dateTextCandidates(field, text, d);
    const accepts = (c: string) =>
      field.pattern !== undefined ? patternAccepts(field.pattern, c) : field.kind === 'datetime' ? UTC_SECONDS_Z.test(c) : dateTextFits(field, c);
    const chosen = candidates.find(accepts) ?? candidates[1];
    return { value: chosen, written: quoted(chosen) };
  }
  if (field.kind === 'string') {
    const value = field.pattern !== undefined && !patternAccepts(field.pattern, text) && patternAccepts(field.pattern, localDate(d)) ? localDate(d) : text;
    return { value, written: quoted(value) };
  }
  // A field that wants a real date: written unquoted in a form the YAML reader takes as one.
  if (isYamlDate(text)) return { value: text, written: text };
  const m = DATE_AND_MINUTES.exec(text);
  const value = m ? `${m[1]}:00${m[2] ?? ''}` : localDate(d);
  return { value, written: value };
}

/// What to store for a date picked into a row holding `old`. An empty row first takes the date
/// in the user's `dateFormat`; a schema field (not a union or loose) decides the written form.
export function pickedDateForm(picked: string, old: unknown, field: SchemaField | null | undefined, dateFormat: string): PickedDate {
  const d = pickedMoment(picked);
  const wasEmpty = old === undefined || old === null || (typeof old === 'string' && old.trim() === '');
  const text = wasEmpty ? formatDate(d, dateFormat) : mergePickedDate(String(old), picked);
  if (field && !field.union && !field.loose && (field.kind === 'date' || field.kind === 'datetime' || field.kind === 'string'))
    return writtenDateForm(field, text, d);
  if (!wasEmpty) return { value: text };
  return ISO_DATE_OPT_TIME.test(text) ? { value: text, written: text } : { value: text, written: quoted(text) };
}
