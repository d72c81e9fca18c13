// Writes new values into a note's YAML front matter without disturbing what the user wrote
// around them: comments, quoting, flow lists, anchors, key spelling, blank lines and the order of
// untouched keys. Everything here is a pure text function over the YAML between the fences; a
// fresh rendering is the fallback only where the text cannot be edited in place, and a block the
// parser rejects is never replaced (that would silently drop whatever the parser could not read).

import {
  Document,
  isCollection,
  isMap,
  isScalar,
  parseDocument,
  stringify,
  type Node as YamlNode,
  type Pair,
  type Scalar,
  type YAMLMap,
} from 'yaml';
import { YAML_TOO_LARGE, yamlWithinBudget } from './yaml-read';

export type FrontmatterEntry = {
  key: string;
  value: unknown;
  /// The YAML text to write for a date value whose schema asks for a special form; written
  /// after the colon as it stands.
  written?: string;
};

export type MergeResult = { text: string } | { error: string };

const RENDER = { lineWidth: 0, aliasDuplicateObjects: false, nullStr: '' } as const;

function yamlErrorSentence(message: string): string {
  const first = message.split('\n')[0].trim();
  return `The front matter has a YAML error (${first}), so nothing was changed. Fix it in source mode.`;
}

/// The top-level keys of a YAML text in stored order; not ok when it fails to parse or its top
/// level is a list or a scalar.
export function parseFrontmatterEntries(yaml: string): { ok: boolean; entries: FrontmatterEntry[] } {
  let doc;
  try {
    doc = parseDocument(yaml);
  } catch {
    return { ok: false, entries: [] };
  }
  if (doc.errors.length > 0 || !yamlWithinBudget(doc, yaml)) return { ok: false, entries: [] };
  if (doc.contents === null) return { ok: true, entries: [] };
  if (!isMap(doc.contents)) return { ok: false, entries: [] };
  const entries: FrontmatterEntry[] = [];
  for (const pair of doc.contents.items) {
    const key = isScalar(pair.key) ? String(pair.key.value) : String(pair.key);
    const node = pair.value as YamlNode | null | undefined;
    const value = node ? node.toJS(doc, { maxAliasCount: -1 }) : null;
    entries.push({ key, value: value === undefined ? null : value });
  }
  return { ok: true, entries };
}

function dedupe(entries: FrontmatterEntry[]): FrontmatterEntry[] {
  const out: FrontmatterEntry[] = [];
  const at = new Map<string, number>();
  for (const e of entries) {
    const i = at.get(e.key);
    if (i === undefined) {
      at.set(e.key, out.length);
      out.push(e);
    } else out[i] = e;
  }
  return out;
}

/// Fresh YAML of all entries (a later entry with the same key replaces the earlier value),
/// ending with a line break; nothing for no entries.
export function renderFrontmatterEntries(entries: FrontmatterEntry[]): string {
  return dedupe(entries)
    .map((e) => renderFrontmatterEntry(e.key, null, e.value, null, e.written) + '\n')
    .join('');
}

const keyAlone = (key: string) => stringify(key, RENDER).replace(/\n$/, '');

/// The text of one entry without a final line break. With the old value's node the new one keeps
/// its quotes (one-line texts), its flow style (collections) and its anchor; with the key's source
/// text the key keeps its spelling and quoting.
export function renderFrontmatterEntry(
  key: string,
  keySource: string | null,
  value: unknown,
  oldNode: YamlNode | null,
  written?: string,
): string {
  let text: string;
  if (written !== undefined) {
    text = `${keyAlone(key)}: ${written}`;
  } else {
    const doc = new Document({ [key]: value === undefined ? null : value }, { aliasDuplicateObjects: false });
    const pair = (doc.contents as YAMLMap).items[0] as Pair<unknown, unknown>;
    const node = pair.value as YamlNode | null;
    if (oldNode && node) {
      if (isScalar(oldNode) && isScalar(node)) {
        const quoted = oldNode.type === 'QUOTE_DOUBLE' || oldNode.type === 'QUOTE_SINGLE';
        if (quoted && typeof node.value === 'string' && !/[\r\n]/.test(node.value)) node.type = oldNode.type;
        if (oldNode.anchor) node.anchor = oldNode.anchor;
      } else if (isCollection(oldNode) && isCollection(node)) {
        if (oldNode.flow) node.flow = true;
        if (oldNode.anchor) node.anchor = oldNode.anchor;
      } else if (oldNode.anchor) node.anchor = oldNode.anchor;
    }
    text = doc.toString(RENDER).replace(/\n$/, '');
  }
  const alone = keyAlone(key);
  if (keySource !== null && text.startsWith(alone)) text = keySource + text.slice(alone.length);
  return text;
}

/// Deep equality over JSON-like values; a list never equals an object.
export function jsonDeepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    return a.every((x, i) => jsonDeepEqual(x, b[i]));
  }
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false;
  if (a instanceof Date || b instanceof Date)
    return a instanceof Date && b instanceof Date && a.getTime() === b.getTime();
  const ka = Object.keys(a as object);
  const kb = Object.keys(b as object);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => Object.hasOwn(b as object, k) && jsonDeepEqual((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
}

type Segment = {
  start: number;
  keyStart: number;
  keyEnd: number;
  valueEnd: number;
  end: number;
  key: string;
  plain: unknown;
  node: YamlNode | null;
};

const lineStartOf = (text: string, at: number) => text.lastIndexOf('\n', at - 1) + 1;

/// The new YAML text holding exactly the given entries in the given order, unchanged entries
/// byte for byte. A block the parser rejects (other than for a repeated key) is left alone and
/// answered with a sentence for the user.
export function mergeFrontmatterEntries(yaml: string, wantedIn: FrontmatterEntry[]): MergeResult {
  const wanted = dedupe(wantedIn);
  const fresh = (): MergeResult => ({ text: renderFrontmatterEntries(wanted) });
  let doc;
  let plainDoc;
  try {
    doc = parseDocument(yaml, { intAsBigInt: true });
    plainDoc = parseDocument(yaml);
  } catch (e) {
    return { error: yamlErrorSentence(e instanceof Error ? e.message : String(e)) };
  }
  const hard = doc.errors.find((e) => e.code !== 'DUPLICATE_KEY');
  if (hard) return { error: yamlErrorSentence(hard.message) };
  if (!yamlWithinBudget(plainDoc, yaml)) return { error: `The front matter cannot be changed here. ${YAML_TOO_LARGE} Fix it in source mode.` };
  if (doc.errors.length > 0) return fresh();

  if (doc.contents === null) {
    let text = yaml;
    if (text !== '' && !text.endsWith('\n') && wanted.length > 0) text += '\n';
    return { text: text + renderFrontmatterEntries(wanted) };
  }
  if (!isMap(doc.contents) || doc.contents.flow || !isMap(plainDoc.contents)) return fresh();
  const pairs = doc.contents.items as Pair<YamlNode, YamlNode | null>[];
  const plainPairs = plainDoc.contents.items as Pair<YamlNode, YamlNode | null>[];
  if (pairs.length === 0) return fresh();

  const segs: Segment[] = [];
  const seen = new Set<string>();
  for (let i = 0; i < pairs.length; i++) {
    const { key, value } = pairs[i];
    if (!isScalar(key) || !key.range) return fresh();
    const keyStart = key.range[0];
    if (lineStartOf(yaml, keyStart) !== keyStart) return fresh();
    const name = String((key as Scalar).value);
    if (seen.has(name)) return fresh();
    seen.add(name);
    let start = keyStart;
    if (i > 0) {
      while (start > 0) {
        const prev = lineStartOf(yaml, start - 1);
        if (!/^[ \t]*#/.test(yaml.slice(prev, start - 1))) break;
        start = prev;
      }
    }
    const valueEnd = value && value.range ? value.range[1] : key.range[1];
    const plainValue = plainPairs[i]?.value;
    const plain = plainValue ? plainValue.toJS(plainDoc, { maxAliasCount: -1 }) : null;
    segs.push({ start, keyStart, keyEnd: key.range[1], valueEnd, end: 0, key: name, plain: plain ?? null, node: value ?? null });
  }
  const last = segs[segs.length - 1];
  let tailStart = last.valueEnd;
  if (lineStartOf(yaml, tailStart) !== tailStart) {
    const lf = yaml.indexOf('\n', tailStart);
    tailStart = lf < 0 ? yaml.length : lf + 1;
  }
  for (let i = 0; i < segs.length; i++) segs[i].end = i + 1 < segs.length ? segs[i + 1].start : tailStart;
  const head = yaml.slice(0, segs[0].start);
  const tail = yaml.slice(tailStart);

  const byKey = new Map(segs.map((s) => [s.key, s]));
  const wantedKeys = new Set(wanted.map((e) => e.key));
  const missing = segs.filter((s) => !wantedKeys.has(s.key));
  const added = wanted.filter((e) => !byKey.has(e.key));
  let renamed: { key: string; seg: Segment } | null = null;
  if (missing.length === 1 && added.length === 1 && wanted.length === segs.length)
    renamed = { key: added[0].key, seg: missing[0] };

  let body = '';
  for (const entry of wanted) {
    const isRename = renamed !== null && renamed.key === entry.key;
    const seg = isRename ? renamed!.seg : byKey.get(entry.key);
    if (!seg) {
      body += renderFrontmatterEntry(entry.key, null, entry.value, null, entry.written) + '\n';
      continue;
    }
    const oldValueText = yaml.slice(seg.keyEnd, seg.valueEnd).replace(/^[ \t]*:[ \t]*/, '');
    const same =
      entry.written !== undefined ? entry.written === oldValueText.trimEnd() : jsonDeepEqual(seg.plain, entry.value);
    let piece: string;
    if (same) {
      piece = yaml.slice(seg.start, seg.end);
      if (isRename) {
        const at = seg.keyStart - seg.start;
        piece = piece.slice(0, at) + keyAlone(entry.key) + piece.slice(seg.keyEnd - seg.start);
      }
    } else {
      const keySource = isRename ? null : yaml.slice(seg.keyStart, seg.keyEnd);
      let line = renderFrontmatterEntry(entry.key, keySource, entry.value, seg.node, entry.written);
      if (yaml.slice(seg.keyStart, seg.valueEnd).endsWith('\n')) line += '\n';
      piece = yaml.slice(seg.start, seg.keyStart) + line + yaml.slice(seg.valueEnd, seg.end);
    }
    if (!piece.endsWith('\n')) piece += '\n';
    body += piece;
  }
  let text = head + body + tail;
  if (!text.endsWith('\n')) text += '\n';
  return { text };
}

/// The YAML text with one key set: the first entry whose key matches without regard to case
/// keeps its own spelling. Text the parser cannot read as a clean mapping is edited line by line
/// instead, which touches only that key's lines.
export function setFrontmatterKey(yaml: string, keyIn: string, value: unknown, written?: string): string {
  const key = keyIn.trim();
  const parsed = parseFrontmatterEntries(yaml);
  if (!parsed.ok) return setFrontmatterKeyByLines(yaml, key, value);
  const entries = parsed.entries.slice();
  const lower = key.toLowerCase();
  const at = entries.findIndex((e) => e.key.trim().toLowerCase() === lower);
  const entry = (k: string): FrontmatterEntry => (written !== undefined ? { key: k, value, written } : { key: k, value });
  if (at >= 0) entries[at] = entry(entries[at].key);
  else entries.push(entry(key));
  const merged = mergeFrontmatterEntries(yaml, entries);
  return 'text' in merged ? merged.text : setFrontmatterKeyByLines(yaml, key, value);
}

const PLAIN_KEY = /^([^\s#'"?:,[\]{}&*!|>%@`-][^:]*?)[ \t]*:(?:[ \t]|$)/;

/// The key of one YAML line (double-quoted, single-quoted or plain), or null.
export function readYamlLineKey(line: string): string | null {
  let m = /^("(?:[^"\\]|\\.)*")[ \t]*:(?:[ \t]|$)/.exec(line);
  if (m) {
    try {
      return JSON.parse(m[1]) as string;
    } catch {
      return m[1].slice(1, -1);
    }
  }
  m = /^'((?:[^']|'')*)'[ \t]*:(?:[ \t]|$)/.exec(line);
  if (m) return m[1].replace(/''/g, "'");
  m = PLAIN_KEY.exec(line);
  return m ? m[1] : null;
}

/// Where the key text of a line ends (the key as written, quotes included).
function lineKeyText(line: string): string {
  const colon = /[ \t]*:(?:[ \t]|$)/.exec(line.startsWith('"') || line.startsWith("'") ? line.slice(line.indexOf(line[0], 1) + 1) : line);
  if (!colon) return line;
  const base = line.startsWith('"') || line.startsWith("'") ? line.indexOf(line[0], 1) + 1 : 0;
  return line.slice(0, base + colon.index);
}

/// The line-based edit: the first line holding the key is replaced (keeping its key text), its
/// continuation lines and any later lines of the same key are dropped.
export function setFrontmatterKeyByLines(yaml: string, keyIn: string, value: unknown): string {
  const key = keyIn.trim();
  const rendering = renderFrontmatterEntry(key, null, value, null);
  const alone = keyAlone(key);
  const lines = yaml.split('\n');
  const out: string[] = [];
  let replaced = false;
  let dropping = false;
  const lower = key.toLowerCase();
  for (const line of lines) {
    if (dropping && ((/^[ \t]/.test(line) && line.trim() !== '') || /^-\s/.test(line))) continue;
    dropping = false;
    const k = readYamlLineKey(line);
    if (k !== null && k.trim().toLowerCase() === lower) {
      dropping = true;
      if (!replaced) {
        replaced = true;
        out.push(rendering.startsWith(alone) ? lineKeyText(line) + rendering.slice(alone.length) : rendering);
      }
      continue;
    }
    out.push(line);
  }
  if (!replaced) {
    if (out.length > 0 && out[out.length - 1] === '') out.splice(out.length - 1, 0, rendering);
    else out.push(rendering);
  }
  return out.join('\n');
}

/// The whole note text with one front-matter key set, or null when the note has no block.
export function setDocumentFrontmatterKey(note: string, key: string, value: unknown, written?: string): string | null {
  const crlf = note.includes('\r\n');
  const text = crlf ? note.replace(/\r\n/g, '\n') : note;
  const block = frontmatterBlock(text);
  if (!block) return null;
  const result = block.before + setFrontmatterKey(block.yaml, key, value, written) + block.after;
  return crlf ? result.replace(/\n/g, '\r\n') : result;
}

/// The front-matter block of an LF text: the opening line with its break, the YAML between the
/// fences (each line with its break) and the closing line with everything after it.
export function frontmatterBlock(text: string): { before: string; yaml: string; after: string } | null {
  const lines = text.split('\n');
  if (lines.length < 2) return null;
  const first = lines[0].replace(/^\uFEFF/, '');
  if (first.trimEnd() !== '---' || /^\s/.test(first)) return null;
  for (let i = 1; i < lines.length; i++) {
    const t = lines[i].trimEnd();
    if (t === '---' || t === '...') {
      const yaml = lines.slice(1, i).map((l) => l + '\n').join('');
      return { before: lines[0] + '\n', yaml, after: lines.slice(i).join('\n') };
    }
  }
  return null;
}

/// A date picked in a form merged into the old value's text, keeping its seconds as ":00", its
/// time zone, the old time of day for a picked date, and a space instead of "T" where the old
/// text had one.
export function mergePickedDate(old: string, picked: string): string {
  let rest = old.length > picked.length ? old.slice(picked.length) : '';
  let seconds = '';
  const m = /^:\d\d(?:\.\d+)?/.exec(rest);
  if (m) {
    seconds = ':00';
    rest = rest.slice(m[0].length);
  }
  let result = picked + seconds + rest;
  if (old.length > 10 && old[10] === ' ') result = result.replace('T', ' ');
  return result;
}
