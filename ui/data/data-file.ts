// Data files of a data collection: one JSON or YAML file holding a list or a map of entries, or
// one file per entry. Reading them into entries, the form's fields and values, and writing an
// entry back so that only what the user changed moves in the file's text.

import { applyEdits, findNodeAtLocation, modify, parseTree, type JSONPath, type Node as JsonNode } from 'jsonc-parser';
import { isMap, isScalar, isSeq, parseDocument, type Document } from 'yaml';
import { appendJsonItem, setJsonMember } from './json-text-edit';
import { yamlTextProblem, yamlToJs } from '../core/text/yaml-read';
import type { SchemaField, SchemaShape } from '../project/json-schema';

export type DataFormat = 'json' | 'yaml';
export type DataShape = 'array' | 'object' | 'single';
export type EntryData = Record<string, unknown>;
export type DataEntry = { id: string; data: EntryData };
export type DataFile = { path: string; text: string; format: DataFormat; shape: DataShape; entries: DataEntry[] };

/// A sentence of the editor's own about a data file, shown as it stands (a failure of the file
/// system is worded by the UI's error wording instead).
export class DataFileError extends Error {
  /// The form field the sentence is about, when it is about one.
  readonly key: string | null;
  constructor(message: string, key: string | null = null) {
    super(message);
    this.key = key;
  }
}

const requiredSentence = (key: string) => new DataFileError(`${key} is required.`, key);

const isObject = (v: unknown): v is EntryData => v !== null && typeof v === 'object' && !Array.isArray(v);

export function dataFormatOf(path: string): DataFormat | null {
  if (/\.json$/i.test(path)) return 'json';
  if (/\.ya?ml$/i.test(path)) return 'yaml';
  return null;
}

// The YAML document a file was read from, kept for the one write that follows the reading, so
// a save parses a large file once. A write takes it and leaves it changed, so it is dropped.
const readDocuments = new WeakMap<DataFile, Document>();

function takeDocument(file: DataFile): Document {
  const kept = readDocuments.get(file);
  readDocuments.delete(file);
  return kept ?? parseDocument(file.text);
}

// A key written twice in one object of a JSON tree, where JSON.parse silently keeps the
// last one. Walked without recursion, so a deeply nested file cannot run out of stack.
function repeatedJsonKey(root: JsonNode | undefined): string | null {
  const waiting = root ? [root] : [];
  for (let node = waiting.pop(); node; node = waiting.pop()) {
    if (node.type === 'object') {
      const seen = new Set<string>();
      for (const property of node.children ?? []) {
        const key = property.children?.[0]?.value;
        if (typeof key !== 'string') continue;
        if (seen.has(key)) return key;
        seen.add(key);
      }
    }
    waiting.push(...(node.children ?? []));
  }
  return null;
}

/// Why `text` would not read as the data of the file `path` names: null when it reads as the
/// site reads it (strict JSON with no key twice in one object, or one YAML document without
/// errors), else the reason, empty when there is none to tell. Null for a name of no data format.
export function dataTextProblem(path: string, text: string): string | null {
  const format = dataFormatOf(path);
  if (format === 'yaml') return yamlTextProblem(text);
  if (format !== 'json') return null;
  try {
    JSON.parse(text);
  } catch {
    return '';
  }
  const repeated = repeatedJsonKey(parseTree(text));
  return repeated === null ? null : `${JSON.stringify(repeated)} appears twice in one object`;
}

function parseValue(text: string, format: DataFormat): { value: unknown; doc?: Document } {
  try {
    if (format === 'json') return { value: JSON.parse(text) };
    const doc = parseDocument(text);
    return doc.errors.length > 0 ? { value: undefined } : { value: yamlToJs(doc, text), doc };
  } catch {
    return { value: undefined };
  }
}

/// The id of a list item: its `id`, else its `slug`, when that is a text or a number.
function itemId(item: EntryData): string | null {
  const id = item.id ?? item.slug;
  return typeof id === 'string' || typeof id === 'number' ? String(id) : null;
}

/// The first id that two entries of a list of entries share, where the site keeps only the later
/// entry; null when none does or the text is no list.
export function repeatedEntryId(path: string, text: string): string | null {
  const format = dataFormatOf(path);
  if (format === null) return null;
  const { value } = parseValue(text, format);
  if (!Array.isArray(value)) return null;
  const seen = new Set<string>();
  for (const item of value) {
    const id = isObject(item) ? itemId(item) : null;
    if (id === null) continue;
    if (seen.has(id)) return id;
    seen.add(id);
  }
  return null;
}

/// The model of one file, or null when it is no data. `singleId` reads it as the one entry of a
/// pattern loader's file; `forWrite` keeps a YAML file's document for the write that follows.
export function parseDataFile(path: string, text: string, singleId?: string, forWrite = false): DataFile | null {
  const format = dataFormatOf(path);
  if (format === null) return null;
  const { value, doc } = parseValue(text, format);
  const file = (shape: DataShape, entries: DataEntry[]): DataFile => {
    const made = { path, text, format, shape, entries };
    if (doc && forWrite) readDocuments.set(made, doc);
    return made;
  };
  if (singleId !== undefined) return isObject(value) ? file('single', [{ id: singleId, data: value }]) : null;
  if (Array.isArray(value))
    return file(
      'array',
      value.flatMap((item) => {
        if (!isObject(item)) return [];
        const id = itemId(item);
        if (id === null) return [];
        const { id: _dropped, ...data } = item;
        return [{ id, data }];
      }),
    );
  if (isObject(value))
    return file(
      'object',
      Object.entries(value)
        .filter(([key, v]) => !(key === '$schema' && typeof v === 'string'))
        .map(([key, v]) => ({ id: key, data: isObject(v) ? v : { value: v } })),
    );
  return null;
}

/// The name an entry is listed by: its first non-blank name, title, label or displayName.
export function entryLabel(entry: DataEntry): string {
  for (const key of ['name', 'title', 'label', 'displayName']) {
    const v = entry.data[key];
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
  }
  return entry.id;
}

/// Entries whose id or label holds the search text (trimmed, case ignored).
export function searchEntries<T extends DataEntry>(entries: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [...entries];
  return entries.filter((e) => e.id.toLowerCase().includes(q) || entryLabel(e).toLowerCase().includes(q));
}

// ---------------------------------------------------------------------------------------------
// The form

export type FieldKind = 'boolean' | 'number' | 'date' | 'json' | 'list' | 'text';
export type DataField = {
  key: string;
  kind: FieldKind;
  required: boolean;
  options: string[];
  description: string;
  /// What the site accepts besides nothing: only the schema's values ("enum"), or only the ids
  /// of the referenced collection's entries ("reference", with that collection's name).
  closed?: 'enum' | 'reference';
  reference?: string;
  /// A number the schema wants whole, or within bounds.
  integer?: true;
  minimum?: number;
  maximum?: number;
  /// The value the site reads for an entry without the key.
  default?: unknown;
  /// No schema says what the value is, or it takes values of several kinds.
  anyValue?: true;
  /// The fields of an object the schema describes, and of each object of such a list.
  fields?: DataField[];
  itemFields?: DataField[];
};
export type FormValue = string | boolean;
export type FormValues = Record<string, FormValue>;

function kindOfSchema(f: SchemaField): FieldKind | null {
  switch (f.kind) {
    case 'boolean':
      return 'boolean';
    case 'number':
    case 'integer':
      return 'number';
    case 'date':
    case 'datetime':
      return 'date';
    case 'object':
      return 'json';
    case 'array':
      return f.itemKind === undefined || f.itemKind === 'object' || f.itemKind === 'unknown' ? 'json' : 'list';
    case 'unknown':
      return null;
    default:
      return 'text';
  }
}

function kindOfValues(key: string, entries: readonly DataEntry[]): FieldKind {
  const v = entries.map((e) => e.data[key]).find((x) => x !== undefined && x !== null);
  if (typeof v === 'boolean') return 'boolean';
  if (typeof v === 'number') return 'number';
  if (Array.isArray(v)) return v.some(isObject) ? 'json' : 'list';
  if (isObject(v)) return 'json';
  return 'text';
}

/// The form's fields: the schema's keys in its order, then every other key of the entries, in
/// entry order; never `id`. `knownIds` gives the ids of a referenced collection.
export function dataFields(
  schema: { fields: Record<string, SchemaField>; order: string[] } | null,
  entries: readonly DataEntry[],
  knownIds: (collection: string) => readonly string[] | null = () => null,
): DataField[] {
  const keys: string[] = [];
  const add = (k: string) => {
    if (k !== 'id' && !keys.includes(k)) keys.push(k);
  };
  for (const k of schema?.order ?? []) add(k);
  for (const e of entries) for (const k of Object.keys(e.data)) add(k);
  const schemaFields = Object.values(schema?.fields ?? {});
  return keys.map((key) =>
    fieldOf(
      key,
      schemaFields.find((s) => s.name.toLowerCase() === key.toLowerCase()),
      entries,
      knownIds,
    ),
  );
}

type KnownIds = (collection: string) => readonly string[] | null;

function fieldOf(key: string, f: SchemaField | undefined, entries: readonly DataEntry[], knownIds: KnownIds): DataField {
  const ids = f?.reference ? knownIds(f.reference) : null;
  const options = f?.enumValues ?? ids ?? [];
  const field: DataField = {
    key,
    kind: (f && kindOfSchema(f)) ?? kindOfValues(key, entries),
    required: f?.required === true,
    options: [...new Set(options)],
    description: f?.description ?? '',
  };
  if (!f || f.loose || f.union || kindOfSchema(f) === null) {
    field.anyValue = true;
    return field;
  }
  // Ids are known only once the referenced collection was read; until then any id passes.
  if (f.enumValues) field.closed = 'enum';
  else if (f.reference && ids) {
    field.closed = 'reference';
    field.reference = f.reference;
  }
  if (f.kind === 'integer') field.integer = true;
  if (f.minimum !== undefined) field.minimum = f.minimum;
  if (f.maximum !== undefined) field.maximum = f.maximum;
  if (f.default !== undefined) field.default = f.default;
  if (f.shape) field.fields = shapeFields(f.shape, knownIds);
  if (f.itemShape) field.itemFields = shapeFields(f.itemShape, knownIds);
  return field;
}

const shapeFields = (shape: SchemaShape, knownIds: KnownIds) =>
  shape.order.map((name) => fieldOf(name, shape.fields[name.toLowerCase()], [], knownIds));

/// The form's values of an entry's data.
export function formValues(fields: readonly DataField[], data: EntryData): FormValues {
  const out: FormValues = {};
  for (const f of fields) {
    const v = data[f.key];
    if (f.kind === 'boolean') out[f.key] = v === undefined ? f.default === true : v === true;
    else if (v === undefined || v === null) out[f.key] = '';
    else if (f.kind === 'list' && Array.isArray(v)) out[f.key] = v.map((x) => (typeof x === 'string' ? x : JSON.stringify(x))).join('\n');
    else if (f.kind === 'json' || isObject(v) || Array.isArray(v)) out[f.key] = JSON.stringify(v, null, 2);
    else out[f.key] = String(v);
  }
  return out;
}

/// Whether a text field's value holds line breaks, which a one-line input would drop: such a
/// value is edited in a box of several lines.
export function holdsLineBreaks(field: DataField, data: EntryData): boolean {
  const v = data[field.key];
  return field.kind === 'text' && typeof v === 'string' && /[\r\n]/.test(v);
}

const asNumber = (text: string): number | null => {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
};

// The site refuses a value outside the schema's values, and an id no entry of the referenced
// collection has.
// `mark` is the form's field the sentence is about, when `f` is a value inside it.
function checkOptions(f: DataField, values: readonly string[], mark = f.key) {
  const outside = values.filter((v) => !f.options.includes(v));
  if (outside.length === 0 || f.closed === undefined) return;
  if (f.closed === 'enum') throw new DataFileError(`${f.key} has to be one of ${f.options.join(', ')}.`, mark);
  const named = [...new Set(outside)].map((id) => `"${id}"`).join(', ');
  throw new DataFileError(`No entry in ${f.reference} has the id ${named}.`, mark);
}

function checkNumber(f: DataField, n: number, mark = f.key) {
  if (f.integer && !Number.isInteger(n)) throw new DataFileError(`${f.key} has to be a whole number.`, mark);
  if (f.minimum !== undefined && n < f.minimum) throw new DataFileError(`${f.key} has to be at least ${f.minimum}.`, mark);
  if (f.maximum !== undefined && n > f.maximum) throw new DataFileError(`${f.key} has to be at most ${f.maximum}.`, mark);
}

// The fields of an object inside a JSON field, checked as the form checks its own: a required
// one present, each value of the kind and within the values its field takes. Sentences name the
// value's path, as "meta.status" or "links.0.url".
function checkInnerFields(path: string, fields: readonly DataField[], value: EntryData, mark: string) {
  for (const inner of fields) {
    const f = { ...inner, key: `${path}.${inner.key}` };
    const v = value[inner.key];
    if (v === undefined) {
      if (f.required && f.default === undefined) throw new DataFileError(`${f.key} is required.`, mark);
      continue;
    }
    // Whether the schema takes null is not known here: the site's own check says.
    if (v !== null) checkInnerValue(f, v, mark);
  }
}

function checkInnerValue(f: DataField, v: unknown, mark: string) {
  if (f.anyValue) return;
  const refuse = (what: string) => new DataFileError(`${f.key} has to be ${what}.`, mark);
  switch (f.kind) {
    case 'text':
      if (typeof v !== 'string') throw refuse('text');
      checkOptions(f, [v], mark);
      return;
    case 'number':
      if (typeof v !== 'number') throw refuse('a number');
      checkNumber(f, v, mark);
      return;
    case 'boolean':
      if (typeof v !== 'boolean') throw refuse('true or false');
      return;
    case 'list':
      if (!Array.isArray(v)) throw refuse('a list');
      checkOptions(f, v.map(String), mark);
      return;
    case 'json':
      if (f.fields) {
        if (!isObject(v)) throw refuse('an object with its own fields');
        checkInnerFields(f.key, f.fields, v, mark);
      }
      if (f.itemFields) {
        if (!Array.isArray(v)) throw refuse('a list');
        v.forEach((item, i) => {
          if (!isObject(item)) throw new DataFileError(`${f.key}.${i} has to be an object with its own fields.`, mark);
          checkInnerFields(`${f.key}.${i}`, f.itemFields!, item, mark);
        });
      }
      return;
    default:
      return;
  }
}

/// The entry's new data: untouched keys as they were, touched fields from the form. Throws the
/// sentence of the first field that cannot be saved.
export function buildEntryData(fields: readonly DataField[], old: EntryData, values: FormValues, touched: ReadonlySet<string>): EntryData {
  const out: EntryData = {};
  for (const [k, v] of Object.entries(old)) if (!touched.has(k)) out[k] = v;
  for (const f of fields) {
    if (!touched.has(f.key)) continue;
    const value = values[f.key];
    if (f.kind === 'boolean') {
      // A missing key reads as the schema's default: only a box that differs from it is written.
      if (f.key in old || (value === true) !== (f.default === true)) out[f.key] = value === true;
      continue;
    }
    const text = typeof value === 'string' ? value.trim() : '';
    if (text === '') {
      if (f.required) throw requiredSentence(f.key);
      continue;
    }
    if (f.kind === 'number') {
      const n = asNumber(text);
      if (n === null) throw new DataFileError(`${f.key} has to be a number.`, f.key);
      checkNumber(f, n);
      out[f.key] = n;
    } else if (f.kind === 'list') {
      const lines = text
        .split(/\r?\n/)
        .map((l) => l.trim())
        .filter((l) => l !== '');
      checkOptions(f, lines);
      const was = old[f.key];
      const numeric = Array.isArray(was) && was.length > 0 && was.every((x) => typeof x === 'number');
      out[f.key] = numeric ? lines.map((l) => asNumber(l) ?? l) : lines;
    } else if (f.kind === 'json') {
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch {
        throw new DataFileError(`${f.key} is not valid JSON.`);
      }
      checkInnerValue(f, parsed, f.key);
      out[f.key] = parsed;
    } else {
      checkOptions(f, [text]);
      // Text of several lines keeps its own first and last breaks, as a YAML block keeps them.
      out[f.key] = typeof value === 'string' && /\n/.test(text) ? value.replace(/\r\n?/g, '\n') : text;
    }
  }
  // The site's schema refuses an entry without its required keys, so a required box is always
  // written (unticked is false) and any other required key missing refuses the save.
  for (const f of fields) {
    if (!f.required || f.key in out) continue;
    if (f.kind !== 'boolean') throw requiredSentence(f.key);
    out[f.key] = values[f.key] === true;
  }
  return out;
}

/// The data a new entry starts with: an empty text for every required text field that takes
/// any text, and false for every required box. A field that takes only some values gets none:
/// the empty text is not one of them.
export function newEntryData(fields: readonly DataField[]): EntryData {
  const out: EntryData = {};
  for (const f of fields) {
    if (f.required && f.kind === 'text' && f.closed === undefined) out[f.key] = '';
    else if (f.required && f.kind === 'boolean') out[f.key] = false;
  }
  return out;
}

/// The required fields a new entry's data has no value for: the user has to fill them in
/// before it can be written.
export function missingRequired(fields: readonly DataField[], data: EntryData): string[] {
  return fields.filter((f) => f.required && !(f.key in data)).map((f) => f.key);
}

// ---------------------------------------------------------------------------------------------
// Writing

function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    return a.every((x, i) => deepEqual(x, b[i]));
  }
  if (isObject(a) && isObject(b)) {
    const ka = Object.keys(a);
    return ka.length === Object.keys(b).length && ka.every((k) => k in b && deepEqual(a[k], b[k]));
  }
  return false;
}

const usesCrlf = (text: string) => text.includes('\r\n');
const keepLineEnds = (original: string, text: string) => (usesCrlf(original) ? text.replace(/\r?\n/g, '\r\n') : text);

/// The indentation of a JSON file: the line after its opening brace or bracket ("\t" stays a
/// tab, spaces count), two spaces otherwise.
export function jsonIndent(text: string): string {
  const m = /^\uFEFF?[{[][ \t]*\r?\n([ \t]*)/.exec(text);
  if (!m || m[1] === '') return '  ';
  return m[1].startsWith('\t') ? '\t' : ' '.repeat(m[1].length);
}

const missing = (id: string) => new DataFileError(`No entry "${id}" in this file.`);
const notAList = () => new DataFileError('This file is not a list of entries.');

/// Where an entry stands in the parsed value: [] for a single file, its key in a map, its index
/// in a list; null when it is not there.
function entryPath(value: unknown, shape: DataShape, id: string): (string | number)[] | null {
  if (shape === 'single') return [];
  if (shape === 'object') return isObject(value) && Object.hasOwn(value, id) ? [id] : null;
  if (!Array.isArray(value)) return null;
  const at = value.findIndex((item) => isObject(item) && itemId(item) === id);
  return at < 0 ? null : [at];
}

/// The JSON text with the object at `path` turned from `old` into `next`, edited in place: an
/// object inside it key by key, so a value set deep inside moves nothing around it.
function editJsonObject(text: string, path: JSONPath, old: EntryData, next: EntryData): string {
  const unit = jsonIndent(text);
  let out = text;
  // Removals leave the neighbours' lines as they are: formatting would re-flow them.
  for (const key of Object.keys(old)) if (!(key in next)) out = applyEdits(out, modify(out, [...path, key], undefined, {}));
  for (const [key, value] of Object.entries(next)) {
    const was = old[key];
    if (key in old && deepEqual(was, value)) continue;
    const tree = isObject(was) && isObject(value) ? parseTree(out) : undefined;
    if (tree && findNodeAtLocation(tree, [...path, key])?.type === 'object') out = editJsonObject(out, [...path, key], was as EntryData, value as EntryData);
    else out = setJsonMember(out, path, key, value, unit);
  }
  return out;
}

function printJson(original: string, value: unknown): string {
  const printed = JSON.stringify(value, null, jsonIndent(original));
  return keepLineEnds(original, /\r?\n$/.test(original) ? printed + '\n' : printed);
}

/// The whole stored object of an entry: the data, and in a list its `id` or `slug` as it was.
function storedObject(file: DataFile, value: unknown, path: (string | number)[], data: EntryData): unknown {
  if (file.shape === 'single') return data;
  if (file.shape === 'object') {
    const was = (value as EntryData)[path[0] as string];
    return isObject(was) ? data : 'value' in data && Object.keys(data).length === 1 ? data.value : data;
  }
  const was = (value as unknown[])[path[0] as number] as EntryData;
  return 'id' in was ? { id: was.id, ...data } : data;
}

function yamlOptions(text: string) {
  const indentLine = /^( +)(?!- )(?:"[^"]*"|'[^']*'|[^\s#"'][^:\n]*):(?:\s|$)/m.exec(text);
  let indent = indentLine ? indentLine[1].length : 0;
  if (indent === 0) {
    const spaces = [...text.matchAll(/^( +)\S/gm)].map((m) => m[1].length);
    indent = spaces.length > 0 ? Math.min(...spaces) : 2;
  }
  const under = /^( *)[^\s#-][^\n]*:[ \t]*\r?\n( *)- /m.exec(text);
  const indentSeq = under ? under[2].length > under[1].length : true;
  const flow = /[:-][ \t]+[[{]([ \t]?)[^\]}\s]/.exec(text);
  return { indent: Math.max(1, indent), indentSeq, flowCollectionPadding: flow ? flow[1] !== '' : true, lineWidth: 0 };
}

function printYaml(original: string, doc: Document): string {
  return keepLineEnds(original, doc.toString(yamlOptions(original)));
}

/// Where the YAML document keeps the entry, as a path for getIn/setIn; null when missing.
function yamlEntryPath(doc: Document, shape: DataShape, id: string): unknown[] | null {
  if (shape === 'single') return [];
  const contents = doc.contents;
  if (shape === 'object' && isMap(contents)) {
    const pair = contents.items.find((p) => String(isScalar(p.key) ? p.key.value : p.key) === id);
    return pair ? [pair.key] : null;
  }
  if (shape === 'array' && isSeq(contents)) {
    const at = contents.items.findIndex((item) => {
      const js = (item as { toJSON?: () => unknown })?.toJSON?.();
      return isObject(js) && itemId(js) === id;
    });
    return at < 0 ? null : [at];
  }
  return null;
}

/// The file's text with an entry's data replaced by `next`.
export function writeEntry(file: DataFile, id: string, next: EntryData): string {
  const entry = file.entries.find((e) => e.id === id);
  if (!entry) throw missing(id);
  if (file.format === 'json') {
    const value = JSON.parse(file.text) as unknown;
    const path = entryPath(value, file.shape, id);
    if (!path) throw missing(id);
    const stored = path.length === 0 ? value : path.reduce<unknown>((v, k) => (v as Record<string | number, unknown>)[k], value);
    const tree = parseTree(file.text);
    const node = tree ? findNodeAtLocation(tree, path) : undefined;
    if (node?.type === 'object' && isObject(stored)) {
      // A list item keeps the id it is found by; the form never holds it.
      const old = file.shape === 'array' ? Object.fromEntries(Object.entries(stored).filter(([k]) => k !== 'id')) : stored;
      return keepLineEnds(file.text, editJsonObject(file.text, path, old, next));
    }
    const whole = storedObject(file, value, path, next);
    if (path.length === 0) return printJson(file.text, whole);
    if (node && file.shape === 'object') return keepLineEnds(file.text, setJsonMember(file.text, [], id, whole, jsonIndent(file.text)));
    return printJson(file.text, whole);
  }
  const doc = takeDocument(file);
  const path = yamlEntryPath(doc, file.shape, id);
  if (!path) throw missing(id);
  const target = path.length === 0 ? doc.contents : doc.getIn(path, true);
  if (!isMap(target)) {
    doc.setIn(path, doc.createNode('value' in next && Object.keys(next).length === 1 ? next.value : next));
    return printYaml(file.text, doc);
  }
  const old = target.toJSON() as EntryData;
  for (const key of Object.keys(old)) if (key !== 'id' || file.shape !== 'array') if (!(key in next)) doc.deleteIn([...path, key]);
  for (const [key, value] of Object.entries(next)) if (!(key in old) || !deepEqual(old[key], value)) doc.setIn([...path, key], value);
  return printYaml(file.text, doc);
}

/// The file's text without an entry.
export function removeEntry(file: DataFile, id: string): string {
  if (file.shape === 'single') throw new DataFileError('A file that is one entry cannot lose it.');
  if (file.format === 'json') {
    const value = JSON.parse(file.text) as unknown;
    const path = entryPath(value, file.shape, id);
    if (!path) throw missing(id);
    return keepLineEnds(file.text, applyEdits(file.text, modify(file.text, path, undefined, {})));
  }
  const doc = takeDocument(file);
  const path = yamlEntryPath(doc, file.shape, id);
  if (!path) throw missing(id);
  doc.deleteIn(path);
  return printYaml(file.text, doc);
}

/// The file's text with a new entry: the end of a list, a new key of a map.
export function addEntry(file: DataFile, id: string, data: EntryData): string {
  if (file.shape === 'single') throw new DataFileError('A file that is one entry cannot hold another.');
  if (file.entries.some((e) => e.id === id)) throw new DataFileError(`An entry "${id}" already exists.`);
  if (file.format === 'json') {
    const value = JSON.parse(file.text) as unknown;
    const unit = jsonIndent(file.text);
    const text = Array.isArray(value) ? appendJsonItem(file.text, [], { id, ...data }, unit) : setJsonMember(file.text, [], id, data, unit);
    return keepLineEnds(file.text, text);
  }
  const doc = takeDocument(file);
  if (isMap(doc.contents)) doc.set(id, doc.createNode(data));
  else if (isSeq(doc.contents)) doc.add(doc.createNode({ id, ...data }));
  else throw notAList();
  return printYaml(file.text, doc);
}
