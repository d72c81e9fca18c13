// What the rest of the vault says about front-matter keys: the keys in use with their types, the
// values each key holds, the tags, the image files a field can name, and the references that
// point at no entry. Pure functions over the notes index and the schema.

import type { CollectionSchemaModel, SchemaField } from '../project/json-schema';
import {
  assignedTypeOf,
  fixedTypeOf,
  heuristicTypeOf,
  naturalTypeOf,
  registryTypeOf,
  schemaTypeOf,
  type PropertyType,
  type TypeRegistry,
} from '../project/property-types';

export type KnownKey = { key: string; type: PropertyType };
type Frontmatter = Record<string, unknown> | null | undefined;

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
const byText = (a: string, b: string) => collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);

/// One entry per lower-cased key: the fixed keys, then the registry's, then the schema's typed
/// fields (a later source replacing an earlier one), then every other key the notes use.
export function knownKeys(
  registry: TypeRegistry,
  schema: CollectionSchemaModel | null | undefined,
  frontmatters: readonly Frontmatter[],
): KnownKey[] {
  const out = new Map<string, KnownKey>();
  for (const key of ['tags', 'aliases', 'cssclasses']) out.set(key, { key, type: fixedTypeOf(key)! });
  for (const key of Object.keys(registry)) {
    const type = registryTypeOf(registry, key);
    if (type) out.set(key.toLowerCase(), { key, type });
  }
  for (const name of schema?.order ?? []) {
    const field = schema!.fields[name.toLowerCase()];
    const type = schemaTypeOf(field);
    if (field && type) out.set(field.name.toLowerCase(), { key: field.name, type });
  }
  for (const fm of frontmatters) {
    if (!fm) continue;
    for (const [key, value] of Object.entries(fm)) {
      const lower = key.toLowerCase();
      if (key.trim() === '' || out.has(lower)) continue;
      const field = schema?.fields[lower];
      const natural = naturalTypeOf(value);
      const shaped = typeof value === 'boolean' || typeof value === 'number' || Array.isArray(value);
      const type = shaped ? natural : (assignedTypeOf(key, field, registry) ?? heuristicTypeOf(key, field) ?? natural);
      out.set(lower, { key, type });
    }
  }
  return [...out.values()].sort((a, b) => byText(a.key, b.key));
}

function valueOf(fm: Frontmatter, key: string): unknown {
  if (!fm) return undefined;
  if (Object.hasOwn(fm, key)) return fm[key];
  const lower = key.toLowerCase();
  const other = Object.keys(fm).find((k) => k.toLowerCase() === lower);
  return other === undefined ? undefined : fm[other];
}

/// Every distinct non-blank text the notes hold under a key (list items too), sorted.
export function valuesInNotes(key: string, frontmatters: readonly Frontmatter[]): string[] {
  const seen = new Set<string>();
  const add = (v: unknown) => {
    if (typeof v === 'string' && v.trim() !== '') seen.add(v);
    else if (typeof v === 'number' || typeof v === 'boolean') seen.add(String(v));
  };
  for (const fm of frontmatters) {
    const v = valueOf(fm, key);
    if (Array.isArray(v)) v.forEach(add);
    else add(v);
  }
  return [...seen].sort(byText);
}

/// Every tag of every note, a leading "#" removed, sorted, once each.
export function knownTags(frontmatters: readonly Frontmatter[]): string[] {
  const seen = new Map<string, string>();
  for (const fm of frontmatters) {
    const v = valueOf(fm, 'tags');
    for (const item of Array.isArray(v) ? v : [v]) {
      if (typeof item !== 'string' && typeof item !== 'number') continue;
      const tag = String(item).trim().replace(/^#/, '');
      if (tag !== '' && !seen.has(tag)) seen.set(tag, tag);
    }
  }
  return [...seen.values()].sort(byText);
}

const IMAGE_EXT = /\.(png|jpe?g|gif|webp|avif|svg)$/i;
export const MAX_OFFERED_IMAGES = 200;

/// The vault's image files written relative to a note's folder ("./" at or below it, one "../"
/// per folder to climb), the nearest first, then by path; at most 200.
export function imagesRelativeTo(noteRelPath: string, fileRelPaths: readonly string[]): string[] {
  const from = noteRelPath.split('/').slice(0, -1);
  const rows: { climb: number; path: string }[] = [];
  for (const file of fileRelPaths) {
    if (!IMAGE_EXT.test(file)) continue;
    const parts = file.split('/');
    let common = 0;
    while (common < from.length && common < parts.length - 1 && from[common] === parts[common]) common++;
    const climb = from.length - common;
    const rest = parts.slice(common).join('/');
    rows.push({ climb, path: climb === 0 ? `./${rest}` : '../'.repeat(climb) + rest });
  }
  rows.sort((a, b) => a.climb - b.climb || (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  return rows.slice(0, MAX_OFFERED_IMAGES).map((r) => r.path);
}

/// The ids a reference field names that no entry of the referenced collection has.
export function danglingIds(value: unknown, entryIds: ReadonlySet<string>): string[] {
  const list = Array.isArray(value) ? value : [value];
  const out: string[] = [];
  for (const v of list) {
    if (typeof v !== 'string' && typeof v !== 'number') continue;
    const id = String(v).trim();
    if (id !== '' && !entryIds.has(id) && !out.includes(id)) out.push(id);
  }
  return out;
}

/// The schema hint lines of a row, one per line of its tooltip.
export function schemaHints(field: SchemaField, dangling: readonly string[], problem: string | null): string[] {
  const lines: string[] = [];
  if (field.description) lines.push(field.description);
  if (field.kind === 'reference' && field.reference) lines.push(`References the ${field.reference} collection.`);
  if (field.enumValues && field.enumValues.length > 0) lines.push(`Allowed: ${field.enumValues.join(', ')}`);
  if (field.required) lines.push('Required by the collection schema.');
  if (dangling.length > 0)
    lines.push(
      `No entry in ${field.reference ?? 'the referenced collection'} has the id ${dangling.map((id) => `"${id}"`).join(', ')}, so the build will fail on it.`,
    );
  if (problem) lines.push(problem);
  return lines;
}
