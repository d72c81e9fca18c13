import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SchemaField } from './json-schema';
import { modifiedStamp } from './modified-stamp';

const date = (more: Partial<SchemaField> = {}): SchemaField => ({ name: 'updated', kind: 'date', required: false, ...more });

describe('modifiedStamp', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 2, 5, 15, 0, 0));
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['today with a time', '2024-03-05 09:12', null, 'YYYY-MM-DD', null],
    ["yesterday's", '2024-03-04', null, 'YYYY-MM-DD', { value: '2024-03-05', written: '2024-03-05' }],
    ['missing', undefined, null, 'YYYY-MM-DD', { value: '2024-03-05', written: '2024-03-05' }],
    ['today in the format', 'March 5, 2024', null, 'MMMM D, YYYY', null],
    ['today but invalid for a strict date', 'March 5, 2024', date({ strictDate: true }), 'MMMM D, YYYY', { value: '2024-03-05', written: '2024-03-05' }],
    ['a date value of yesterday', new Date(Date.UTC(2024, 2, 4)), date(), 'YYYY-MM-DD', { value: '2024-03-05', written: '2024-03-05' }],
    ['text field', '2024-01-01', date({ kind: 'string' }), 'YYYY-MM-DD', { value: '2024-03-05', written: '"2024-03-05"' }],
  ])('%s', (_name, current, field, format, want) => {
    expect(modifiedStamp(current, field, format, new Date())).toEqual(want);
  });
});
