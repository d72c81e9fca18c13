import { describe, expect, it } from 'vitest';
import type { SchemaField } from './json-schema';
import {
  convertValue,
  fits,
  isEmptyFrontmatterValue,
  looksLikeDate,
  mismatchTitle,
  propertyKindOf,
  shownTypeOf,
  fixedTypeOf,
  type PropertyType,
} from './property-types';

const field = (kind: SchemaField['kind'], extra: Partial<SchemaField> = {}): SchemaField => ({
  name: 'f',
  kind,
  required: false,
  ...extra,
});

describe('the type a row is shown with', () => {
  const cases: [string, unknown, SchemaField | null, Record<string, unknown>, PropertyType, boolean][] = [
    // An assigned checkbox cannot show the text "yes"; Text can, so it is no mismatch.
    ['featured', 'yes', null, { featured: 'checkbox' }, 'text', false],
    ['pubDate', 12, null, {}, 'number', false],
    ['pubDate', '2024-03-04', null, {}, 'date', false],
    ['pubDate', 'soon', null, {}, 'text', false],
    ['Tags', ['a'], null, { tags: 'text' }, 'tags', false],
    ['cssclasses', ['wide'], null, {}, 'multitext', false],
    // A list of texts fits List, which replaces the assigned Number.
    ['count', ['a', 'b'], null, { count: 'number' }, 'multitext', false],
    // A list of lists fits nothing: it stays Number, read-only.
    ['count', [[1, 2], [3]], null, { COUNT: 'number' }, 'number', true],
    ['draft', 'true', field('boolean'), {}, 'text', false],
    ['draft', true, field('boolean'), {}, 'checkbox', false],
    ['draft', null, field('boolean'), {}, 'checkbox', false],
    // A schema string never overrides a date-like key.
    ['pubDate', '2024-03-04', field('string'), {}, 'date', false],
    ['subtitle', '', field('string'), {}, 'text', false],
    ['when', null, field('datetime'), {}, 'datetime', false],
    ['when', '', field('datetime'), {}, 'text', false],
    // The registry is asked before the schema.
    ['when', '3/4/24', field('datetime'), { When: 'date' }, 'date', false],
    ['authors', [{ name: 'a' }], field('array', { itemKind: 'object' }), {}, 'multitext', false],
    ['seo', { title: 'x' }, field('object'), { seo: 'text' }, 'text', false],
    ['anything', 'x', null, { anything: 'nonsense' }, 'text', false],
  ];
  it.each(cases)('%s = %j', (key, value, f, registry, type, mismatch) => {
    const shown = shownTypeOf(value, key, f, registry);
    expect([shown.type, shown.mismatch]).toEqual([type, mismatch]);
    expect(propertyKindOf(value, key, f, registry)).toBe(type);
  });

  it('says what a mismatching row expected', () => {
    const shown = shownTypeOf([[1]], 'count', null, { count: 'number' });
    expect(mismatchTitle(shown.assigned!)).toBe('Type mismatch, expected Number');
  });

  it('fixes the type of tags, aliases and cssclasses in any case', () => {
    expect(['tags', 'ALIASES', ' CssClasses ', 'title'].map(fixedTypeOf)).toEqual(['tags', 'aliases', 'multitext', null]);
  });

  it('remembers a natural type that replaced a guess, and uses it as the guess', () => {
    const first = shownTypeOf('soon', 'pubDate', null, {});
    expect(first.remember).toBe('text');
    expect(shownTypeOf(12, 'pubDate', null, {}).remember).toBe('number');
    expect(shownTypeOf(null, 'pubDate', null, {}, first.remember).type).toBe('text');
  });
});

describe('looks like a date', () => {
  it.each([
    ['2024-03-04', true],
    ['2024-03-04 10:20', true],
    ['2024-03-04T10:20:30.5', true],
    ['2024', true],
    ['3/4/24', true],
    ['03.04.2024', true],
    ['4 March 2024', true],
    ['March 4, 2024', true],
    ['next week', false],
    ['   ', false],
    ['draft', false],
  ])('%j → %s', (text, yes) => expect(looksLikeDate(text)).toBe(yes));
});

describe('fits', () => {
  it.each([
    [null, 'number', true],
    [undefined, 'checkbox', true],
    [12, 'text', true],
    [{ a: 1 }, 'text', false],
    [['a', 1, true, null], 'tags', true],
    [['a', ['b']], 'multitext', false],
    ['12', 'number', false],
    ['2024-03-04 10:20', 'datetime', true],
    ['next week', 'datetime', false],
    [20240304, 'date', false],
  ] as [unknown, PropertyType, boolean][])('%j as %s → %s', (value, type, yes) => expect(fits(value, type)).toBe(yes));
});

describe('conversions', () => {
  it.each([
    [['a', 'b', { c: 1 }, 2], 'text', 'a, b, 2'],
    [{ a: 1 }, 'text', null],
    [true, 'text', 'true'],
    ['x', 'multitext', ['x']],
    [[1, 'b', null], 'tags', ['1', 'b']],
    [{ a: 1 }, 'aliases', null],
    ['12abc', 'number', 12],
    ['-1.5 kg', 'number', -1.5],
    ['abc', 'number', null],
    ['false', 'checkbox', false],
    [' TRUE ', 'checkbox', true],
    ['maybe', 'checkbox', null],
    ['2024-03-04T10:20', 'date', '2024-03-04'],
    ['March 4', 'date', null],
    ['2024-03-04 10:20', 'datetime', '2024-03-04T10:20'],
    ['2024-03-04', 'datetime', null],
    [null, 'number', null],
  ] as [unknown, PropertyType, unknown][])('%j to %s → %j', (value, type, want) => expect(convertValue(value, type)).toEqual(want));
});

it('counts absent, null, blank text and empty lists as empty', () => {
  expect([undefined, null, '  ', [], 0, false, ['']].map(isEmptyFrontmatterValue)).toEqual([true, true, true, true, false, false, false]);
});
