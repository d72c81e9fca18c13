import { describe, expect, it } from 'vitest';
import {
  mergeFrontmatterEntries,
  mergePickedDate,
  parseFrontmatterEntries,
  readYamlLineKey,
  setDocumentFrontmatterKey,
  setFrontmatterKey,
  type FrontmatterEntry,
} from './frontmatter-patch';

const entriesOf = (yaml: string) => parseFrontmatterEntries(yaml).entries;
const merged = (yaml: string, entries: FrontmatterEntry[]) => {
  const r = mergeFrontmatterEntries(yaml, entries);
  if (!('text' in r)) throw new Error(r.error);
  return r.text;
};

describe('mergeFrontmatterEntries keeps what the user wrote', () => {
  const block = "# top comment\ntitle: 'Old one' # note\n\n# about tags\ntags: [a, b]\ndraft: false\n";

  it('gives unchanged entries back byte for byte', () => {
    expect(merged(block, entriesOf(block))).toBe(block);
  });

  it('changes one key and nothing else, keeping quotes and the trailing comment', () => {
    const entries = entriesOf(block).map((e) => (e.key === 'title' ? { ...e, value: 'New' } : e));
    expect(merged(block, entries)).toBe("# top comment\ntitle: 'New' # note\n\n# about tags\ntags: [a, b]\ndraft: false\n");
  });

  it('writes a new value with a line break in the library style', () => {
    const out = merged("title: 'x'\n", [{ key: 'title', value: 'a\nb' }]);
    expect(out).toBe('title: |-\n  a\n  b\n');
  });

  it('keeps a flow list in brackets when it grows', () => {
    const out = merged(block, entriesOf(block).map((e) => (e.key === 'tags' ? { ...e, value: ['a', 'b', 'c'] } : e)));
    expect(out).toContain('tags: [ a, b, c ]\n');
    expect(out.startsWith("# top comment\ntitle: 'Old one' # note\n\n# about tags\n")).toBe(true);
  });

  it('moves the comment above a key with it and leaves the top comment in place', () => {
    const e = entriesOf(block);
    const out = merged(block, [e[1], e[0], e[2]]);
    expect(out).toBe("# top comment\n# about tags\ntags: [a, b]\ntitle: 'Old one' # note\n\ndraft: false\n");
  });

  it('removes a key together with the comment lines above it', () => {
    const e = entriesOf(block);
    expect(merged(block, [e[0], e[2]])).toBe("# top comment\ntitle: 'Old one' # note\n\ndraft: false\n");
  });

  it('gives a renamed key the old key place, comments and value text', () => {
    const e = entriesOf(block);
    const out = merged(block, [e[0], { key: 'labels', value: ['a', 'b'] }, e[2]]);
    expect(out).toBe("# top comment\ntitle: 'Old one' # note\n\n# about tags\nlabels: [a, b]\ndraft: false\n");
  });

  it('appends new keys to an empty block', () => {
    expect(merged('', [{ key: 'title', value: 'Hi' }])).toBe('title: Hi\n');
    expect(merged('# only a comment', [{ key: 'a', value: null }])).toBe('# only a comment\na:\n');
  });

  it('keeps an untouched big integer exactly', () => {
    const yaml = 'id: 12345678901234567890\ntitle: a\n';
    const e = entriesOf(yaml).map((x) => (x.key === 'title' ? { ...x, value: 'b' } : x));
    expect(merged(yaml, e)).toBe('id: 12345678901234567890\ntitle: b\n');
  });

  it.each([
    ['a flow mapping', '{title: a, b: 1}\n'],
    ['indented keys', '  title: a\n  b: 1\n'],
    ['a repeated key', 'title: a\ntitle: b\n'],
  ])('renders %s freshly', (_name, yaml) => {
    expect(merged(yaml, [{ key: 'title', value: 'x' }, { key: 'b', value: 2 }])).toBe('title: x\nb: 2\n');
  });

  it('never replaces a block the parser rejects', () => {
    const r = mergeFrontmatterEntries('title: [a\n', [{ key: 'title', value: 'x' }]);
    expect(r).toEqual({
      error: expect.stringMatching(
        /^The front matter has a YAML error \(.+\), so nothing was changed\. Fix it in source mode\.$/,
      ),
    });
    expect((r as { error: string }).error).not.toContain('\n');
  });

  it('writes a date in its written form', () => {
    expect(merged('date: 2024-01-01\n', [{ key: 'date', value: '2024-02-02', written: '"2024-02-02"' }])).toBe(
      'date: "2024-02-02"\n',
    );
  });
});

describe('setFrontmatterKey', () => {
  it('changes the entry whose key matches without regard to case, keeping its spelling', () => {
    expect(setFrontmatterKey('title: a\nb: 1\n', ' Title ', 'New')).toBe('title: New\nb: 1\n');
  });

  it('edits a block that does not parse line by line', () => {
    const yaml = 'title: [a\ntags:\n  - x\n  - y\nother: 1\n';
    expect(setFrontmatterKey(yaml, 'tags', ['z'])).toBe('title: [a\ntags:\n  - z\nother: 1\n');
  });

  it('replaces only the line and continuation of a key in a block with a repeated key', () => {
    const yaml = '# keep\ntitle: a\nlist:\n  - 1\ntitle: b\nz: 1\n';
    expect(setFrontmatterKey(yaml, 'list', [2])).toBe('# keep\ntitle: a\nlist:\n  - 2\ntitle: b\nz: 1\n');
  });

  it('appends a missing key before the final empty line', () => {
    expect(setFrontmatterKey('title: [a\n', 'draft', true)).toBe('title: [a\ndraft: true\n');
  });
});

describe('readYamlLineKey', () => {
  it.each([
    ['title: x', 'title'],
    ['"a\\"b": x', 'a"b'],
    ["'it''s': x", "it's"],
    ['key:', 'key'],
    ['- item', null],
    ['# c: x', null],
    ['url:http', null],
  ])('%s -> %s', (line, key) => {
    expect(readYamlLineKey(line)).toBe(key);
  });
});

describe('setDocumentFrontmatterKey', () => {
  it('keeps CR LF line breaks and the body', () => {
    expect(setDocumentFrontmatterKey('---\r\ntitle: a\r\n---\r\nbody\r\n', 'title', 'b')).toBe(
      '---\r\ntitle: b\r\n---\r\nbody\r\n',
    );
  });

  it('answers null for a note without a block', () => {
    expect(setDocumentFrontmatterKey('# no block\n', 'title', 'x')).toBeNull();
    expect(setDocumentFrontmatterKey('---\ntitle: a\n', 'title', 'x')).toBeNull();
  });

  it('accepts "..." as the closer and a byte-order mark', () => {
    expect(setDocumentFrontmatterKey('\uFEFF---\na: 1\n...\nx', 'a', 2)).toBe('\uFEFF---\na: 2\n...\nx');
  });

  it('fills an empty block', () => {
    expect(setDocumentFrontmatterKey('---\n---\n', 'key', 'value')).toBe('---\nkey: value\n---\n');
  });
});

describe('mergePickedDate', () => {
  it.each([
    ['2024-05-01 09:15:42+02:00', '2024-05-01T10:30', '2024-05-01 10:30:00+02:00'],
    ['2024-05-01', '2024-06-01', '2024-06-01'],
    ['2024-05-01T09:15Z', '2024-05-02', '2024-05-02T09:15Z'],
    ['2024-05-01T09:15:42.5Z', '2024-05-01T11:00', '2024-05-01T11:00:00Z'],
    ['', '2024-06-01', '2024-06-01'],
  ])('%s + %s -> %s', (old, picked, out) => {
    expect(mergePickedDate(old, picked)).toBe(out);
  });
});
