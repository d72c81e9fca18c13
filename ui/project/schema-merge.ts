// One field model per collection, from two sources: the generated JSON schemas (exact when
// present) and the zod text of the content configuration (always at hand, partly understood).
// Some facts only the zod text tells (images, references, optional fields, coercion, date
// styles); they are laid over the generated model as hints.

import {
  bracketBody,
  bracketEnd,
  configCollections,
  methodChain,
  objectEntry,
  readZodObject,
  schemaExpression,
  topLevelItems,
  usesDocsSchema,
  type ChainCall,
  type ConfigCollection,
} from '../core/text/config-scan';
import { readCollectionSchema, unwrapEntrySchema, type CollectionSchemaModel, type FieldKind, type SchemaField } from './json-schema';

export type CollectionSchema = { name: string; json: string; stale?: boolean };

export type ZodHint = {
  name: string;
  image?: true;
  reference?: string;
  array?: true;
  alternatives?: true;
  optional?: true;
  loose?: true;
  trims?: true;
  textImageObject?: true;
  dateText?: true;
  strictDate?: true;
};

const MAX_DEPTH = 6;
const FIELD_DEPTH = 4;
const OPTIONAL_CALLS = new Set(['optional', 'nullish', 'default', 'prefault', 'catch']);
const SKIPPED_FIELDS = new Set(['loader', 'schema', 'type']);

type Head = { kind: 'z' | 'image' | 'reference' | 'ident'; target?: string; chain: ChainCall[] };

// What an expression starts with, and the method chain after it.
function headOf(expr: string): Head | null {
  const e = expr.trim();
  if (/^z\s*[.?]/.test(e)) return { kind: 'z', chain: methodChain(e, 1) };
  const im = /^image\s*\(\s*\)/.exec(e);
  if (im) return { kind: 'image', chain: methodChain(e, im[0].length) };
  const rm = /^reference\s*\(\s*(["'`])([\w-]+)\1\s*\)/.exec(e);
  if (rm) return { kind: 'reference', target: rm[2], chain: methodChain(e, rm[0].length) };
  const id = /^[\p{L}_$][\p{L}\p{Nd}_$]*/u.exec(e);
  if (!id) return null;
  let end = id[0].length;
  const k = e.slice(end).search(/\S/);
  if (k >= 0 && e[end + k] === '(') {
    const close = bracketEnd(e, end + k);
    if (close > 0) end = close;
  }
  return { kind: 'ident', chain: methodChain(e, end) };
}

const args = (call: ChainCall | undefined) => topLevelItems(call?.args ?? '');

/// Whether a zod expression lets the field be left out.
export function isOptional(expr: string, depth = 0): boolean {
  if (depth > MAX_DEPTH) return false;
  const head = headOf(expr);
  if (!head) return false;
  let rest = head.chain;
  if (head.kind === 'z') {
    const first = head.chain[0];
    if (!first) return false;
    if (first.name === 'optional' || first.name === 'nullish') return true;
    if (first.name === 'preprocess' && isOptional(args(first)[1] ?? '', depth + 1)) return true;
    if (first.name === 'nullable' && isOptional(args(first)[0] ?? '', depth + 1)) return true;
    rest = head.chain.slice(1);
  }
  return rest.some((c) => OPTIONAL_CALLS.has(c.name));
}

type Media = { kind: 'image' | 'reference'; reference?: string; array?: true; alternatives?: true };

const isNullish = (e: string) => /^z\s*\.\s*(null|undefined)\s*\(\s*\)$/.test(e.trim());

/// The image or reference a zod expression stands for, with its array and alternatives marks.
export function detectMedia(expr: string, depth = 0): Media | null {
  if (depth > MAX_DEPTH) return null;
  const head = headOf(expr);
  if (!head || head.kind === 'ident') return null;
  let found: Media | null = null;
  let chain = head.chain;
  if (head.kind === 'image') found = { kind: 'image' };
  else if (head.kind === 'reference') found = { kind: 'reference', reference: head.target };
  else {
    const first = head.chain[0];
    if (!first) return null;
    chain = head.chain.slice(1);
    const a = args(first);
    if (first.name === 'optional' || first.name === 'nullable' || first.name === 'nullish') found = detectMedia(a[0] ?? '', depth + 1);
    else if (first.name === 'preprocess') found = detectMedia(a[1] ?? '', depth + 1);
    else if (first.name === 'array') {
      found = detectMedia(a[0] ?? '', depth + 1);
      if (found) found = { ...found, array: true };
    } else if (first.name === 'union' && a[0]?.startsWith('[')) {
      const options = topLevelItems(bracketBody(a[0], 0)).filter((o) => !isNullish(o));
      for (const o of options) {
        found = detectMedia(o, depth + 1);
        if (found) break;
      }
      if (found && options.length > 1) found = { ...found, alternatives: true };
    }
  }
  for (const call of chain) {
    if (call.name === 'array' && found) found = { ...found, array: true };
    else if (call.name === 'or') {
      const x = args(call)[0] ?? '';
      if (isNullish(x)) continue;
      if (found) found = { ...found, alternatives: true };
      else {
        const adopted = detectMedia(x, depth + 1);
        if (adopted) found = { ...adopted, alternatives: true };
      }
    }
  }
  return found;
}

function ownImageFunction(source: string): boolean {
  return (
    /(?<![\p{L}\p{Nd}_$])(?:const|let|var)\s+image\s*=/u.test(source) ||
    /(?:export\s+)?(?:async\s+)?function\s+image\s*\(/.test(source) ||
    /import\s*\{[^}]*(?<![\p{L}\p{Nd}_$])image(?![\p{L}\p{Nd}_$])[^}]*\}\s*from/u.test(source)
  );
}

const takesImage = (schemaExpr: string) =>
  /^(?:async\s+)?(?:\(\s*\{[^}]*\bimage\b[^}]*\}|function\s*[\p{L}_$]*\s*\(\s*\{[^}]*\bimage\b)/u.test(schemaExpr.trim());

function textImageObject(expr: string): boolean {
  const m = /^z\s*\.\s*object\s*\(\s*\{/.exec(expr);
  if (!m) return false;
  for (const piece of topLevelItems(bracketBody(expr, m[0].length - 1))) {
    const e = objectEntry(piece);
    if (e && ['src', 'url', 'path', 'file'].includes(e.key) && /^z\s*\.\s*string\s*\(/.test(e.value) && !e.value.includes('image('))
      return true;
  }
  return false;
}

function hintOf(name: string, expr: string, imageCounts: boolean, requiredCalled: boolean): ZodHint | null {
  const h: ZodHint = { name };
  let facts = false;
  const media = detectMedia(expr);
  if (media && (media.kind === 'reference' || imageCounts)) {
    if (media.kind === 'image') h.image = true;
    else h.reference = media.reference ?? '';
    if (media.array) h.array = true;
    if (media.alternatives) h.alternatives = true;
    facts = true;
  }
  const set = (key: 'optional' | 'loose' | 'trims' | 'textImageObject' | 'dateText' | 'strictDate') => {
    h[key] = true;
    facts = true;
  };
  if (!requiredCalled && isOptional(expr)) set('optional');
  if (/z\s*\.\s*coerce\s*\.\s*(string|boolean|bigint)|preprocess\(|\.catch\(/.test(expr)) set('loose');
  if (expr.includes('.trim(')) set('trims');
  if (textImageObject(expr)) set('textImageObject');
  if (!/\.or\(|union\(|coerce|preprocess\(/.test(expr)) {
    if (/z\.iso\.date\(|z\.iso\.datetime\(|z\.string\(\)\.date\(|z\.string\(\)\.datetime\(/.test(expr)) set('dateText');
    else if (expr.includes('z.date()') && !expr.includes('z.string(') && !expr.includes('z.number(')) set('strictDate');
  }
  return facts ? h : null;
}

/// The hints of every collection of the configuration, by collection name.
export function configHints(source: string): Map<string, ZodHint[]> {
  const out = new Map<string, ZodHint[]>();
  const own = ownImageFunction(source);
  for (const c of configCollections(source)) {
    const expr = schemaExpression(source, c.body);
    const imageCounts = !own || takesImage(expr);
    const requiredCalled = expr.includes('.required(');
    const hints: ZodHint[] = [];
    for (const f of readZodObject(source, expr).fields) {
      if (SKIPPED_FIELDS.has(f.name)) continue;
      const h = hintOf(f.name, f.value.trim(), imageCounts, requiredCalled);
      if (h) hints.push(h);
    }
    if (hints.length > 0) out.set(c.name, hints);
  }
  return out;
}

function applyHints(model: CollectionSchemaModel, hints: ZodHint[]) {
  for (const h of hints) {
    const key = h.name.toLowerCase();
    const f = model.fields[key];
    const media: FieldKind | null = h.image ? 'image' : h.reference !== undefined ? 'reference' : null;
    if (!media) {
      if (!f) continue;
      if (h.optional) f.required = false;
      if (h.loose) f.loose = true;
      if (h.trims) f.trims = true;
      const dated = (f.kind === 'date' || f.kind === 'datetime') && !f.union;
      if (dated && h.dateText) f.dateText = true;
      if (dated && h.strictDate && !f.dateText) f.strictDate = true;
      if (h.textImageObject && f.kind === 'object') f.textImageObject = true;
      continue;
    }
    if (f) {
      if (h.array || f.kind === 'array') {
        f.kind = 'array';
        f.itemKind = media;
      } else f.kind = media;
      const target = h.reference || f.reference;
      if (media === 'reference' && target !== undefined) f.reference = target;
      if (h.alternatives) f.union = true;
      if (h.optional) f.required = false;
    } else {
      const made: SchemaField = h.array ? { name: h.name, kind: 'array', itemKind: media, required: false } : { name: h.name, kind: media, required: false };
      if (media === 'reference') made.reference = h.reference;
      if (h.alternatives) made.union = true;
      model.fields[key] = made;
      model.order.push(h.name);
    }
  }
}

// The chain of a zod expression after `z`, `z.coerce.` stepped over.
function zChain(expr: string): { chain: ChainCall[]; coerced: boolean } {
  let chain = methodChain(expr.trim(), 1);
  let coerced = false;
  if (chain[0]?.name === 'coerce' && chain[0].args === null) {
    coerced = true;
    chain = chain.slice(1);
  }
  return { chain, coerced };
}

const leadingNumber = (text: string | null | undefined): number | undefined => {
  const m = /^\s*(-?\d+(?:\.\d+)?)/.exec(text ?? '');
  return m ? Number(m[1]) : undefined;
};

const quoted = (text: string) => /^(["'`])([^"'`]*)\1$/.exec(text.trim())?.[2] ?? null;

// The first `.array()` at parenthesis depth zero, or -1.
function topLevelArrayCall(expr: string): number {
  let depth = 0;
  for (let i = 0; i < expr.length; i++) {
    const c = expr[i];
    if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') depth--;
    else if (depth === 0 && expr.startsWith('.array()', i)) return i;
  }
  return -1;
}

/// One zod field expression read into a field model; null when nothing is understood.
export function readZodField(name: string, expr: string, forced = false, depth = 0): SchemaField | null {
  const e = expr.trim();
  if (e === '' || depth > FIELD_DEPTH) return null;
  const base: SchemaField = { name, kind: 'unknown', required: !((isOptional(e) && !forced) || e.includes('.default(')) };
  if (/\.nullable\(|\.nullish\(/.test(e) || /^z\s*\.\s*(nullable|nullish)\s*\(/.test(e)) base.nullable = true;
  if (e.includes('.or(') || /^z\s*\.\s*union\s*\(/.test(e)) base.union = true;
  const media = detectMedia(e);
  if (media) {
    if (media.array) {
      base.kind = 'array';
      base.itemKind = media.kind;
    } else base.kind = media.kind;
    if (media.kind === 'reference') base.reference = media.reference;
    return base;
  }
  if (!/^z\s*[.?]/.test(e)) return null;
  const arrayAt = topLevelArrayCall(e);
  if (arrayAt >= 0) {
    const item = readZodField(name, e.slice(0, arrayAt), true, depth + 1);
    base.kind = 'array';
    if (item) {
      base.itemKind = item.kind;
      if (item.enumValues) base.enumValues = item.enumValues;
    }
    return base;
  }
  const { chain, coerced } = zChain(e);
  const [type, ...rest] = chain;
  if (!type) return null;
  const later = (n: string) => rest.find((c) => c.name === n);
  const has = (n: string) => rest.some((c) => c.name === n);
  switch (type.name) {
    case 'optional':
    case 'nullable':
    case 'nullish': {
      const inner = readZodField(name, args(type)[0] ?? '', forced, depth + 1);
      if (!inner) return base;
      inner.required = base.required && inner.required;
      if (base.nullable) inner.nullable = true;
      if (base.union) inner.union = true;
      return inner;
    }
    case 'string': {
      base.kind = 'string';
      if (has('datetime')) {
        base.kind = 'datetime';
        base.dateText = true;
      } else if (has('date')) {
        base.kind = 'date';
        base.dateText = true;
      } else if (has('url')) base.format = 'uri';
      else if (has('email')) base.format = 'email';
      const regex = later('regex');
      if (regex) {
        const m = /^\s*\/(.*)\/[a-z]*\s*$/s.exec(regex.args ?? '');
        base.pattern = m ? m[1] : '(?!)';
      }
      const min = leadingNumber(later('min')?.args) ?? (has('nonempty') ? 1 : undefined);
      if (min !== undefined) base.minLength = min;
      const max = leadingNumber(later('max')?.args);
      if (max !== undefined) base.maxLength = max;
      if (has('trim')) base.trims = true;
      return base;
    }
    case 'number':
    case 'bigint': {
      base.kind = has('int') ? 'integer' : 'number';
      let min = leadingNumber(later('min')?.args) ?? leadingNumber(later('gte')?.args);
      const max = leadingNumber(later('max')?.args) ?? leadingNumber(later('lte')?.args);
      if (min === undefined && has('positive')) min = 1;
      if (min === undefined && has('nonnegative')) min = 0;
      if (min !== undefined) base.minimum = min;
      if (max !== undefined) base.maximum = max;
      return base;
    }
    case 'boolean':
      base.kind = 'boolean';
      return base;
    case 'date':
      base.kind = 'date';
      if (!coerced) base.strictDate = true;
      return base;
    case 'enum': {
      const list = args(type)[0];
      if (!list?.startsWith('[')) return base;
      const values = topLevelItems(bracketBody(list, 0)).flatMap((v) => quoted(v) ?? []);
      base.kind = 'enum';
      base.enumValues = values;
      return base;
    }
    case 'nativeEnum':
      return base;
    case 'literal': {
      const v = (args(type)[0] ?? '').trim();
      const q = quoted(v);
      if (q != null) return { ...base, kind: 'enum', enumValues: [q] };
      if (v === 'true' || v === 'false') return { ...base, kind: 'boolean' };
      return null;
    }
    case 'array': {
      base.kind = 'array';
      const item = readZodField(name, args(type)[0] ?? '', true, depth + 1);
      if (item) {
        base.itemKind = item.kind;
        if (item.enumValues) base.enumValues = item.enumValues;
      }
      const min = leadingNumber(later('min')?.args) ?? (has('nonempty') ? 1 : undefined);
      if (min !== undefined) base.minItems = min;
      const max = leadingNumber(later('max')?.args);
      if (max !== undefined) base.maxItems = max;
      return base;
    }
    case 'object': {
      base.kind = 'object';
      const obj = args(type)[0];
      if (obj?.startsWith('{')) {
        base.requiredKeys = topLevelItems(bracketBody(obj, 0)).flatMap((p) => {
          const entry = objectEntry(p);
          return entry && !isOptional(entry.value) && !entry.value.includes('.default(') ? [entry.key] : [];
        });
      }
      return base;
    }
    default:
      return null;
  }
}

const builtin = (name: string, kind: FieldKind, description: string, extra: Partial<SchemaField> = {}): SchemaField => ({
  name,
  kind,
  required: false,
  builtin: true,
  description,
  ...extra,
});

/// The built-in fields of the documentation theme's schema, in its order.
export function docsBuiltinFields(): SchemaField[] {
  return [
    builtin('title', 'string', 'The page title, also used in the sidebar unless sidebar.label is set.', { required: true }),
    builtin('description', 'string', 'Used in search results and link previews.'),
    builtin('slug', 'string', "Replaces the page's URL."),
    builtin('template', 'enum', 'splash is a wide layout without sidebars.', { enumValues: ['doc', 'splash'], default: 'doc' }),
    builtin('draft', 'boolean', 'Left out of production builds.', { default: false }),
    builtin('pagefind', 'boolean', 'Include the page in site search.', { default: true }),
    builtin('sidebar', 'object', "The page's order, label, badge, or hidden flag in the sidebar."),
    builtin('hero', 'object', 'A large header, usually on a splash page.'),
    builtin('banner', 'object', 'A notice across the top of the page.'),
    builtin('tableOfContents', 'unknown', 'false hides it; minHeadingLevel and maxHeadingLevel set its range.'),
    builtin('lastUpdated', 'unknown', 'A date, or false to hide it.'),
    builtin('editUrl', 'unknown', 'A URL for the edit link, or false to hide it.'),
    builtin('prev', 'unknown', 'false, a label, or a link and label for the previous page.'),
    builtin('next', 'unknown', 'false, a label, or a link and label for the next page.'),
    builtin('head', 'array', "Extra tags for the page's head.", { itemKind: 'object' }),
  ];
}

export const DOCS_BUILTIN_NAMES = docsBuiltinFields().map((f) => f.name);

// A collection's model read from its zod text, as a site without generated schemas has it.
function configModel(src: string, c: ConfigCollection, hints: Map<string, ZodHint[]>): CollectionSchemaModel {
  const expr = schemaExpression(src, c.body);
  const forced = expr.includes('.required(');
  const model: CollectionSchemaModel = { collection: c.name, fields: {}, order: [], synced: false };
  for (const f of readZodObject(src, expr).fields) {
    if (SKIPPED_FIELDS.has(f.name) || model.fields[f.name.toLowerCase()]) continue;
    const field = readZodField(f.name, f.value, forced);
    if (!field) continue;
    model.fields[f.name.toLowerCase()] = field;
    model.order.push(f.name);
  }
  applyHints(model, hints.get(c.name) ?? []);
  return model;
}

// The fields the configuration requires that the stale schema did not: the entries written
// before lack them, and the build will say so.
function markNewlyRequired(model: CollectionSchemaModel, before: CollectionSchemaModel) {
  for (const [key, f] of Object.entries(model.fields))
    if (f.required && !f.loose && before.fields[key]?.required !== true) f.newlyRequired = true;
}

/// The field models of every collection, by lower-cased collection name. A stale generated
/// schema gives way to the configuration's own reading of the collection when it has fields.
export function mergeCollectionSchemas(schemas: CollectionSchema[], source: string | null): Map<string, CollectionSchemaModel> {
  const src = source ?? '';
  const hints = configHints(src);
  const collections = configCollections(src).filter((c) => c.body.trim() !== '');
  const out = new Map<string, CollectionSchemaModel>();
  for (const s of schemas) {
    if (typeof s.name !== 'string' || typeof s.json !== 'string') continue;
    const model = readCollectionSchema(s.name, unwrapEntrySchema(s.json));
    if (!model) continue;
    applyHints(model, hints.get(s.name) ?? []);
    if (s.stale === true) {
      const defined = collections.find((c) => c.name.toLowerCase() === s.name.toLowerCase());
      const learned = defined ? configModel(src, defined, hints) : null;
      if (learned && learned.order.length > 0) {
        markNewlyRequired(learned, model);
        learned.stale = true;
        out.set(s.name.toLowerCase(), learned);
        continue;
      }
      model.stale = true;
      for (const f of Object.values(model.fields)) f.stale = true;
    }
    out.set(s.name.toLowerCase(), model);
  }
  for (const c of collections) if (!out.has(c.name.toLowerCase())) out.set(c.name.toLowerCase(), configModel(src, c, hints));
  for (const [name, list] of hints) {
    if (out.has(name.toLowerCase())) continue;
    const model: CollectionSchemaModel = { collection: name, fields: {}, order: [], synced: false };
    applyHints(model, list);
    out.set(name.toLowerCase(), model);
  }
  for (const c of collections) {
    if (!usesDocsSchema(schemaExpression(src, c.body))) continue;
    const model = out.get(c.name.toLowerCase());
    if (!model) continue;
    if (model.synced) {
      for (const name of DOCS_BUILTIN_NAMES) {
        const f = model.fields[name.toLowerCase()];
        if (f) f.builtin = true;
      }
    } else {
      for (const f of docsBuiltinFields()) {
        if (model.fields[f.name.toLowerCase()]) continue;
        model.fields[f.name.toLowerCase()] = f;
        model.order.push(f.name);
      }
      model.synced = false;
    }
  }
  return out;
}

/// The input of the properties form for a field, or null when the form has none.
export function propertyInputType(field: Pick<SchemaField, 'kind' | 'itemKind'>): string | null {
  switch (field.kind) {
    case 'boolean':
      return 'checkbox';
    case 'number':
    case 'integer':
      return 'number';
    case 'date':
      return 'date';
    case 'datetime':
      return 'datetime';
    case 'array':
      return field.itemKind === 'object' || field.itemKind === 'unknown' ? null : 'multitext';
    case 'image':
    case 'reference':
    case 'enum':
    case 'string':
      return 'text';
    default:
      return null;
  }
}
