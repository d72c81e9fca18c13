// The dashboard's build check: every entry of the shown collection against what would stop the
// site's build, in slices of 50 notes that give the UI its turn between them; a newer run makes
// an older one stop.

import { readNote } from '../core/client';
import { app } from '../core/state.svelte';
import { checkFrontmatter, frontmatterTextOf } from '../project/schema-check';
import { resolveCardImage } from '../media/covers';
import { collectionName, entriesByType, entryId, frontmatterValue, type CollectionDefinition } from '../core/project/entries';
import { schemaStore } from '../project/schemas.svelte';
import type { CardContext } from '../project/card-values';
import { dataCollectionIds } from '../project/data-collections';
import { duplicateIdIssues, missingReferenceIssue, yamlIssue, type BuildIssue, type EntryRow } from './model';

const SLICE = 50;
let runs = 0;
// Raw front matter by path and modification time: notes without parsed front matter are read once.
const rawCache = new Map<string, { modifiedMs: number; raw: string | null }>();

const yieldToUi = () => new Promise<void>((r) => setTimeout(r, 0));

async function rawFrontmatter(vault: string, row: EntryRow): Promise<string | null> {
  const at = row.note.modifiedMs ?? 0;
  const hit = rawCache.get(row.note.path);
  if (hit && hit.modifiedMs === at) return hit.raw;
  const text = await readNote(vault, row.note.path).catch(() => null);
  const raw = text === null || text.startsWith('+++') ? null : frontmatterTextOf(text);
  rawCache.set(row.note.path, { modifiedMs: at, raw });
  return raw;
}

const withoutFrontmatter = (row: EntryRow) => row.note.frontmatter === null || Object.keys(row.note.frontmatter).length === 0;

/// The ids of every collection's entries, by collection name (lower-cased); a data collection
/// whose ids are not known is left out, so nothing is reported against it.
function idsByCollection(): Map<string, Set<string>> {
  const defs = app.contentTypes as unknown as CollectionDefinition[];
  const out = new Map<string, Set<string>>();
  const entries = entriesByType(app.notesIndex, defs);
  for (const def of defs) out.set(collectionName(def).toLowerCase(), new Set(entries.get(def)!.map((n) => entryId(n, def))));
  // Data collections, with the ids their files were last read with.
  for (const d of app.dataCollections) {
    const ids = dataCollectionIds(d.name);
    if (ids !== null && !out.has(d.name.toLowerCase())) out.set(d.name.toLowerCase(), new Set(ids));
  }
  return out;
}

/// What the cards need to draw a collection's card fields: its schema and the references that
/// name no entry.
export function cardContextFor(def: CollectionDefinition): CardContext {
  const schema = schemaStore.get(collectionName(def));
  let ids: Map<string, Set<string>> | null = null;
  return {
    schema,
    dangling: (field, value) => {
      if (!field.reference) return [];
      ids ??= idsByCollection();
      const known = ids.get(field.reference.toLowerCase());
      if (!known) return [];
      return (Array.isArray(value) ? value : [value]).filter((v) => !known.has(v));
    },
  };
}

const isAddress = (text: string) => /^[a-z][a-z0-9+.-]*:|^\/\//i.test(text);

/// The image paths a note's front matter gives, with the field each came from: every image
/// field of the schema (a single image or a list of them; a union may hold other things, so it
/// is left out) and the collection's cover field. Web addresses are the site's to fetch.
export function imageValues(fm: Record<string, unknown> | null, def: CollectionDefinition, schema: ReturnType<typeof schemaStore.get>): [string, string][] {
  const fields: string[] = [];
  for (const f of Object.values(schema?.fields ?? {}))
    if (!f.union && (f.kind === 'image' || (f.kind === 'array' && f.itemKind === 'image'))) fields.push(f.name);
  if (def.imageField && !fields.some((f) => f.toLowerCase() === def.imageField!.toLowerCase())) fields.push(def.imageField);
  const out: [string, string][] = [];
  for (const field of fields) {
    const value = frontmatterValue(fm, field);
    for (const v of Array.isArray(value) ? value : [value])
      if (typeof v === 'string' && v.trim() !== '' && !isAddress(v.trim())) out.push([field, v.trim()]);
  }
  return out;
}

/// The issues of each entry (by path), or null when a newer run took over.
export async function runBuildCheck(rows: readonly EntryRow[], def: CollectionDefinition): Promise<Map<string, BuildIssue[]> | null> {
  const mine = ++runs;
  const vault = app.contentRoot;
  if (vault === null) return new Map();
  const schema = schemaStore.get(collectionName(def));
  const ids = idsByCollection();
  const issues = duplicateIdIssues(rows, def);
  const add = (path: string, issue: BuildIssue) => issues.set(path, [...(issues.get(path) ?? []), issue]);
  for (let i = 0; i < rows.length; i++) {
    if (i > 0 && i % SLICE === 0) {
      await yieldToUi();
      if (mine !== runs) return null;
    }
    if (i % SLICE === 0) {
      // The slice's notes without parsed front matter are read together, not one after another.
      await Promise.all(rows.slice(i, i + SLICE).filter(withoutFrontmatter).map((row) => rawFrontmatter(vault, row)));
      if (mine !== runs) return null;
    }
    const row = rows[i];
    const fm = row.note.frontmatter;
    if (withoutFrontmatter(row)) {
      const raw = await rawFrontmatter(vault, row);
      if (mine !== runs) return null;
      const bad = raw === null ? null : yamlIssue(raw);
      if (bad) {
        add(row.note.path, bad);
        continue;
      }
    }
    for (const p of checkFrontmatter(fm ?? {}, schema)) add(row.note.path, { field: p.field, message: p.message, sure: p.uncertain !== true });
    if (schema)
      for (const field of Object.values(schema.fields)) {
        const value = frontmatterValue(fm, field.name);
        if (value === undefined || value === null) continue;
        if (field.reference) {
          const known = ids.get(field.reference.toLowerCase());
          const issue = known ? missingReferenceIssue(field.name, value, field.reference, known) : null;
          if (issue) add(row.note.path, issue);
        }
      }
    for (const [field, image] of imageValues(fm, def, schema)) {
      const found = await resolveCardImage(row.note.path, image).catch(() => null);
      if (mine !== runs) return null;
      if (found === 'missing') add(row.note.path, { field, message: `${field} points at ${image}, and there is no image there.`, sure: true });
    }
  }
  return mine === runs ? issues : null;
}

/// Makes any run under way stop at its next slice.
export function cancelBuildCheck() {
  runs++;
}
