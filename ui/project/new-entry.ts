// New entries of a collection: the file name, a front matter the site's schema accepts (title,
// today's date in each date field's form, the draft flag), and the groupings the new-entry
// dialog offers (categories, the layout of page files).

import type { CollectionSchemaModel, SchemaField } from './json-schema';
import { formatDate } from '../core/dates';
import { writtenDateForm } from './date-form';
import { patternAccepts } from './patterns';
import { draftValue, entriesOfType, noteSlug, type CollectionDefinition, type EntryNote } from '../core/project/entries';

const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;
const MD_EXT = /\.(md|mdx|markdown)$/i;

/// A file name that keeps the title's wording, usable on every system a clone may land on.
export function titleFileName(title: string): string {
  const cleaned = title
    .replace(/[\\/:*?"<>|\x00-\x1f]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  const name = Array.from(cleaned).slice(0, 120).join('').replace(/[. ]+$/, '');
  if (name === '') return 'Untitled';
  return RESERVED.test(name) ? `${name} 1` : name;
}

type NamingDef = Pick<CollectionDefinition, 'folder' | 'pattern' | 'fileOrganization' | 'indexFileName'>;

/// Whether a collection's notes are named like titles more often than like slugs.
export function namesFilesByTitle(def: NamingDef, notes: readonly EntryNote[], defs: readonly NamingDef[]): boolean {
  if (def.fileOrganization === 'folder') return false;
  const index = (def.indexFileName || 'index').toLowerCase();
  let titleLike = 0;
  let slugLike = 0;
  for (const note of entriesOfType(notes, def, defs)) {
    const file = note.relPath.split('/').pop() ?? '';
    const name = file.replace(MD_EXT, '').replace(/^_/, '');
    if (name === '' || name.toLowerCase() === index) continue;
    if (noteSlug(name) === name) slugLike++;
    else if (/\s|\p{Lu}/u.test(name)) titleLike++;
  }
  return titleLike > slugLike;
}

// --- dates ---

/// A date text as a YAML value: a plain ISO date or time unchanged, anything else in double quotes.
export function quotedDateText(text: string): string {
  if (/^\d{4}-\d{2}-\d{2}(?:T[\d:.]+Z?)?$/.test(text)) return text;
  return `"${text.replace(/"/g, '\\"')}"`;
}

type DateField = Pick<SchemaField, 'kind' | 'union' | 'loose' | 'dateText' | 'strictDate' | 'pattern'> & Partial<SchemaField>;

/// A date text and the moment it stands for as a field's value: the stored value and its YAML text.
export function dateValueForField(field: DateField | null | undefined, text: string, d: Date): { value: string; written: string } {
  if (field && !field.union && !field.loose) {
    const wants = field.dateText || field.kind === 'string' || (field.strictDate && (field.kind === 'date' || field.kind === 'datetime'));
    if (wants) {
      const w = writtenDateForm(field as SchemaField, text, d);
      return { value: w.value, written: w.written ?? w.value };
    }
  }
  return { value: text, written: quotedDateText(text) };
}

/// The YAML text of today's date for a field, in the user's date format where the field takes it.
export function dateTextForField(field: DateField | null | undefined, dateFormat: string, now: Date): string {
  return dateValueForField(field, formatDate(now, dateFormat), now).written;
}

const TYPED = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$/;

/// What to store for a date the user typed into a date field: the value and its YAML text, or
/// null for a text that is no date or a field whose form is not the UI's to choose.
export function fitDateText(field: DateField, typed: string): { value: string; written: string } | null {
  if (field.union || field.loose || !(field.kind === 'date' || field.kind === 'datetime' || field.kind === 'string')) return null;
  const text = typed.trim();
  const m = TYPED.exec(text);
  if (!m) return null;
  const [y, mo, da, h, mi, s] = [+m[1], +m[2], +m[3], +(m[4] ?? 0), +(m[5] ?? 0), +(m[6] ?? 0)];
  const d = m[7] ? new Date(Date.UTC(y, mo - 1, da, h, mi, s)) : new Date(y, mo - 1, da, h, mi, s);
  const check = m[7] ? [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate(), d.getUTCHours(), d.getUTCMinutes()] : [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes()];
  if (Number.isNaN(d.getTime()) || check.join() !== [y, mo, da, h, mi].join() || s > 59) return null;
  if (m[7] && m[7] !== 'Z') d.setTime(Date.parse(text.replace(' ', 'T')));
  return dateValueForField(field, text, d);
}

// --- templates ---

type ParsedTemplate = { block: string[] | null; values: Map<string, string>; casing: Map<string, string>; body: string };

const KEY_LINE = /^([A-Za-z_][A-Za-z0-9_-]*):(.*)$/;

function splitTemplate(text: string): { block: string[]; body: string } | null {
  const lines = text.split('\n');
  if (lines[0]?.replace(/\r$/, '').trim() !== '---') return null;
  const close = lines.findIndex((l, i) => i > 0 && l.replace(/\r$/, '').trim() === '---');
  if (close < 0) return null;
  return { block: lines.slice(1, close), body: lines.slice(close + 1).join('\n') };
}

/// The keys, values and body of a template; null when its front matter holds a line that is no
/// plain `key: value`.
function parseTemplate(text: string): ParsedTemplate | null {
  const split = splitTemplate(text);
  const values = new Map<string, string>();
  const casing = new Map<string, string>();
  if (!split) return { block: null, values, casing, body: text };
  for (const line of split.block) {
    if (line.trim() === '') continue;
    const m = KEY_LINE.exec(line.replace(/\r$/, ''));
    if (!m) return null;
    const k = m[1].toLowerCase();
    if (!values.has(k)) {
      values.set(k, m[2]);
      casing.set(k, m[1]);
    }
  }
  return { block: split.block, values, casing, body: split.body };
}

const jsonInner = (t: string) => JSON.stringify(t).slice(1, -1);

// One front-matter line with its "{{title}}" placeholders filled as the quoting around each needs.
function fillTitleInLine(line: string, title: string): string {
  if (/^[ \t]*[A-Za-z0-9_-]+[ \t]*:[ \t]*\{\{title\}\}[ \t]*$/.test(line)) return line.replace('{{title}}', JSON.stringify(title));
  let out = '';
  let quote: '"' | "'" | null = null;
  let lastSignificant = ''; // the last non-blank character outside quotes, '' at the line start
  for (let i = 0; i < line.length; i++) {
    if (line.startsWith('{{title}}', i)) {
      out += quote === '"' ? jsonInner(title) : quote === "'" ? title.replace(/'/g, "''") : title;
      i += '{{title}}'.length - 1;
      if (!quote) lastSignificant = 'x';
      continue;
    }
    const c = line[i];
    if (quote === '"') {
      if (c === '\\' && i + 1 < line.length) {
        out += c + line[i + 1];
        i++;
        continue;
      }
      if (c === '"') quote = null;
      out += c;
      continue;
    }
    if (quote === "'") {
      if (c === "'") quote = null;
      out += c;
      continue;
    }
    if ((c === '"' || c === "'") && ['', ':', '[', '{', ',', '-'].includes(lastSignificant)) {
      quote = c;
      out += c;
      continue;
    }
    if (c !== ' ' && c !== '\t') lastSignificant = c;
    out += c;
  }
  return out;
}

function fillTitle(text: string, title: string): string {
  const t = title.replace(/\r?\n|\r/g, ' ');
  const split = splitTemplate(text);
  if (!split) return text.split('{{title}}').join(t);
  const block = split.block.map((l) => (l.includes('{{title}}') ? fillTitleInLine(l, t) : l));
  return ['---', ...block, '---', split.body.split('{{title}}').join(t)].join('\n');
}

function fillDateLines(text: string, dateText: string): string {
  const split = splitTemplate(text);
  if (!split) return text;
  const block = split.block.map((l) => {
    const m = /^([ \t]*[A-Za-z0-9_-]+[ \t]*:)[ \t]*\{\{date\}\}[ \t]*$/.exec(l);
    return m ? `${m[1].replace(/[ \t]*:$/, ':')} ${quotedDateText(dateText)}` : l;
  });
  return ['---', ...block, '---', split.body].join('\n');
}

type EntryDef = Pick<
  CollectionDefinition,
  'template' | 'titleField' | 'dateField' | 'draftField' | 'hasDraftStatus' | 'draftLogic' | 'draftValues' | 'draftMissing'
>;

/// The slug and the text of a new entry titled `title`, from the collection's template.
export function newEntryContent(def: EntryDef, title: string, dateFormat: string, draft: boolean, now = new Date()): { slug: string; content: string } {
  const slug = noteSlug(title);
  const dateText = formatDate(now, dateFormat);
  let content: string;
  if (def.template.trim() !== '') {
    content = fillTitle(fillDateLines(def.template, dateText), title);
    content = content.split('{{date}}').join(dateText).split('{{slug}}').join(slug);
  } else {
    const lines = ['---', `${def.titleField || 'title'}: ${JSON.stringify(title.replace(/\r?\n|\r/g, ' '))}`];
    if (def.dateField) lines.push(`${def.dateField}: ${quotedDateText(dateText)}`);
    if (def.hasDraftStatus && def.draftField) lines.push(`${def.draftField}: ${draftValue(def, draft)}`);
    lines.push('---', '');
    content = lines.join('\n');
  }
  if (def.hasDraftStatus && def.draftField) content = rewriteDraftLine(content, def.draftField, String(draftValue(def, draft)));
  return { slug, content };
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function rewriteDraftLine(text: string, field: string, value: string): string {
  const split = splitTemplate(text);
  if (!split) return text;
  const re = new RegExp(`^([ \\t]*)${escapeRe(field)}[ \\t]*:.*$`, 'i');
  const i = split.block.findIndex((l) => re.test(l));
  if (i < 0) return text;
  const indent = re.exec(split.block[i])![1];
  const block = [...split.block];
  block[i] = `${indent}${field}: ${value}`;
  return ['---', ...block, '---', split.body].join('\n');
}

type TemplateDef = EntryDef &
  Pick<
    CollectionDefinition,
    'descriptionField' | 'tagsField' | 'orderField' | 'imageField' | 'slugField' | 'newEntryFields' | 'unwrittenFields' | 'startingValues' | 'referenceStarts' | 'slugEchoes'
  >;

const lowerEq = (a: string, b: string) => a !== '' && a.toLowerCase() === b.toLowerCase();
const SIMPLE_REF = /^[A-Za-z0-9_./-]+$/;

function isRoleField(def: TemplateDef, f: SchemaField): boolean {
  const n = f.name;
  return (
    lowerEq(def.titleField || 'title', n) ||
    lowerEq(def.dateField, n) ||
    lowerEq(def.descriptionField, n) ||
    lowerEq(def.tagsField, n) ||
    (def.hasDraftStatus && lowerEq(def.draftField, n)) ||
    lowerEq(def.orderField, n) ||
    (f.kind === 'string' && lowerEq(def.imageField, n))
  );
}

function emptyValueText(f: SchemaField): string | null {
  switch (f.kind) {
    case 'boolean':
      return ' false';
    case 'array':
      return (f.minItems ?? 0) > 0 ? null : ' []';
    case 'number':
    case 'integer': {
      const int = f.kind === 'integer';
      if (f.minimum !== undefined && f.minimum > 0) return ` ${int ? Math.ceil(f.minimum) : f.minimum}`;
      if (f.maximum !== undefined && f.maximum < 0) return ` ${int ? Math.floor(f.maximum) : f.maximum}`;
      return ' 0';
    }
    case 'enum': {
      const values = f.enumValues ?? [];
      if (values.length === 0) return null;
      return ' ' + JSON.stringify(values.find((v) => v !== '') ?? values[0]);
    }
    case 'string':
      if ((f.minLength ?? 0) > 0 || f.format || (f.pattern !== undefined && !patternAccepts(f.pattern, ''))) return null;
      return ' ""';
    case 'object':
      return (f.requiredKeys ?? []).length > 0 ? null : ' {}';
    default:
      return null;
  }
}

function valueText(def: TemplateDef, f: SchemaField, dateFormat: string, now: Date): string | null {
  const n = f.name;
  if (lowerEq(def.titleField || 'title', n)) return ' "{{title}}"';
  if (lowerEq(def.dateField, n)) return ' ' + dateTextForField(f, dateFormat, now);
  if (def.hasDraftStatus && lowerEq(def.draftField, n)) return ' ' + String(draftValue(def, false));
  if (f.required && f.kind === 'string' && (lowerEq(def.slugField || 'slug', n) || (def.slugEchoes ?? []).some((e) => lowerEq(e, n)))) return ' {{slug}}';
  if (!isRoleField(def, f) && !f.required) return null;
  if (f.kind === 'date' || f.kind === 'datetime') return ' ' + dateTextForField(f, dateFormat, now);
  const empty = emptyValueText(f);
  if (empty !== null) return empty;
  const start = f.required ? def.referenceStarts?.[n] : undefined;
  if (start !== undefined) {
    if (Array.isArray(start)) return ' ' + JSON.stringify(start);
    return ' ' + (SIMPLE_REF.test(start) ? start : JSON.stringify(start));
  }
  return f.required ? '' : null;
}

/// The value an optional new-entry field starts with, or null when it has none to give.
export function defaultValueText(f: SchemaField): string | null {
  const d = f.default;
  if (d === '') return ' ""';
  if (!f.union) {
    if (f.kind === 'boolean') return ` ${typeof d === 'boolean' ? d : false}`;
    if (f.kind === 'enum' && typeof d === 'string') return ' ' + JSON.stringify(d);
    if (f.kind === 'array' && Array.isArray(d) && d.length === 0) return ' []';
  }
  if (f.nullable && (d === undefined || d === null || d === '')) return '';
  return null;
}

function withStartingValues(def: TemplateDef): string {
  const template = def.template;
  const parsed = parseTemplate(template);
  const split = splitTemplate(template);
  if (!parsed || !split) return template;
  const extra = (def.newEntryFields ?? [])
    .filter((k) => def.startingValues?.[k] !== undefined && !parsed.values.has(k.toLowerCase()))
    .map((k) => `${k}: ${def.startingValues![k]}`);
  if (extra.length === 0) return template;
  return ['---', ...split.block, ...extra, '---', split.body].join('\n');
}

/// The template of a new entry built from the collection's merged schema: every field the build
/// needs, with a value its schema accepts.
export function schemaTemplate(def: TemplateDef, model: Pick<CollectionSchemaModel, 'fields' | 'order'> | null | undefined, dateFormat: string, now = new Date()): string {
  if (!model || model.order.length === 0) return withStartingValues(def);
  const parsed = parseTemplate(def.template);
  if (!parsed) return def.template;
  const lines = ['---'];
  const written = new Set<string>();
  for (const name of model.order) {
    const key = name.toLowerCase();
    if (written.has(key)) continue;
    const f = model.fields[name] ?? model.fields[key];
    if (!f) continue;
    written.add(key);
    const role = isRoleField(def, f);
    const optional = !role && !f.required && (def.newEntryFields ?? []).some((n) => n.toLowerCase() === key);
    if (!role && !optional && (f.builtin || (def.unwrittenFields ?? []).some((n) => n.toLowerCase() === key))) continue;
    const text = optional ? defaultValueText(f) : valueText(def, f, dateFormat, now);
    if (text === null) continue;
    lines.push(`${f.name}:${text}`);
  }
  for (const [key, value] of parsed.values) {
    if (written.has(key) || model.fields[key]) continue;
    lines.push(`${parsed.casing.get(key)}:${value}`);
  }
  lines.push('---', '');
  return lines.join('\n') + (parsed.block ? parsed.body : '');
}

/// The text without one front-matter key (and the indented lines below it).
export function removeFrontMatterKey(text: string, key: string): string {
  const lines = text.split('\n');
  if (lines[0]?.replace(/^\uFEFF/, '').trim() !== '---') return text;
  const close = lines.findIndex((l, i) => i > 0 && l.trim() === '---');
  if (close < 0) return text;
  const re = new RegExp(`^${escapeRe(key)}\\s*:`, 'i');
  const at = lines.findIndex((l, i) => i > 0 && i < close && re.test(l));
  if (at < 0) return text;
  let end = at + 1;
  while (end < close && /^\s+\S/.test(lines[end])) end++;
  lines.splice(at, end - at);
  return lines.join('\n');
}

// --- categories and layouts ---

const collator = () => new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

type CategoryDef = NamingDef & Pick<CollectionDefinition, 'orderField' | 'categoryField' | 'localeFolders'>;

function firstFolders(def: CategoryDef, notes: readonly EntryNote[], defs: readonly CategoryDef[]) {
  const base = def.folder.replace(/^\/+|\/+$/g, '');
  return entriesOfType(notes, def, defs).map((n) => {
    const below = base === '' ? n.relPath : n.relPath.slice(base.length + 1);
    const parts = below.split('/');
    return { parts, first: parts.length > 1 ? parts[0] : null };
  });
}

/// The category folders of a collection, sorted; a folder holding only its own folder note is an entry, not a category.
export function collectionCategories(def: CategoryDef, notes: readonly EntryNote[], defs: readonly CategoryDef[]): string[] {
  const placed = firstFolders(def, notes, defs);
  if (def.fileOrganization === 'folder' && !def.orderField && !def.categoryField) {
    const locales = (def.localeFolders ?? []).map((l) => l.toLowerCase());
    if (placed.length === 0 || placed.some((p) => p.first === null || !locales.includes(p.first.toLowerCase()))) return [];
    return [...new Set(placed.map((p) => p.first!))].sort(collator().compare);
  }
  const groups = new Map<string, string[][]>();
  for (const p of placed) if (p.first !== null) groups.set(p.first, [...(groups.get(p.first) ?? []), p.parts]);
  const index = (def.indexFileName || 'index').toLowerCase();
  const out: string[] = [];
  for (const [folder, members] of groups) {
    const only = members.length === 1 ? members[0] : null;
    const folderNote = only !== null && only.length === 2 && [index, folder.toLowerCase()].includes(only[1].replace(MD_EXT, '').toLowerCase());
    if (!folderNote) out.push(folder);
  }
  return out.sort(collator().compare);
}

/// Whether some entry of the collection lies outside every category.
export function hasUncategorised(def: CategoryDef, notes: readonly EntryNote[], defs: readonly CategoryDef[]): boolean {
  const categories = new Set(collectionCategories(def, notes, defs));
  return firstFolders(def, notes, defs).some((p) => p.first === null || !categories.has(p.first));
}

/// The categories offered below a sub-folder of a collection: the first folders of the notes
/// below it and its child folders in the tree (`childFolders`), sorted.
export function subfolderCategories(subfolder: string, notes: readonly EntryNote[], childFolders: readonly string[]): string[] {
  const base = subfolder.replace(/^\/+|\/+$/g, '') + '/';
  const names = new Set<string>();
  for (const n of notes) {
    if (!n.relPath.startsWith(base)) continue;
    const rest = n.relPath.slice(base.length).split('/');
    if (rest.length > 1) names.add(rest[0]);
  }
  for (const c of childFolders) if (!c.startsWith('.')) names.add(c);
  return [...names].sort(collator().compare);
}

/// A path with "." dropped and ".." taking away the part before it.
function lexical(path: string): string {
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return out.join('/');
}

const joinRel = (...parts: string[]) => parts.filter((p) => p !== '').join('/');

/// The layout most of a collection's page files use (relative ones resolved), or empty.
export function mostUsedLayout(notes: readonly EntryNote[], def: NamingDef, defs: readonly NamingDef[], contentRootPath: string): string {
  const counts = new Map<string, number>();
  let best = '';
  let bestCount = 0;
  for (const n of entriesOfType(notes, def, defs)) {
    const v = n.frontmatter?.layout;
    if (typeof v !== 'string' || v.trim() === '') continue;
    const folder = n.relPath.includes('/') ? n.relPath.slice(0, n.relPath.lastIndexOf('/')) : '';
    const layout = v.startsWith('./') || v.startsWith('../') ? lexical(joinRel(contentRootPath, folder, v)) : v;
    const c = (counts.get(layout) ?? 0) + 1;
    counts.set(layout, c);
    if (c > bestCount) {
      best = layout;
      bestCount = c;
    }
  }
  return best;
}

/// A layout as written in a new page of `folder`: relative to that page when it is a project path.
export function relativeLayoutPath(layout: string, contentRootPath: string, folder: string): string {
  if (layout === '' || /^[@~/.]/.test(layout) || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(layout)) return layout;
  const page = lexical(joinRel(contentRootPath, folder)).split('/').filter((p) => p !== '');
  const target = layout.split('/');
  const dirs = target.slice(0, -1);
  if (page.every((p, i) => dirs[i] === p)) return './' + target.slice(page.length).join('/');
  let shared = 0;
  while (shared < page.length && shared < dirs.length && page[shared] === dirs[shared]) shared++;
  return '../'.repeat(page.length - shared) + target.slice(shared).join('/');
}
