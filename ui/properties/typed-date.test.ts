import { afterAll, describe, expect, it } from 'vitest';
import type { SchemaField } from '../project/json-schema';
import { checkFieldValue } from '../project/schema-check';
import { typedDate } from './typed-date';

const zoneBefore = process.env.TZ;
process.env.TZ = 'Europe/Berlin';
// The worker's process outlives this file: the next file starts in the zone it had.
afterAll(() => {
  if (zoneBefore === undefined) delete process.env.TZ;
  else process.env.TZ = zoneBefore;
});

const f = (kind: SchemaField['kind'], extra: Partial<SchemaField> = {}): SchemaField => ({ name: 'pubDate', kind, required: false, ...extra });
const unreadable = (t: string) => ({ refused: `pubDate is "${t}", which is not a date Astro can read.` });

describe('a date typed into a date row', () => {
  it.each([
    ['a five-digit year', null, '20222-03-04', unreadable('20222-03-04')],
    ['month 13', null, '2022-13-01', unreadable('2022-13-01')],
    ['day 45', f('date'), '2022-03-45', unreadable('2022-03-45')],
    ['text', f('date'), 'sometime last spring', unreadable('sometime last spring')],
    ['empty', f('date'), '  ', { clear: true }],
    ['a date', null, '2022-03-04', { value: '2022-03-04', written: '2022-03-04' }],
    ['a date with time', null, '2022-03-04 10:20', { value: '2022-03-04 10:20', written: '"2022-03-04 10:20"' }],
    ['a date with time, real date field', f('date', { strictDate: true }), '2022-03-04 10:20', { value: '2022-03-04 10:20:00', written: '2022-03-04 10:20:00' }],
    ['a date with offset', f('datetime', { strictDate: true }), '2022-03-04T10:20+02:00', {
      value: '2022-03-04T10:20:00+02:00',
      written: '2022-03-04T10:20:00+02:00',
    }],
    ['a written date', f('date'), 'March 4, 2022', { value: 'March 4, 2022', written: '"March 4, 2022"' }],
    ['a written date where the schema wants a real one', f('date', { strictDate: true }), 'March 4, 2022', {
      refused: 'pubDate is "March 4, 2022", which Astro reads as text, and the schema wants a date. Write it as 2026-10-03, without quotes.',
    }],
  ] as const)('%s', (_, field, typed, want) => {
    expect(typedDate('pubDate', field, typed)).toEqual(want);
  });
});

describe('the schema check of a date text', () => {
  it.each([
    ['2022-13-45', 'pubDate is "2022-13-45", which is not a date Astro can read.'],
    ['2022-02-29 draft', 'pubDate is "2022-02-29 draft", which is not a date Astro can read.'],
    ['2024-02-29 draft', null],
    ['2022-03-04', null],
  ])('%s', (value, want) => {
    expect(checkFieldValue(f('date'), value)).toBe(want);
  });
});
