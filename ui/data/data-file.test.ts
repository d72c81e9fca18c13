import { describe, expect, it } from 'vitest';
import {
  addEntry,
  buildEntryData,
  dataFields,
  dataTextProblem,
  formValues,
  holdsLineBreaks,
  newEntryData,
  parseDataFile,
  removeEntry,
  writeEntry,
  type DataField,
  type DataFile,
  type EntryData,
} from './data-file';
import { readCollectionSchema, unwrapEntrySchema } from '../project/json-schema';

const file = (path: string, text: string, singleId?: string): DataFile => {
  const parsed = parseDataFile(path, text, singleId);
  if (!parsed) throw new Error(`${path} gives no model`);
  return parsed;
};
const ids = (f: DataFile) => f.entries.map((e) => e.id);
const data = (f: DataFile, id: string) => f.entries.find((e) => e.id === id)!.data;

/// The entry's data after the form changed `changes` (each key touched).
function edited(f: DataFile, id: string, changes: Record<string, string | boolean>, fields = dataFields(null, f.entries)): EntryData {
  const values = { ...formValues(fields, data(f, id)), ...changes };
  return buildEntryData(fields, data(f, id), values, new Set(Object.keys(changes)));
}
const save = (f: DataFile, id: string, changes: Record<string, string | boolean>, fields?: DataField[]) =>
  writeEntry(f, id, edited(f, id, changes, fields));

/// What `run` throws, or undefined.
function thrown(run: () => unknown): unknown {
  try {
    run();
  } catch (e) {
    return e;
  }
  return undefined;
}

describe('reading data files', () => {
  it.each([
    ['a list by id', 'a.json', '[{"id": "ann", "name": "Ann"}, 3, {"id": 7}, {"name": "nobody"}]', 'array', ['ann', '7'], { name: 'Ann' }],
    ['a list by slug', 'a.json', '[{"slug": "ann", "name": "Ann"}]', 'array', ['ann'], { slug: 'ann', name: 'Ann' }],
    ['a map with $schema', 'a.json', '{"$schema": "./s.json", "ann": {"name": "Ann"}, "bo": 3}', 'object', ['ann', 'bo'], { name: 'Ann' }],
    ['a YAML map', 'a.YML', 'ann:\n  name: Ann\nbo: 3\n', 'object', ['ann', 'bo'], { name: 'Ann' }],
  ])('%s', (_name, path, text, shape, wantIds, first) => {
    const f = file(path, text);
    expect(f.shape).toBe(shape);
    expect(ids(f)).toEqual(wantIds);
    expect(f.entries[0].data).toEqual(first);
  });

  it('keeps a map value that is no object as {value}, and reads nothing else as data', () => {
    expect(data(file('a.json', '{"bo": 3}'), 'bo')).toEqual({ value: 3 });
    expect(file('team/ann.yaml', 'name: Ann\n', 'ann').entries).toEqual([{ id: 'ann', data: { name: 'Ann' } }]);
    for (const [path, text, single] of [
      ['a.json', '{"broken": ', undefined],
      ['a.json', '"text"', undefined],
      ['a.toml', '[ann]\nname = "Ann"\n', undefined],
      ['ann.yaml', '- a\n', 'ann'],
      ['a.yaml', 'a: [', undefined],
    ] as const)
      expect(parseDataFile(path, text, single), path + text).toBeNull();
  });
});

describe('the form', () => {
  const schema = {
    order: ['name', 'age', 'born', 'links', 'team', 'tags'],
    fields: {
      name: { name: 'name', kind: 'string', required: true, description: 'Shown on pages' },
      age: { name: 'age', kind: 'integer', required: false },
      born: { name: 'born', kind: 'date', required: false },
      links: { name: 'links', kind: 'array', itemKind: 'object', required: false },
      team: { name: 'Team', kind: 'reference', reference: 'teams', required: false },
      tags: { name: 'tags', kind: 'array', itemKind: 'string', required: false },
    },
  } as const;

  it('takes the schema order and kinds, then the entries own keys by their values', () => {
    const entries = [{ id: 'a', data: { id: 'x', extra: true, tags: [], more: [{ a: 1 }], nums: [1], when: null, note: 'x' } }];
    const fields = dataFields(schema as never, entries, (c) => (c === 'teams' ? ['red', 'blue', 'red'] : null));
    expect(fields.map((f) => [f.key, f.kind])).toEqual([
      ['name', 'text'],
      ['age', 'number'],
      ['born', 'date'],
      ['links', 'json'],
      ['team', 'text'],
      ['tags', 'list'],
      ['extra', 'boolean'],
      ['more', 'json'],
      ['nums', 'list'],
      ['when', 'text'],
      ['note', 'text'],
    ]);
    expect(fields[0]).toMatchObject({ required: true, description: 'Shown on pages' });
    expect(fields[4].options).toEqual(['red', 'blue']);
  });

  it.each([
    ['a cleared required text', { name: '' }, 'name is required.'],
    ['letters in a number', { age: 'abc' }, 'age has to be a number.'],
    ['bad JSON', { links: '[{' }, 'links is not valid JSON.'],
  ])('refuses %s', (_name, changes, sentence) => {
    const f = file('a.json', '[{"id": "ann", "name": "Ann", "age": 3}]');
    expect(() => edited(f, 'ann', changes, dataFields(schema as never, f.entries))).toThrow(sentence);
  });

  it.each([
    ['a cleared optional text drops the key', '{"name": "Ann", "bio": "x"}', { bio: '  ' }, { name: 'Ann' }],
    ['lines of a number list stay numbers where they read as one', '{"nums": [4]}', { nums: '1\n 2 \n\nx' }, { nums: [1, 2, 'x'] }],
    ['lines of a text list stay texts', '{"tags": ["a"]}', { tags: '1\nb' }, { tags: ['1', 'b'] }],
    ['an unticked box on a missing key adds nothing', '{"name": "Ann"}', { draft: false }, { name: 'Ann' }],
    ['an unticked box on a present key writes false', '{"draft": true}', { draft: false }, { draft: false }],
  ])('%s', (_name, entry, changes, want) => {
    const f = file('a.json', `{"ann": ${entry}}`);
    const extra: DataField[] = [
      { key: 'draft', kind: 'boolean', required: false, options: [], description: '' },
      { key: 'tags', kind: 'list', required: false, options: [], description: '' },
      { key: 'nums', kind: 'list', required: false, options: [], description: '' },
    ];
    const fields = [...dataFields(null, f.entries), ...extra].filter((x, i, all) => all.findIndex((y) => y.key === x.key) === i);
    expect(edited(f, 'ann', changes, fields)).toEqual(want);
  });
});

describe('values the site schema refuses', () => {
  const schema = {
    order: ['role', 'posts', 'rating', 'lead', 'crew', 'featured', 'colors', 'name'],
    fields: {
      role: { name: 'role', kind: 'enum', enumValues: ['editor', 'writer', 'guest'], required: true },
      posts: { name: 'posts', kind: 'integer', minimum: 0, required: false },
      rating: { name: 'rating', kind: 'number', minimum: 1, maximum: 5, required: false },
      lead: { name: 'lead', kind: 'reference', reference: 'authors', required: false },
      crew: { name: 'crew', kind: 'array', itemKind: 'reference', reference: 'authors', required: false },
      featured: { name: 'featured', kind: 'boolean', default: true, required: false },
      colors: { name: 'colors', kind: 'array', itemKind: 'enum', enumValues: ['red', 'blue'], required: false },
      name: { name: 'name', kind: 'string', required: true },
    },
  } as const;
  const authors = (c: string) => (c === 'authors' ? ['ann', 'bo'] : null);
  const entry = () => file('a.json', '[{"id": "ann", "role": "writer", "name": "Ann"}]');
  const fields = (ids: (c: string) => readonly string[] | null = authors) => dataFields(schema as never, entry().entries, ids);

  it.each([
    ['a value outside the enum', { role: 'wizard' }, 'role has to be one of editor, writer, guest.'],
    ['an enum value in another case', { role: 'Editor' }, 'role has to be one of editor, writer, guest.'],
    ['a list item outside the enum', { colors: 'red\ngreen' }, 'colors has to be one of red, blue.'],
    ['an id no author has', { lead: 'nobody' }, 'No entry in authors has the id "nobody".'],
    ['ids in a list no author has', { crew: 'ann\nx\ny\nx' }, 'No entry in authors has the id "x", "y".'],
    ['a fraction where the schema wants a whole number', { posts: '1.5' }, 'posts has to be a whole number.'],
    ['a number below the minimum', { posts: '-1' }, 'posts has to be at least 0.'],
    ['a number above the maximum', { rating: '6' }, 'rating has to be at most 5.'],
  ])('refuses %s, naming the field', (_name, changes, sentence) => {
    expect(thrown(() => edited(entry(), 'ann', changes, fields()))).toMatchObject({ message: sentence, key: Object.keys(changes)[0] });
  });

  it('takes values the schema takes, and any id while the referenced ids are not known', () => {
    const changes = { role: ' editor ', posts: '0', rating: '4.5', lead: 'bo', crew: 'ann\nbo', colors: 'blue' };
    expect(edited(entry(), 'ann', changes, fields())).toEqual({
      role: 'editor',
      name: 'Ann',
      posts: 0,
      rating: 4.5,
      lead: 'bo',
      crew: ['ann', 'bo'],
      colors: ['blue'],
    });
    expect(edited(entry(), 'ann', { lead: 'cy' }, fields(() => null))).toMatchObject({ lead: 'cy' });
  });

  it('shows a box the schema defaults to true as ticked, and writes it only when unticked', () => {
    const f = entry();
    expect(formValues(fields(), data(f, 'ann')).featured).toBe(true);
    expect(edited(f, 'ann', { featured: true }, fields())).not.toHaveProperty('featured');
    expect(edited(f, 'ann', { featured: false }, fields())).toMatchObject({ featured: false });
    const set = file('a.json', '[{"id": "ann", "role": "writer", "name": "Ann", "featured": false}]');
    expect(formValues(fields(), data(set, 'ann')).featured).toBe(false);
    expect(edited(set, 'ann', { featured: true }, fields())).toMatchObject({ featured: true });
  });

  it('starts a new entry without an empty value where only some values are taken', () => {
    expect(newEntryData(fields())).toEqual({ name: '' });
  });
});

describe('values inside objects and lists of objects', () => {
  // What astro sync generates for name, bio, address {city, zip}, links [{label, url}] and
  // meta {status: draft | done, score: integer}.
  const generated = {"$ref":"#/definitions/people","definitions":{"people":{"type":"object","properties":{"$schema":{"type":"string"}},"additionalProperties":{"type":"object","properties":{"name":{"type":"string"},"bio":{"type":"string"},"address":{"type":"object","properties":{"city":{"type":"string"},"zip":{"type":"string"}},"required":["city","zip"],"additionalProperties":false},"links":{"type":"array","items":{"type":"object","properties":{"label":{"type":"string"},"url":{"type":"string"}},"required":["label","url"],"additionalProperties":false},"default":[]},"meta":{"type":"object","properties":{"status":{"type":"string","enum":["draft","done"]},"score":{"type":"integer"}},"required":["status"],"additionalProperties":false}},"required":["name"],"additionalProperties":false}}},"$schema":"http://json-schema.org/draft-07/schema#"};
  const schema = readCollectionSchema('people', unwrapEntrySchema(JSON.stringify(generated)))!;
  const person = () => file('a.json', '[{"id": "ann", "name": "Ann"}]');

  it.each([
    ['an object without a required key', { address: '{"city": "Paris"}' }, 'address.zip is required.'],
    ['a list item without a required key', { links: '[{"label": "x", "url": "u"}, {"label": "x"}]' }, 'links.1.url is required.'],
    ['a value outside its enum', { meta: '{"status": "wip"}' }, 'meta.status has to be one of draft, done.'],
    ['a fraction for a whole number', { meta: '{"status": "done", "score": 1.5}' }, 'meta.score has to be a whole number.'],
    ['a number where text goes', { address: '{"city": 7, "zip": "1"}' }, 'address.city has to be text.'],
    ['a list where an object goes', { address: '[]' }, 'address has to be an object with its own fields.'],
  ])('refuses %s, naming its path', (_name, changes, sentence) => {
    expect(thrown(() => edited(person(), 'ann', changes, dataFields(schema, person().entries)))).toMatchObject({
      message: sentence,
      key: Object.keys(changes)[0],
    });
  });

  it('takes values the schema takes', () => {
    const changes = { address: '{"city": "Paris", "zip": "75001"}', links: '[{"label": "x", "url": "u"}]', meta: '{"status": "done"}' };
    expect(edited(person(), 'ann', changes, dataFields(schema, person().entries))).toEqual({
      name: 'Ann',
      address: { city: 'Paris', zip: '75001' },
      links: [{ label: 'x', url: 'u' }],
      meta: { status: 'done' },
    });
    // A value whose kind the schema leaves open, or that may be null, is the site's to judge.
    const inner = {
      order: ['any', 'note'],
      fields: { any: { name: 'any', kind: 'unknown', required: true }, note: { name: 'note', kind: 'string', required: false } },
    };
    const open = { order: ['extra'], fields: { extra: { name: 'extra', kind: 'object', required: false, shape: inner } } };
    const fields = dataFields(open as never, person().entries);
    expect(edited(person(), 'ann', { extra: '{"any": [1], "note": null}' }, fields)).toEqual({ name: 'Ann', extra: { any: [1], note: null } });
  });
});

describe('text of several lines', () => {
  it('is edited in a box of several lines and keeps its breaks', () => {
    const f = file('a.yaml', 'ann:\n  bio: |\n    line one\n    line two\n  name: Ann\n');
    const fields = dataFields(null, f.entries);
    expect(fields.map((x) => holdsLineBreaks(x, data(f, 'ann')))).toEqual([true, false]);
    expect(save(f, 'ann', { bio: 'line one\nline two\nline three\n' })).toBe('ann:\n  bio: |\n    line one\n    line two\n    line three\n  name: Ann\n');
    const json = file('a.json', '[{"id": "ann", "bio": "a\\nb"}]');
    expect(save(json, 'ann', { bio: 'a\nb\nc' })).toBe('[{"id": "ann", "bio": "a\\nb\\nc"}]');
  });
});

describe('writing JSON', () => {
  it('changes only the bytes of the edited value in a hand-formatted file', () => {
    const text = '[\n  { "id":"ann",   "name" :"Ann",\n    "age": 30 },\n  {"id": "bo", "name": "Bo"}\n]\n';
    const out = save(file('a.json', text), 'ann', { name: 'Anna' });
    expect(out).toBe(text.replace('"Ann"', '"Anna"'));
  });

  it('saves an entry listed by slug without an id', () => {
    const f = file('a.json', '[\n  {\n    "slug": "ann",\n    "name": "Ann"\n  }\n]\n');
    expect(JSON.parse(save(f, 'ann', { name: 'Anna' }))).toEqual([{ slug: 'ann', name: 'Anna' }]);
  });

  it.each([
    ['tabs', '{\n\t"ann": {\n\t\t"name": "Ann"\n\t}\n}\n'],
    ['CRLF', '{\r\n  "ann": {\r\n    "name": "Ann"\r\n  }\r\n}\r\n'],
    ['four spaces and CRLF', '{\r\n    "ann": {\r\n        "name": "Ann"\r\n    }\r\n}\r\n'],
  ])('keeps %s when a key is added and one removed', (_name, text) => {
    const f = file('a.json', text);
    const out = writeEntry(f, 'ann', { role: 'editor' });
    expect(JSON.parse(out)).toEqual({ ann: { role: 'editor' } });
    const indent = /\n([ \t]+)"ann"/.exec(text)![1];
    expect(out).toContain(`\n${indent}${indent}"role": "editor"`);
    expect(out.replaceAll('\r\n', '').includes('\n')).toBe(!text.includes('\r\n'));
    expect(out.endsWith(text.includes('\r\n') ? '}\r\n' : '}\n')).toBe(true);
  });

  it('writes a map value that was no object back as that value', () => {
    const text = '{\n  "bo": 3,\n  "cy": 4\n}\n';
    expect(save(file('a.json', text), 'bo', { value: '5' }, [{ key: 'value', kind: 'number', required: false, options: [], description: '' }])).toBe(
      text.replace('3', '5'),
    );
  });

  it('adds and removes entries as text edits, refusing a taken id', () => {
    const list = file('a.json', '[\n  {"id": "ann"},\n  {"id": "bo"}\n]\n');
    expect(JSON.parse(addEntry(list, 'cy', { name: '' }))).toEqual([{ id: 'ann' }, { id: 'bo' }, { id: 'cy', name: '' }]);
    expect(removeEntry(list, 'ann')).toBe('[\n  {"id": "bo"}\n]\n');
    expect(() => addEntry(list, 'ann', {})).toThrow('An entry "ann" already exists.');
    const map = file('a.json', '{\n  "ann": {"name": "Ann"}\n}\n');
    expect(JSON.parse(addEntry(map, 'bo', {}))).toEqual({ ann: { name: 'Ann' }, bo: {} });
    expect(JSON.parse(removeEntry(map, 'ann'))).toEqual({});
    const single = file('team/ann.json', '{"name": "Ann"}', 'ann');
    expect(() => removeEntry(single, 'ann')).toThrow('A file that is one entry cannot lose it.');
    expect(() => addEntry(single, 'bo', {})).toThrow('A file that is one entry cannot hold another.');
  });
});

describe('writing JSON in the style of the neighbours', () => {
  const oneLine = '[\n  { "id": "ann", "name": "Caf\\u00e9", "meta": { "status": "draft", "n": 1 } },\n  { "id": "bo", "name": "Bo" }\n]\n';
  const overLines = '{\n    "ann": {\n        "name": "Ann",\n        "meta": {\n            "status": "draft"\n        }\n    }\n}\n';
  it.each([
    ['a new list entry on a line of its own', addEntry(file('a.json', oneLine), 'cy', { name: 'Cy', tags: ['a', 'b'], meta: { n: 2 } }),
      oneLine.replace('"Bo" }\n', '"Bo" },\n  { "id": "cy", "name": "Cy", "tags": ["a", "b"], "meta": { "n": 2 } }\n')],
    ['a new list entry after one alone', addEntry(file('a.json', '[{"id":"ann"}]'), 'bo', { n: 1 }), '[{"id":"ann"},{"id":"bo","n":1}]'],
    ['a new map entry over lines', addEntry(file('a.json', overLines), 'bo', { name: 'Bo', meta: { status: 'done' } }),
      overLines.replace('    }\n}\n', '    },\n    "bo": {\n        "name": "Bo",\n        "meta": {\n            "status": "done"\n        }\n    }\n}\n')],
    ['a nested value set in a one-line entry', writeEntry(file('a.json', oneLine), 'ann', { name: 'Caf\u00e9', meta: { status: 'done', n: 1, tags: ['x'] } }),
      oneLine.replace('"status": "draft", "n": 1 }', '"status": "done", "n": 1, "tags": ["x"] }')],
    ['a nested value set over lines', writeEntry(file('a.json', overLines), 'ann', { name: 'Ann', meta: { status: 'done', list: [1] } }),
      overLines.replace('"draft"\n', '"done",\n            "list": [\n                1\n            ]\n')],
    ['a new key of a one-line entry', writeEntry(file('a.json', oneLine), 'bo', { name: 'Bo', address: { city: 'Paris' } }),
      oneLine.replace('"Bo" }', '"Bo", "address": { "city": "Paris" } }')],
  ])('%s', (_name, out, want) => {
    expect(out).toBe(want);
  });
});

describe('writing YAML', () => {
  it.each([
    ['a 4-space indent', 'ann:\n    name: Ann\n    city: Oslo\nbo:\n    name: Bo\n'],
    ['unindented list items', 'ann:\n  name: Ann\n  roles:\n  - editor\n  - writer\n'],
    ['indented list items', 'ann:\n  name: Ann\n  roles:\n    - editor\n'],
    ['flow brackets with padding', 'ann:\n  name: Ann\n  tags: [ a, b ]\n'],
    ['flow brackets without padding', 'ann:\n  name: Ann\n  tags: [a, b]\n'],
    ['CRLF', 'ann:\r\n  name: Ann\r\n  roles:\r\n    - editor\r\n'],
    ['a list of entries', '- id: ann\n  name: Ann\n- id: bo\n  name: Bo\n'],
  ])('keeps %s when one value changes', (_name, text) => {
    const out = save(file('a.yaml', text), 'ann', { name: 'Anna' });
    expect(out).toBe(text.replace('name: Ann', 'name: Anna'));
    // A reading for a write hands its document to the write: the same text comes out.
    expect(save(parseDataFile('a.yaml', text, undefined, true)!, 'ann', { name: 'Anna' })).toBe(out);
  });

  it('reports a missing entry and a document that is no list of entries', () => {
    const f = file('a.yaml', 'ann:\n  name: Ann\n');
    expect(() => writeEntry({ ...f, entries: [...f.entries, { id: 'bo', data: {} }] }, 'bo', { name: 'x' })).toThrow('No entry "bo" in this file.');
    expect(() => removeEntry(f, 'bo')).toThrow('No entry "bo" in this file.');
    expect(() => addEntry({ ...f, text: 'just text\n' }, 'bo', {})).toThrow('This file is not a list of entries.');
  });

  it('adds to a map and a list, and removes', () => {
    expect(addEntry(file('a.yaml', 'ann:\n  name: Ann\n'), 'bo', { name: '' })).toBe('ann:\n  name: Ann\nbo:\n  name: ""\n');
    expect(addEntry(file('a.yaml', '- id: ann\n'), 'bo', {})).toBe('- id: ann\n- id: bo\n');
    expect(removeEntry(file('a.yaml', 'ann:\n  name: Ann\nbo:\n  name: Bo\n'), 'ann')).toBe('bo:\n  name: Bo\n');
  });
});

describe('texts that read as data', () => {
  it.each([
    ['a.json', '{"a": 1, "b": [{"c": 2}]}', null],
    ['a.json', '{"a": 1, "a": 2}', '"a" appears twice in one object'],
    ['a.json', '[{"id": "ann", "bio": "x",\n "bio": "y"}]', '"bio" appears twice in one object'],
    ['a.json', '[{"a": 1}, {"a": 2}]', null],
    ['a.json', '{"a": 1,}', ''],
    ['a.json', '{"a": 1} // note', ''],
    ['a.yaml', 'ann:\n  bio: x\n  bio: y\n', 'bio appears twice in one mapping'],
    ['a.YML', 'ann:\n  bio: [x\n', ''],
    ['a.yaml', '- a\n- b\n', null],
    ['a.toml', 'a = = 1', null],
  ])('%s %j', (path, text, problem) => {
    expect(dataTextProblem(path, text)).toBe(problem);
  });
});
