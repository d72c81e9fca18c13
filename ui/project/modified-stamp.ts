// The modified date a save writes into a note: today's value in the form the field's schema and
// the date format ask for, unless the note already holds a valid value from today.

import { formatDate } from '../core/dates';
import { checkFieldValue } from './schema-check';
import type { SchemaField } from './json-schema';
import { dateValueForField } from './new-entry';

const pad2 = (n: number) => String(n).padStart(2, '0');
const isoDay = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

/// What to write into the modified field, or null when its value is fresh and valid.
export function modifiedStamp(
  current: unknown,
  field: SchemaField | null,
  dateFormat: string,
  now: Date,
): { value: string; written: string } | null {
  const today = dateValueForField(field, formatDate(now, dateFormat), now);
  const text = current instanceof Date ? current.toISOString().slice(0, 10) : current === undefined || current === null ? '' : String(current).trim();
  const fresh = text !== '' && (text === today.value || text.startsWith(today.value) || text.startsWith(isoDay(now)));
  const valid = field === null || checkFieldValue(field, current) === null;
  return fresh && valid ? null : today;
}
