import { describe, expect, it } from 'vitest';
import type { CollectionSchemaModel, SchemaField } from './json-schema';
import { checkFieldValue, checkFrontmatterText, frontmatterTextOf, sizeProblem } from './schema-check';
import { patternAccepts } from './patterns';
import { YAML_TOO_LARGE } from '../core/text/yaml-read';
import { laughs } from '../core/testing/yaml-bombs';

const f = (name: string, kind: SchemaField['kind'], extra: Partial<SchemaField> = {}): SchemaField => ({
  name,
  kind,
  required: false,
  ...extra,
});

const schemaOf = (fields: SchemaField[], flags: Partial<CollectionSchemaModel> = {}): CollectionSchemaModel => ({
  collection: 'blog',
  fields: Object.fromEntries(fields.map((x) => [x.name.toLowerCase(), x])),
  order: fields.map((x) => x.name),
  synced: true,
  ...flags,
});

describe('a whole note against its schema', () => {
  const cases: [string, SchemaField[], string, string[]][] = [
    ['a missing title while the note has Title', [f('title', 'string', { required: true })], 'Title: Hello\n', [
      'title is required. This page has Title, and the case has to match.',
    ]],
    ['a missing required field', [f('title', 'string', { required: true })], 'other: 1\n', ['title is required, and this page does not have it.']],
    ['a quoted date for a real date', [f('pubDate', 'date', { strictDate: true })], 'pubDate: "2026-10-03"\n', [
      'pubDate is "2026-10-03" in quotes, which Astro reads as text, and the schema wants a date. Remove the quotes.',
    ]],
    ['the same date unquoted', [f('pubDate', 'date', { strictDate: true })], 'pubDate: 2026-10-03\n', []],
    ['an unquoted date for text', [f('title', 'string')], 'title: 2026-10-03\n', [
      'title is 2026-10-03 without quotes, which Astro reads as a date, and the schema wants text. Put it in quotes.',
    ]],
    ['6 tags where 5 are allowed', [f('tags', 'array', { maxItems: 5 })], 'tags: [a, b, c, d, e, f]\n', [
      'tags: 6 items, more than the 5 the schema allows, so the build will fail.',
    ]],
    ['yes as text for a boolean', [f('draft', 'boolean')], 'draft: "yes"\n', ['draft holds the text "yes". Write true or false, without quotes.']],
    ['2.5 for an integer', [f('order', 'integer')], 'order: 2.5\n', ['order is 2.5, and the schema wants a whole number.']],
    ['a word for a URL', [f('link', 'string', { format: 'url' })], 'link: example\n', [
      'link is "example", and the schema wants a full URL, like https://example.com/page.',
    ]],
    ['an enum miss', [f('status', 'enum', { enumValues: ['draft', 'live'] })], 'status: gone\n', [
      'status is "gone", which is not one of the values the schema allows: draft, live.',
    ]],
    ['an object missing two keys', [f('seo', 'object', { requiredKeys: ['a', 'b', 'c'] })], 'seo:\n  c: 1\n', [
      'seo has no a or b, and the schema requires them.',
    ]],
    ['a text for an object', [f('seo', 'object', { requiredKeys: ['a'] })], 'seo: hi\n', ['seo is "hi" here, and the schema wants fields under it (a).']],
    ['null for a non-nullable string', [f('subtitle', 'string')], 'subtitle:\n', [
      'subtitle is empty, which Astro reads as null, and the schema does not take null. Remove the line, or fill it in.',
    ]],
    ['null for a required field', [f('title', 'string', { required: true })], 'title:\n', ['title is required, and it is empty here.']],
    ['null for a number', [f('order', 'number')], 'order:\n', []],
    ['an invalid regular expression', [f('code', 'string', { pattern: '([a-z' })], 'code: "!!!"\n', []],
    ['a pattern miss', [f('code', 'string', { pattern: '^[a-z]+$' })], 'code: ABC1\n', [
      'code is "ABC1", which does not match the pattern the schema asks for: ^[a-z]+$',
    ]],
    ['a number for text', [f('title', 'string')], 'title: 12\n', ['title is a number here, and the schema wants text. Put it in quotes.']],
    ['a list field holding text', [f('tags', 'array')], 'tags: a, b\n', [
      'tags should be a list. Write it as [a, b], or put each item on a line of its own starting with a dash.',
    ]],
    ['date text wanted, a bad form given', [f('when', 'datetime', { dateText: true })], 'when: "2026-10-03 09:30"\n', [
      'when is "2026-10-03 09:30", and the schema wants a date with a time and an offset, like "2026-10-03T09:30:00Z", in quotes.',
    ]],
    ['free text for a date', [f('pubDate', 'date')], 'pubDate: next week\n', ['pubDate is "next week", which is not a date Astro can read.']],
    ['a union skips the kind rules, not the size rules', [f('x', 'string', { union: true, maxLength: 2 })], 'x: 123\n', []],
    ['a loose field takes anything', [f('x', 'object', { loose: true, required: true })], 'y: 1\n', []],
    ['a trimmed text below its minimum', [f('t', 'string', { trims: true, minLength: 3 })], 't: " ab "\n', [
      't: 2 characters, fewer than the 3 the schema asks for, so the build will fail.',
    ]],
  ];
  it.each(cases)('%s', (_name, fields, yaml, want) =>
    expect(checkFrontmatterText(yaml, schemaOf(fields)).map((p) => p.message)).toEqual(want),
  );

  it('says nothing while the schema is not synced or is stale', () => {
    const fields = [f('title', 'string', { required: true })];
    expect(checkFrontmatterText('x: 1\n', schemaOf(fields, { synced: false }))).toEqual([]);
    expect(checkFrontmatterText('x: 1\n', schemaOf(fields, { stale: true }))).toEqual([]);
  });

  it('says only that a newly required field is missing while the schema is stale', () => {
    const fields = [f('title', 'string', { required: true }), f('author', 'string', { required: true, newlyRequired: true }), f('n', 'number')];
    const stale = schemaOf(fields, { synced: false, stale: true });
    expect(checkFrontmatterText('n: x\n', stale).map((p) => p.message)).toEqual(['author is required, and this page does not have it.']);
    expect(checkFrontmatterText('author: 3\n', stale)).toEqual([]);
  });

  it('answers invalid YAML with one problem holding the first parser message', () => {
    const problems = checkFrontmatterText('title: [unclosed\nother: 1\n', schemaOf([f('title', 'string')]));
    expect(problems).toHaveLength(1);
    expect(problems[0].message).toMatch(/^The frontmatter is not valid YAML, so the build will fail: \S/);
    expect(problems[0].message).not.toContain('\n');
    expect(checkFrontmatterText('title: a\nlinks:\n  - label: x\n    label: y\n', schemaOf([f('title', 'string')])).map((p) => p.message)).toEqual([
      'The frontmatter is not valid YAML, so the build will fail: label appears twice in one mapping',
    ]);
  });

  it('skips fields the caller fills in', () => {
    expect(checkFrontmatterText('x: 1\n', schemaOf([f('slug', 'string', { required: true })]), ['Slug'])).toEqual([]);
  });

  it('answers a sentence where a bomb in front matter used to throw', () => {
    expect(checkFrontmatterText(laughs(), null)).toEqual([{ field: '', message: `The frontmatter cannot be checked. ${YAML_TOO_LARGE}` }]);
  });
});

describe('one value in its field', () => {
  it.each([
    [f('title', 'string', { required: true }), undefined, null],
    [f('title', 'string', { required: true }), null, null],
    [f('n', 'number', { maximum: 3 }), 4, 'n: more than the 3 the schema allows, so the build will fail.'],
    [f('n', 'number', { minimum: 3 }), 1, 'n: less than the 3 the schema allows, so the build will fail.'],
    [f('t', 'string', { maxLength: 3 }), 'abcd', 't: 4 characters, more than the 3 the schema allows, so the build will fail.'],
    [f('l', 'array', { minItems: 2 }), ['a'], 'l: 1 item, fewer than the 2 the schema asks for, so the build will fail.'],
    [f('cover', 'image', { required: true }), '', 'cover is empty, and the schema requires an image here. Add one, or the page fails when it is built.'],
    [f('mail', 'string', { format: 'email' }), 'a@b', 'mail is "a@b", and the schema wants an email address.'],
    [f('mail', 'string', { format: 'email' }), ' a@b.co ', null],
    [f('n', 'number'), 'ten', 'n is "ten", and the schema wants a number.'],
  ] as [SchemaField, unknown, string | null][])('%j holding %j', (field, value, want) => expect(checkFieldValue(field, value)).toBe(want));

  it('gives the size rules alone while typing', () => {
    expect(sizeProblem(f('t', 'string', { maxLength: 1, pattern: '^x$' }), 'ab')).toMatch(/^t: 2 characters/);
    expect(sizeProblem(f('t', 'string', { pattern: '^x$' }), 'ab')).toBeNull();
  });
});

describe('patterns', () => {
  it.each([
    ['^\\p{Lu}', 'Hello', true], // needs "u"
    ['^[a-z]+$', 'ABC', true], // "i" is one of the flag sets tried
    ['^[a-z]+$', '123', false],
    ['(?i)x', 'anything', true], // compiles under no flags: accepts
    ['^\\d{4}$', '2024', true],
    // What the linear engine cannot run accepts, as a pattern that does not compile does.
    ['^(a)\\1$', 'ab', true],
    ['^a(?=b)', 'ac', true],
  ])('%s on %s → %s', (pattern, text, want) => expect(patternAccepts(pattern, text)).toBe(want));

  it('answers a catastrophic pattern at once, whatever the text', () => {
    // A backtracking engine takes about 2^40 steps here; a linear one a few thousand.
    const text = 'a'.repeat(40) + '!';
    expect(patternAccepts('^(a+)+$', text)).toBe(false);
    expect(patternAccepts('^(a|a)*$', text)).toBe(false);
    expect(patternAccepts('^(a+)+$', 'a'.repeat(40))).toBe(true);
  });
});

it('finds the front-matter text after blank lines and a byte-order mark', () => {
  expect(frontmatterTextOf('\uFEFF\n---\na: 1\n---  \nbody')).toBe('a: 1');
  expect(frontmatterTextOf('---\n...\n')).toBe('');
  expect(frontmatterTextOf('no block')).toBeNull();
});
