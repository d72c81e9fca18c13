// A date typed (or picked) into a date row: what to write, or why nothing is written. A text that
// is no date never reaches the file as a made-up one; the row keeps it and says why.

import type { SchemaField } from '../project/json-schema';
import { fitDateText } from '../project/new-entry';
import { checkFieldValue } from '../project/schema-check';
import { looksLikeDate } from '../project/property-types';

export type TypedDate = { clear: true } | { value: string; written: string } | { refused: string };

const PLAIN_DATE = { kind: 'date' } as SchemaField;
// Digits and hyphens start the ISO forms: such a text is a date only in one of them.
const ISO_START = /^\d+-\d+/;

/// The outcome of committing `typed` into the date row `key`, checked against its schema field.
export function typedDate(key: string, field: SchemaField | null | undefined, typed: string): TypedDate {
  const text = typed.trim();
  if (text === '') return { clear: true };
  const fitting = field && !field.union && !field.loose && (field.kind === 'date' || field.kind === 'datetime' || field.kind === 'string') ? field : null;
  const fitted = fitDateText(fitting ?? PLAIN_DATE, text);
  const name = field?.name ?? key;
  const unreadable = `${name} is ${JSON.stringify(text)}, which is not a date Astro can read.`;
  if (fitted) return fitted;
  if (ISO_START.test(text) || !looksLikeDate(text) || !Number.isFinite(Date.parse(text))) return { refused: unreadable };
  // A written form ("March 4, 2024") stays as typed where the schema takes it.
  const problem = field ? checkFieldValue(field, text) : null;
  return problem ? { refused: problem } : { value: text, written: JSON.stringify(text) };
}

/// Whether a text in one of the ISO forms names a real moment ("2022-13-45" does not).
export const isRealIsoDate = (text: string) => fitDateText(PLAIN_DATE, text) !== null;
