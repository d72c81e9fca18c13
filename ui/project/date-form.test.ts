import { afterAll, describe, expect, it } from 'vitest';
import type { SchemaField } from './json-schema';
import { pickedDateForm } from './date-form';

// Node reads the zone at each use: the forms with offsets are written for this one.
const zoneBefore = process.env.TZ;
process.env.TZ = 'Europe/Berlin';
// The worker's process outlives this file: the next file starts in the zone it had.
afterAll(() => {
  if (zoneBefore === undefined) delete process.env.TZ;
  else process.env.TZ = zoneBefore;
});

const f = (kind: SchemaField['kind'], extra: Partial<SchemaField> = {}): SchemaField => ({ name: 'd', kind, required: false, ...extra });

describe('the written form of a picked date', () => {
  it.each([
    ['keeps a zone and turns old seconds into :00', '2024-03-04T05:06', '2024-01-02T10:20:30Z', null, { value: '2024-03-04T05:06:00Z' }],
    ['keeps the space of the old value', '2024-03-04T05:06', '2024-01-02 10:20', null, { value: '2024-03-04 05:06' }],
    ['keeps an old time of day for a picked day', '2024-03-04', '2024-01-02T10:20', null, { value: '2024-03-04T10:20' }],
    ['writes an empty row in the date format, ISO unquoted', '2024-03-04', null, null, { value: '2024-03-04', written: '2024-03-04' }],
    ['a real date field stays unquoted', '2024-03-04', '2024-01-02', f('date', { strictDate: true }), { value: '2024-03-04', written: '2024-03-04' }],
    ['a real date field gets seconds before its zone', '2024-03-04T05:06', '2024-01-02T10:20Z', f('datetime'), {
      value: '2024-03-04T05:06:00Z',
      written: '2024-03-04T05:06:00Z',
    }],
    ['date text goes in quotes', '2024-03-04', '2024-01-02', f('date', { dateText: true }), { value: '2024-03-04', written: '"2024-03-04"' }],
    ['datetime text without a pattern takes UTC seconds and Z', '2024-03-04T05:06', '2024-01-02T10:20', f('datetime', { dateText: true }), {
      value: '2024-03-04T04:06:00Z',
      written: '"2024-03-04T04:06:00Z"',
    }],
    ['datetime text takes the first candidate its pattern accepts', '2024-03-04T05:06', '2024-01-02T10:20', f('datetime', {
      dateText: true,
      pattern: '[+-]\\d\\d:\\d\\d$',
    }), { value: '2024-03-04T05:06:00+01:00', written: '"2024-03-04T05:06:00+01:00"' }],
    ['a text field whose pattern wants a day gets the local day', '2024-03-04T05:06', '2024-01-02T10:20', f('string', {
      pattern: '^\\d{4}-\\d{2}-\\d{2}$',
    }), { value: '2024-03-04', written: '"2024-03-04"' }],
    ['a text field takes the value in quotes', '2024-03-04', '2024-01-02', f('string'), { value: '2024-03-04', written: '"2024-03-04"' }],
  ] as [string, string, unknown, SchemaField | null, unknown][])('%s', (_n, picked, old, field, want) =>
    expect(pickedDateForm(picked, old, field, 'YYYY-MM-DD')).toEqual(want),
  );

  it('quotes a date format that is not ISO, for an empty row without a field', () => {
    expect(pickedDateForm('2024-03-04', '', null, 'MMM D, YYYY')).toEqual({ value: 'Mar 4, 2024', written: '"Mar 4, 2024"' });
  });
});
