// Reading the site's content configuration as text. Nothing here runs the file: collections,
// their schemas and loaders are found by walking the code characters (outside strings, comments
// and regular-expression literals) and following the few shapes a configuration takes. Every
// function is pure and answers an empty result instead of failing.

export type ConfigCollection = { name: string; body: string; pos: number };
export type ZodFieldText = { name: string; value: string };
export type ZodObjectReading = { fields: ZodFieldText[]; complete: boolean };
export type CollectionConfigInfo = {
  keys: string[];
  complete: boolean;
  fieldValues: Record<string, string>;
  allowsMdx: boolean;
  base: string;
  customId: boolean;
  starlightDocs: boolean;
  patterns: string[] | null;
  loader: string;
};

const ID_CHAR = /[\p{L}\p{Nd}_$]/u;
const isIdChar = (c: string | undefined) => c !== undefined && ID_CHAR.test(c);
const REGEX_AFTER = new Set('(,=:[!&|?{};+-*%<>~^');
const REGEX_WORDS = ['return', 'typeof', 'case', 'do', 'else', 'in', 'of', 'new', 'delete', 'void', 'throw', 'yield', 'await'];

type Scan = { code: Uint8Array; blanked: string };
const scanCache = new Map<string, Scan>();

// Texts are scanned again and again (every bracket and split of a reading); the last few stay.
function scan(text: string): Scan {
  const hit = scanCache.get(text);
  if (hit) return hit;
  const done = scanText(text);
  if (scanCache.size >= 32) scanCache.delete(scanCache.keys().next().value!);
  scanCache.set(text, done);
  return done;
}

function scanText(text: string): Scan {
  const n = text.length;
  const code = new Uint8Array(n);
  const blank: string[] = [];
  let last = 0; // start of the text not yet copied into `blank`
  let prev = ''; // the previous significant character
  const blankOut = (from: number, to: number) => {
    blank.push(text.slice(last, from), text.slice(from, to).replace(/[^\n]/g, ' '));
    last = to;
  };
  let i = 0;
  while (i < n) {
    const c = text[i];
    if (c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f' || c === '\v' || c === '\u00a0' || c === '\ufeff') {
      i++;
      continue;
    }
    const next = text[i + 1];
    if (c === '/' && next === '/') {
      let end = text.indexOf('\n', i);
      if (end < 0) end = n;
      blankOut(i, end);
      i = end;
      continue;
    }
    if (c === '/' && next === '*') {
      const close = text.indexOf('*/', i + 2);
      const end = close < 0 ? n : close + 2;
      blankOut(i, end);
      i = end;
      continue;
    }
    if (c === '"' || c === "'" || c === '`') {
      let j = i + 1;
      while (j < n && text[j] !== c) j += text[j] === '\\' ? 2 : 1;
      i = Math.min(j + 1, n);
      prev = c;
      continue;
    }
    if (c === '/' && startsRegex(text, i, prev)) {
      const end = regexEnd(text, i);
      if (end > 0) {
        i = end;
        prev = '/';
        continue;
      }
    }
    code[i] = 1;
    prev = c;
    i++;
  }
  blank.push(text.slice(last));
  return { code, blanked: blank.join('') };
}

function startsRegex(text: string, i: number, prev: string): boolean {
  if (prev === '' || REGEX_AFTER.has(prev)) return true;
  if (!isIdChar(prev)) return false;
  const before = text.slice(Math.max(0, i - 12), i).trim();
  return REGEX_WORDS.some((w) => before.endsWith(w));
}

// The offset after a regular-expression literal starting at `i`, or -1 when a line ends first.
function regexEnd(text: string, i: number): number {
  let inClass = false;
  for (let j = i + 1; j < text.length; j++) {
    const c = text[j];
    if (c === '\n' || c === '\r') return -1;
    if (c === '\\') {
      j++;
      continue;
    }
    if (inClass) {
      if (c === ']') inClass = false;
    } else if (c === '[') inClass = true;
    else if (c === '/') {
      let k = j + 1;
      while (k < text.length && /[A-Za-z]/.test(text[k])) k++;
      return k;
    }
  }
  return -1;
}

/// The code positions of a script text: 1 where a character lies outside strings, comments and
/// regular-expression literals (white space counts as outside too only when it is code).
export function codePositions(text: string): Uint8Array {
  return scan(text).code;
}

/// The text with its comments replaced by spaces; line feeds stay, so offsets stay.
export function blankComments(text: string): string {
  return scan(text).blanked;
}

const CLOSER: Record<string, string> = { '{': '}', '[': ']', '(': ')' };

/// The text strictly inside the bracket opened at `open`, matched over code positions; empty
/// when the bracket is unmatched or a closer does not match.
export function bracketBody(text: string, open: number): string {
  const end = bracketEnd(text, open);
  return end < 0 ? '' : text.slice(open + 1, end - 1);
}

/// The offset just after the closer of the bracket at `open`, or -1.
export function bracketEnd(text: string, open: number): number {
  const first = CLOSER[text[open]];
  if (!first) return -1;
  const { code } = scan(text);
  const stack = [first];
  for (let i = open + 1; i < text.length; i++) {
    if (!code[i]) continue;
    const c = text[i];
    if (CLOSER[c]) stack.push(CLOSER[c]);
    else if (c === '}' || c === ']' || c === ')') {
      if (stack.pop() !== c) return -1;
      if (stack.length === 0) return i + 1;
    }
  }
  return -1;
}

/// The text split at commas outside brackets; pieces trimmed, empty ones dropped.
export function topLevelItems(text: string): string[] {
  const { code } = scan(text);
  const out: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    if (!code[i]) continue;
    const c = text[i];
    if (c === '{' || c === '[' || c === '(') depth++;
    else if (c === '}' || c === ']' || c === ')') depth = Math.max(0, depth - 1);
    else if (c === ',' && depth === 0) {
      out.push(text.slice(from, i));
      from = i + 1;
    }
  }
  out.push(text.slice(from));
  return out.map((s) => s.trim()).filter((s) => s !== '');
}

/// The offset after white space and comments from `i`.
export function skipFiller(text: string, i: number): number {
  for (;;) {
    while (i < text.length && /\s/.test(text[i])) i++;
    if (text.startsWith('//', i)) {
      const end = text.indexOf('\n', i);
      i = end < 0 ? text.length : end;
    } else if (text.startsWith('/*', i)) {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 2;
    } else return i;
  }
}

const IDENT = /^[\p{L}_$][\p{L}\p{Nd}_$]*/u;

/// A property of an object literal: a quoted or bare key with ":" gives its key and trimmed
/// value; a bare key alone is a shorthand (key, key); anything else is no property.
export function objectEntry(item: string): { key: string; value: string } | null {
  let i = skipFiller(item, 0);
  let key: string;
  const q = item[i];
  if (q === '"' || q === "'" || q === '`') {
    const close = item.indexOf(q, i + 1);
    if (close < 0) return null;
    key = item.slice(i + 1, close);
    if (/["'`]/.test(key)) return null;
    i = close + 1;
  } else {
    const m = IDENT.exec(item.slice(i));
    if (!m) return null;
    key = m[0];
    i += key.length;
    const rest = item.slice(i).trim();
    if (rest === '') return { key, value: key };
  }
  i = skipFiller(item, i);
  if (item[i] !== ':') return null;
  return { key, value: item.slice(i + 1).trim() };
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/// The offset of the value of the first `const`, `let` or `var` declaration of `name` that has
/// one (a type annotation skipped); -1 when none.
export function declarationValueAt(text: string, name: string): number {
  const blanked = blankComments(text);
  const re = new RegExp(`(?<![\\p{L}\\p{Nd}_$])(?:const|let|var)\\s+${escapeRe(name)}(?![\\p{L}\\p{Nd}_$])`, 'gu');
  for (const m of blanked.matchAll(re)) {
    const at = initializerAfter(blanked, m.index + m[0].length);
    if (at >= 0) return at;
  }
  return -1;
}

function initializerAfter(text: string, i: number): number {
  i = skipFiller(text, i);
  if (text[i] === '=') {
    if (text[i + 1] === '=' || text[i + 1] === '>') return -1;
    return skipFiller(text, i + 1);
  }
  if (text[i] !== ':') return -1;
  let depth = 0;
  for (let j = i + 1; j < text.length; j++) {
    const c = text[j];
    if (c === '=' && text[j + 1] === '>') {
      j++;
      continue;
    }
    if (c === '{' || c === '[' || c === '(' || c === '<') depth++;
    else if (c === '}' || c === ']' || c === ')' || c === '>') {
      if (--depth < 0) return -1;
    } else if (depth === 0) {
      if (c === ';' || c === ',') return -1;
      if (c === '=') return text[j + 1] === '=' ? -1 : skipFiller(text, j + 1);
    }
  }
  return -1;
}

export type ChainCall = { name: string; args: string | null; start: number; end: number };

/// The method chain after `i`: each `.name` (or `?.name`) with the text inside its parentheses.
export function methodChain(text: string, i: number): ChainCall[] {
  const out: ChainCall[] = [];
  for (;;) {
    let j = skipFiller(text, i);
    if (text.startsWith('?.', j)) j += 2;
    else if (text[j] === '.') j += 1;
    else return out;
    j = skipFiller(text, j);
    const m = IDENT.exec(text.slice(j));
    if (!m) return out;
    const start = j;
    j += m[0].length;
    const k = skipFiller(text, j);
    if (text[k] === '(') {
      const end = bracketEnd(text, k);
      if (end < 0) return out;
      out.push({ name: m[0], args: text.slice(k + 1, end - 1), start, end });
      i = end;
    } else {
      out.push({ name: m[0], args: null, start, end: j });
      i = j;
    }
  }
}

// --- Collections of the configuration

const DECL = /(?<![\p{L}\p{Nd}_$])(const|let|var)\s+([\p{L}_$][\p{L}\p{Nd}_$]*)/gu;

function collectionsObject(source: string): { inside: string; at: number } | null {
  const blanked = blankComments(source);
  const exportedList = /\bexport\s*\{[^}]*(?<![\p{L}\p{Nd}_$])collections(?![\p{L}\p{Nd}_$])[^}]*\}/u.test(blanked);
  const re = /(?<![\p{L}\p{Nd}_$])(export\s+)?(?:const|let|var)\s+collections(?![\p{L}\p{Nd}_$])/gu;
  for (const m of blanked.matchAll(re)) {
    if (!m[1] && !exportedList) continue;
    const at = initializerAfter(blanked, m.index + m[0].length);
    if (at < 0) continue;
    if (source[at] !== '{') continue;
    return { inside: bracketBody(source, at), at: at + 1 };
  }
  return null;
}

// The options object inside a `defineCollection(` call that starts at `at`.
function definitionBody(source: string, at: number): string {
  const paren = source.indexOf('(', at);
  const args = bracketBody(source, paren);
  const brace = args.indexOf('{');
  return brace < 0 ? '' : bracketBody(args, brace);
}

/// The collections of the configuration with their option bodies, in order of definition.
export function configCollections(source: string): ConfigCollection[] {
  const object = collectionsObject(source);
  if (object == null) return [];
  const blanked = blankComments(source);
  const declared = new Map<string, { body: string; pos: number }>();
  for (const m of blanked.matchAll(DECL)) {
    const at = initializerAfter(blanked, m.index + m[0].length);
    if (at < 0 || at - m.index > 200) continue;
    if (!source.startsWith('defineCollection', at) || source[skipFiller(source, at + 16)] !== '(') continue;
    if (!declared.has(m[2])) declared.set(m[2], { body: definitionBody(source, at), pos: m.index });
  }
  const out: ConfigCollection[] = [];
  let searchFrom = 0;
  for (const piece of topLevelItems(object.inside)) {
    const local = object.inside.indexOf(piece, searchFrom);
    const offset = object.at + local;
    searchFrom = local + piece.length;
    const entry = objectEntry(piece);
    if (!entry) continue;
    if (/^defineCollection\s*\(/.test(entry.value)) {
      out.push({ name: entry.key, body: definitionBody(entry.value, 0), pos: offset });
    } else if (IDENT.test(entry.value) && IDENT.exec(entry.value)![0] === entry.value) {
      const d = declared.get(entry.value);
      if (d) out.push({ name: entry.key, body: d.body, pos: d.pos });
    }
  }
  return out.sort((a, b) => a.pos - b.pos);
}

/// The first property of an object body with this key, or null.
export function propertyOf(body: string, key: string): string | null {
  for (const piece of topLevelItems(body)) {
    const e = objectEntry(piece);
    if (e && e.key === key) return e.value;
  }
  return null;
}

const isBareIdent = (s: string) => IDENT.exec(s)?.[0] === s;

/// The schema expression of a collection body (a named schema followed to its declaration).
export function schemaExpression(source: string, body: string): string {
  const value = propertyOf(body, 'schema');
  if (value == null) return '';
  if (!isBareIdent(value)) return value.trim();
  const at = declarationValueAt(source, value);
  return at < 0 ? '' : source.slice(at, at + 20000).trim();
}

export const usesDocsSchema = (expr: string) => expr.trim().startsWith('docsSchema(');

// --- Zod object fields

const MAX_ZOD_DEPTH = 8;

type Reading = { fields: ZodFieldText[]; complete: boolean };

function mergeFields(into: ZodFieldText[], more: ZodFieldText[]) {
  for (const f of more) {
    const at = into.findIndex((g) => g.name === f.name);
    if (at >= 0) into[at] = f;
    else into.push(f);
  }
}

// The index of the first top-level `return` in a block's text, or -1.
function topLevelReturn(body: string): number {
  const { code } = scan(body);
  let depth = 0;
  for (let i = 0; i < body.length; i++) {
    if (!code[i]) continue;
    const c = body[i];
    if (c === '{' || c === '[' || c === '(') depth++;
    else if (c === '}' || c === ']' || c === ')') depth--;
    else if (depth === 0 && body.startsWith('return', i) && !isIdChar(body[i - 1]) && !isIdChar(body[i + 6])) return i + 6;
  }
  return -1;
}

const afterReturn = (block: string) => {
  const at = topLevelReturn(block);
  return at < 0 ? '' : block.slice(at);
};

// An arrow or function body: a block gives what follows its first top-level return.
function arrowBody(text: string, i: number): string {
  i = skipFiller(text, i);
  if (text[i] === '{') return afterReturn(bracketBody(text, i));
  return text.slice(i);
}

/// Peels function wrappers and parentheses off a schema expression, at most four times.
export function unwrapFunctions(expr: string): string {
  let e = expr;
  for (let round = 0; round < 4; round++) {
    e = e.slice(skipFiller(e, 0));
    if (e.startsWith('async ')) e = e.slice(6).trimStart();
    if (/^function(?![\p{L}\p{Nd}_$])/u.test(e)) {
      const paren = e.indexOf('(');
      const close = paren < 0 ? -1 : bracketEnd(e, paren);
      const brace = close < 0 ? -1 : e.indexOf('{', close);
      if (brace < 0) return '';
      e = afterReturn(bracketBody(e, brace));
      continue;
    }
    if (e[0] === '(') {
      const close = bracketEnd(e, 0);
      if (close < 0) return e;
      let j = skipFiller(e, close);
      if (e[j] === ':') {
        // a return type: step to the arrow
        const arrow = e.indexOf('=>', j);
        if (arrow < 0) return e;
        j = arrow;
      }
      if (e.startsWith('=>', j)) {
        e = arrowBody(e, j + 2);
        continue;
      }
      const after = e.slice(j);
      if (/^(\?\.|\.|\(|\[)/.test(after)) return e;
      e = e.slice(1, close - 1);
      continue;
    }
    const m = /^([\p{L}_$][\p{L}\p{Nd}_$]*)\s*=>/u.exec(e);
    if (m) {
      e = arrowBody(e, m[0].length);
      continue;
    }
    return e;
  }
  return e;
}

function functionSource(source: string, name: string): string | null {
  const at = declarationValueAt(source, name);
  if (at >= 0) return source.slice(at, at + 20000);
  const m = new RegExp(`function\\s+${escapeRe(name)}\\s*\\(`).exec(blankComments(source));
  return m ? source.slice(m.index, m.index + 20000) : null;
}

function readAt(source: string, expr: string, depth: number, r: Reading): ZodFieldText[] | null {
  if (depth > MAX_ZOD_DEPTH) return null;
  const e = unwrapFunctions(expr);
  let fields: ZodFieldText[] | null = null;
  let end = -1;
  if (e[0] === '{') {
    end = bracketEnd(e, 0);
    fields = [];
    for (const piece of topLevelItems(bracketBody(e, 0))) {
      if (piece.startsWith('...')) {
        const spread = readAt(source, piece.slice(3), depth + 1, r);
        if (spread) mergeFields(fields, spread);
        else r.complete = false;
        continue;
      }
      const entry = objectEntry(piece);
      if (entry) mergeFields(fields, [{ name: entry.key, value: entry.value }]);
      else r.complete = false;
    }
  } else {
    const zm = /^z\s*\.\s*(object|strictObject|looseObject|union|discriminatedUnion|intersection)\s*\(/.exec(e);
    if (zm) {
      const paren = zm[0].length - 1;
      end = bracketEnd(e, paren);
      if (end < 0) return null;
      const args = topLevelItems(bracketBody(e, paren));
      if (zm[1].endsWith('bject')) {
        fields = readAt(source, args[0] ?? '{}', depth + 1, r);
      } else {
        const list = args.find((a) => a.startsWith('['));
        const options = list ? topLevelItems(bracketBody(list, 0)) : args;
        fields = [];
        for (const option of options) {
          const got = readAt(source, option, depth + 1, r);
          if (got) mergeFields(fields, got);
          else r.complete = false;
        }
      }
    } else {
      const im = IDENT.exec(e);
      if (!im) return null;
      const name = im[0];
      end = name.length;
      const k = skipFiller(e, end);
      let callArgs: string | null = null;
      if (e[k] === '(') {
        const close = bracketEnd(e, k);
        if (close < 0) return null;
        callArgs = bracketBody(e, k);
        end = close;
      }
      const found = name === 'z' ? null : functionSource(source, name);
      if (found != null) fields = readAt(source, found, depth + 1, r);
      else if (callArgs != null) {
        const first = topLevelItems(callArgs)[0];
        const extend = first?.startsWith('{') ? propertyOf(bracketBody(first, 0), 'extend') : null;
        if (extend == null) return null;
        r.complete = false;
        fields = readAt(source, extend, depth + 1, r);
      } else return null;
    }
  }
  if (fields == null || end < 0) return fields;
  for (const call of methodChain(e, end)) {
    if (['extend', 'safeExtend', 'merge', 'and', 'or'].includes(call.name)) {
      const first = topLevelItems(call.args ?? '')[0];
      const more = first ? readAt(source, first, depth + 1, r) : null;
      if (more) mergeFields(fields, more);
      else r.complete = false;
    } else if (call.name === 'pick' || call.name === 'omit') {
      const first = topLevelItems(call.args ?? '')[0];
      if (!first?.startsWith('{')) continue;
      const keys = new Set(topLevelItems(bracketBody(first, 0)).flatMap((p) => objectEntry(p)?.key ?? []));
      fields = fields.filter((f) => keys.has(f.name) === (call.name === 'pick'));
    }
  }
  return fields;
}

/// The fields of a zod object schema expression, following extensions, picks, unions and named
/// schemas of the configuration; `complete` is false when some part could not be followed.
export function readZodObject(source: string, expr: string): ZodObjectReading {
  const r: Reading = { fields: [], complete: true };
  if (expr.trim() === '') return { fields: [], complete: false };
  const fields = readAt(source, expr, 0, r);
  if (fields == null) return { fields: [], complete: false };
  return { fields, complete: r.complete };
}

// --- Loader facts

const quotedStrings = (text: string): string[] | null => {
  const items = topLevelItems(text);
  const out: string[] = [];
  for (const it of items) {
    const m = /^(["'`])([^"'`]*)\1$/.exec(it);
    if (!m) return null;
    out.push(m[2]);
  }
  return out;
};

const unquote = (text: string): string | null => /^(["'`])([^"'`]*)\1$/.exec(text.trim())?.[2] ?? null;

export function globPatterns(loader: string): string[] | null {
  const m = /^glob\s*\(/.exec(loader);
  if (!m) return null;
  const first = topLevelItems(bracketBody(loader, m[0].length - 1))[0];
  if (!first?.startsWith('{')) return null;
  const pattern = propertyOf(bracketBody(first, 0), 'pattern');
  if (pattern == null) return null;
  const one = unquote(pattern);
  if (one != null) return [one];
  if (pattern.startsWith('[')) return quotedStrings(bracketBody(pattern, 0));
  return null;
}

const DATA_EXT = /\.(?:json|ya?ml|toml)$|\.\{[^}]*\b(?:json|ya?ml|toml)\b[^}]*\}$/i;
const TEXT_EXT = /\b(?:md|mdx|markdown)\b/i;

function dataOnlyGlob(patterns: string[]): boolean {
  const positive = patterns.filter((p) => !p.startsWith('!'));
  return positive.some((p) => DATA_EXT.test(p)) && !positive.some((p) => TEXT_EXT.test(p));
}

function stringConstant(source: string, name: string): string | null {
  const re = new RegExp(
    `(?<![\\p{L}\\p{Nd}_$])(?:const|let|var)\\s+${escapeRe(name)}\\s*(?::\\s*string\\s*)?=\\s*(["'\`])([^"'\`$]*)\\1`,
    'u',
  );
  return re.exec(blankComments(source))?.[2] ?? null;
}

function baseOf(source: string, body: string): string {
  const quoted = /(?<![\p{L}\p{Nd}_$])base\s*:\s*(["'`])([^"'`]*)\1/u.exec(body);
  if (quoted) {
    const raw = quoted[2];
    const filled = raw.replace(/\$\{\s*([\p{L}_$][\p{L}\p{Nd}_$]*)\s*\}/gu, (all, name) => stringConstant(source, name) ?? all);
    return filled.includes('${') ? raw : filled;
  }
  const named = /(?<![\p{L}\p{Nd}_$])base\s*:\s*([\p{L}_$][\p{L}\p{Nd}_$]*)/u.exec(body);
  return named ? (stringConstant(source, named[1]) ?? '') : '';
}

/// The loader facts of every collection with a body, keyed by collection name; data-only
/// collections (file, i18n and JSON/YAML/TOML glob loaders, `type: 'data'`) have none.
export function collectionConfigInfo(source: string): Map<string, CollectionConfigInfo> {
  const out = new Map<string, CollectionConfigInfo>();
  for (const c of configCollections(source)) {
    if (c.body.trim() === '') continue;
    const loaderText = propertyOf(c.body, 'loader') ?? '';
    const loaderValue = loaderText.replace(/^async\s+/, '');
    if (/^(file|i18nLoader)\s*\(/.test(loaderValue)) continue;
    if (/^(["'`])data\1$/.test((propertyOf(c.body, 'type') ?? '').trim())) continue;
    const patterns = globPatterns(loaderValue);
    if (patterns && dataOnlyGlob(patterns)) continue;
    const expr = schemaExpression(source, c.body);
    const reading = readZodObject(source, expr);
    const fields = reading.fields.filter((f) => f.name !== 'loader' && f.name !== 'schema');
    let loader = '';
    if (/^(\(|function(?![\p{L}\p{Nd}_$]))/u.test(loaderValue)) loader = 'inline';
    else loader = IDENT.exec(loaderValue)?.[0] ?? '';
    out.set(c.name, {
      keys: fields.map((f) => f.name),
      complete: reading.complete,
      fieldValues: Object.fromEntries(fields.map((f) => [f.name, f.value])),
      allowsMdx: /\.\{md,\s*mdx\}|mdx/i.test(c.body),
      base: baseOf(source, c.body),
      customId: /generateId\s*[:(,}]/.test(c.body),
      starlightDocs: expr.includes('docsSchema('),
      patterns,
      loader,
    });
  }
  return out;
}
