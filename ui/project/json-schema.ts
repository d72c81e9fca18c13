// Reading the JSON Schemas that the site's sync step generates per collection into field models.
// Only the shapes the generator writes are understood; the rules are applied to the parsed JSON
// directly, without a schema library.

export type FieldKind =
  | 'enum'
  | 'reference'
  | 'datetime'
  | 'date'
  | 'string'
  | 'integer'
  | 'number'
  | 'boolean'
  | 'array'
  | 'object'
  | 'image'
  | 'unknown';

export type SchemaField = {
  name: string;
  kind: FieldKind;
  required: boolean;
  nullable?: true;
  union?: true;
  format?: string;
  description?: string;
  default?: unknown;
  maxLength?: number;
  minLength?: number;
  maximum?: number;
  minimum?: number;
  minItems?: number;
  maxItems?: number;
  pattern?: string;
  dateText?: true;
  requiredKeys?: string[];
  enumValues?: string[];
  itemKind?: FieldKind;
  /// The fields of an object, and of each object of a list of objects.
  shape?: SchemaShape;
  itemShape?: SchemaShape;
  reference?: string;
  loose?: true;
  trims?: true;
  strictDate?: true;
  textImageObject?: true;
  builtin?: true;
  stale?: true;
  /// Required by the configuration but not by the stale schema that entries were checked with.
  newlyRequired?: true;
};

export type SchemaShape = { fields: Record<string, SchemaField>; order: string[] };

export type CollectionSchemaModel = {
  collection: string;
  fields: Record<string, SchemaField>;
  order: string[];
  synced: boolean;
  stale?: true;
};

type Node = Record<string, unknown>;
const isNode = (v: unknown): v is Node => v !== null && typeof v === 'object' && !Array.isArray(v);
const MAX_REFS = 8;
const DEPTH = 4;

// A schema with its `$ref`s replaced by their definitions, the referring keys winning.
function resolve(schema: Node, defs: Node): Node {
  let s = schema;
  for (let n = 0; typeof s.$ref === 'string'; n++) {
    const { $ref, ...own } = s;
    // A chain longer than the limit ends here; its last reference is ignored, also by the later
    // steps that resolve the same schema again.
    if (n === MAX_REFS) return own;
    const def = defs[$ref.replace(/^#\/definitions\//, '')];
    if (!isNode(def)) break;
    s = { ...def, ...own };
  }
  return s;
}

function typesOf(s: Node): string[] {
  if (Array.isArray(s.type)) return s.type.filter((t): t is string => typeof t === 'string' && t !== 'null');
  return typeof s.type === 'string' ? [s.type] : [];
}

const alternativesOf = (s: Node): Node[] | null => {
  const list = Array.isArray(s.anyOf) ? s.anyOf : Array.isArray(s.oneOf) ? s.oneOf : null;
  return list ? list.filter(isNode) : null;
};

function stringChoices(alts: Node[]): string[] | null {
  const out: string[] = [];
  for (const a of alts) {
    if (typeof a.const === 'string') out.push(a.const);
    else if (Array.isArray(a.enum) && a.enum.every((e) => typeof e === 'string')) out.push(...(a.enum as string[]));
    else return null;
  }
  return out.length > 0 ? out : null;
}

function isReferenceUnion(alts: Node[], defs: Node): boolean {
  const resolved = alts.map((a) => resolve(a, defs));
  const hasString = resolved.some((a) => typesOf(a).includes('string') && a.type === 'string');
  const hasObject = resolved.some((a) => a.type === 'object' && isNode(a.properties) && 'collection' in a.properties);
  return hasString && hasObject;
}

const isNullType = (s: Node) => s.type === 'null';
const hasMembers = (s: Node) => Object.keys(s).length > 0;

function effective(schema: Node, defs: Node): Node {
  let s = resolve(schema, defs);
  for (let round = 0; round < DEPTH; round++) {
    const alts = alternativesOf(s);
    if (!alts || stringChoices(alts) || isReferenceUnion(alts, defs)) break;
    const left = alts.map((a) => resolve(a, defs)).filter((a) => !isNullType(a) && hasMembers(a));
    if (left.length === 0) break;
    const next: Node = { ...left[0] };
    if (next.description === undefined && s.description !== undefined) next.description = s.description;
    if (next.default === undefined && s.default !== undefined) next.default = s.default;
    s = next;
  }
  return s;
}

// The kind of a schema. The `$ref` names on the current path end a definition that refers to
// itself through its alternatives; without such a cycle the depth never matters.
function kindOf(schema: Node, defs: Node, seen: readonly string[] = []): FieldKind {
  if (typeof schema.$ref === 'string') {
    if (seen.includes(schema.$ref)) return 'unknown';
    seen = [...seen, schema.$ref];
  }
  const s = resolve(schema, defs);
  if (Array.isArray(s.enum) && s.enum.length > 0) return 'enum';
  const alts = alternativesOf(s);
  if (alts) {
    if (stringChoices(alts)) return 'enum';
    if (isReferenceUnion(alts, defs)) return 'reference';
    const pick =
      alts.find((a) => {
        const t = Array.isArray(a.type) ? a.type : typeof a.type === 'string' ? [a.type] : [];
        return !t.includes('null') || t.length > 1;
      }) ?? alts[0];
    if (pick) return kindOf(pick, defs, seen);
  }
  if (Array.isArray(s.allOf) && s.allOf.length > 0 && isNode(s.allOf[0])) return kindOf(s.allOf[0], defs, seen);
  const t = typesOf(s)[0];
  if (t === 'string') return s.format === 'date-time' ? 'datetime' : s.format === 'date' ? 'date' : 'string';
  if (t === 'integer' || t === 'number' || t === 'boolean' || t === 'array' || t === 'object') return t;
  return 'unknown';
}

function nullable(schema: Node, defs: Node, depth = 0): boolean {
  const s = resolve(schema, defs);
  if (!hasMembers(s) || s.type === 'null' || (Array.isArray(s.type) && s.type.includes('null'))) return true;
  if (depth >= DEPTH) return false;
  return (alternativesOf(s) ?? []).some((a) => nullable(a, defs, depth + 1));
}

const onlyNull = (s: Node) => s.type === 'null' || (Array.isArray(s.type) && s.type.length === 1 && s.type[0] === 'null');

function union(schema: Node, defs: Node, depth = 0): boolean {
  const s = resolve(schema, defs);
  if (typesOf(s).length > 1) return true;
  const alts = alternativesOf(s);
  if (!alts || depth > DEPTH || stringChoices(alts) || isReferenceUnion(alts, defs)) return false;
  const left = alts.map((a) => resolve(a, defs)).filter((a) => hasMembers(a) && !onlyNull(a));
  if (left.length > 1) return true;
  return left.length === 1 && union(left[0], defs, depth + 1);
}

function enumValues(schema: Node, defs: Node): string[] | null {
  const s = resolve(schema, defs);
  if (Array.isArray(s.enum)) {
    const strings = s.enum.filter((e): e is string => typeof e === 'string');
    if (strings.length > 0) return strings;
  }
  const alts = alternativesOf(s);
  return alts ? stringChoices(alts) : null;
}

function mergeAllOf(schema: Node, defs: Node, depth = 0): Node {
  const s = resolve(schema, defs);
  if (!Array.isArray(s.allOf) || depth > MAX_REFS) return s;
  const properties: Node = isNode(s.properties) ? { ...s.properties } : {};
  const required: string[] = Array.isArray(s.required) ? s.required.filter((r): r is string => typeof r === 'string') : [];
  for (const member of s.allOf.filter(isNode)) {
    const m = mergeAllOf(member, defs, depth + 1);
    if (isNode(m.properties)) Object.assign(properties, m.properties);
    if (Array.isArray(m.required)) required.push(...m.required.filter((r): r is string => typeof r === 'string'));
  }
  return { ...s, properties, required };
}

const parse = (text: string): unknown => {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
};

function findEntry(node: unknown, defs: Node, depth: number, seen: readonly string[]): Node | null {
  if (!isNode(node) || depth > DEPTH) return null;
  if (typeof node.$ref === 'string') {
    if (seen.includes(node.$ref)) return null;
    const def = defs[node.$ref.replace(/^#\/definitions\//, '')];
    return isNode(def) ? findEntry(def, defs, depth + 1, [...seen, node.$ref]) : null;
  }
  if (Array.isArray(node.anyOf)) {
    for (const alt of node.anyOf) {
      const got = findEntry(alt, defs, depth + 1, seen);
      if (got) return got;
    }
    return null;
  }
  if (node.type === 'array' && isNode(node.items)) return node.items;
  if (node.type === 'object' && isNode(node.additionalProperties)) {
    const props = isNode(node.properties) ? Object.keys(node.properties).filter((k) => k !== '$schema') : [];
    if (props.length === 0) return node.additionalProperties;
  }
  return null;
}

/// The entry schema of a data collection's generated schema (a list or record of entries), as
/// text with the root's definitions; any other text comes back unchanged.
export function unwrapEntrySchema(text: string): string {
  const root = parse(text);
  if (!isNode(root)) return text;
  const defs = isNode(root.definitions) ? root.definitions : {};
  const entry = findEntry(root, defs, 0, []);
  if (!entry) return text;
  return JSON.stringify({ ...entry, definitions: root.definitions ?? {} });
}

/// The field model of one collection's generated schema, or null when the text is no schema.
export function readCollectionSchema(name: string, text: string): CollectionSchemaModel | null {
  const root = parse(text);
  if (!isNode(root)) return null;
  const defs = isNode(root.definitions) ? root.definitions : {};
  let object: Node | null = null;
  if (typeof root.$ref === 'string') {
    const def = defs[root.$ref.replace(/^#\/definitions\//, '')];
    if (isNode(def)) object = def;
  } else if (isNode(root.properties)) object = { properties: root.properties, required: root.required };
  else if (Object.keys(defs).length === 1 && isNode(Object.values(defs)[0])) object = Object.values(defs)[0] as Node;
  if (!object) return null;
  const shape = readShape(object, defs, 0);
  return shape && { collection: name, fields: shape.fields, order: shape.order, synced: true };
}

// The fields of an object schema; null when it has no properties. The fields of the objects in
// it are read as deep as the schema's other readings go.
function readShape(object: Node, defs: Node, depth: number): SchemaShape | null {
  const merged = mergeAllOf(object, defs);
  if (!isNode(merged.properties)) return null;
  const required = new Set(Array.isArray(merged.required) ? merged.required : []);
  const fields: Record<string, SchemaField> = {};
  const order: string[] = [];
  for (const [prop, raw] of Object.entries(merged.properties)) {
    if ((depth === 0 && (prop === '$schema' || prop === 'collection')) || !isNode(raw)) continue;
    const e = effective(raw, defs);
    const kind = kindOf(e, defs);
    const f: SchemaField = { name: prop, kind, required: required.has(prop) };
    if (nullable(raw, defs)) f.nullable = true;
    if (union(raw, defs)) f.union = true;
    if (kind === 'string' && typeof e.format === 'string') f.format = e.format;
    if (typeof e.description === 'string' && e.description !== '') f.description = e.description;
    if (e.default !== undefined) f.default = e.default;
    for (const key of ['maxLength', 'minLength', 'maximum', 'minimum', 'minItems', 'maxItems'] as const)
      if (typeof e[key] === 'number') f[key] = e[key] as number;
    if (typeof e.pattern === 'string') f.pattern = e.pattern;
    if ((kind === 'date' || kind === 'datetime') && !f.union && (f.pattern !== undefined || kind === 'date')) f.dateText = true;
    if (kind === 'object' && Array.isArray(e.required) && e.required.length > 0)
      f.requiredKeys = e.required.filter((r): r is string => typeof r === 'string');
    const values = enumValues(e, defs);
    if (values) f.enumValues = values;
    if (kind === 'array' && isNode(e.items)) {
      const items = effective(e.items, defs);
      f.itemKind = kindOf(items, defs);
      const itemValues = enumValues(items, defs);
      if (itemValues) f.enumValues = itemValues;
      const itemShape = f.itemKind === 'object' && depth < DEPTH ? readShape(items, defs, depth + 1) : null;
      if (itemShape) f.itemShape = itemShape;
    }
    const shape = kind === 'object' && depth < DEPTH ? readShape(e, defs, depth + 1) : null;
    if (shape) f.shape = shape;
    const key = prop.toLowerCase();
    fields[key] = f;
    order.push(prop);
  }
  return { fields, order };
}
