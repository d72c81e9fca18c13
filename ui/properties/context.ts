// What a note's properties panel learns from the app: the note's collection and schema, the
// type registry, the keys and values other notes hold, the slug and page address, the dialogs.
// Built per note; each answer reads the app state when asked, so it follows later loads.

import { app, findNote, type NoteEntry } from '../core/state.svelte';
import type { VaultEntry } from '../core/client';
import { confirm } from '../core/dialogs/dialogs.svelte';
import { relativeTo } from '../core/paths';
import { settings } from '../core/prefs/settings.svelte';
import {
  collectionName,
  contentTypeOf,
  entriesOfType,
  entryId,
  entryName,
  frontmatterValue,
  noteRoute,
  type CollectionDefinition,
} from '../core/project/entries';
import type { CollectionSchemaModel, SchemaField } from '../project/json-schema';
import { schemaStore } from '../project/schemas.svelte';
import { danglingIds, imagesRelativeTo, knownKeys, knownTags, valuesInNotes } from './known';
import type { ImageSaver, PropertiesContext, SlugInfo } from './panel-state.svelte';
import { setKeyType } from './registry.svelte';
import { appMediaEnvironment, imageContext } from '../editor/media/contexts';
import { imageUrlCache } from '../core/image-cache';
import { checkFieldValue } from '../project/schema-check';

export const PREVIEWS_KEPT = 32;
type Preview = { url: string | null; missing: boolean };
// The last previews asked for, by note and value; a changed image file is read again by the
// image cache, which the outside-change listener clears.
const previews = new Map<string, Promise<Preview>>();

function rememberPreview(key: string, make: () => Promise<Preview>): Promise<Preview> {
  let p = previews.get(key);
  if (p) {
    previews.delete(key);
  } else {
    p = make();
    // A failed read is not kept: the file may appear.
    p.then((r) => r.url === null && previews.get(key) === p && previews.delete(key));
  }
  previews.set(key, p);
  while (previews.size > PREVIEWS_KEPT) previews.delete(previews.keys().next().value as string);
  return p;
}

/// Seams that later features fill: the image saver of fields and the rename of a note by slug.
export const propertiesHooks: { saveFieldImage?: ImageSaver; renameBySlug?: (path: string, slug: string) => Promise<void> } = {};

const types = () => app.contentTypes as unknown as CollectionDefinition[];

function noteOf(path: string): NoteEntry | null {
  const indexed = findNote(path);
  if (indexed) return indexed;
  const root = app.contentRoot;
  const rel = root ? relativeTo(path, root) : null;
  if (rel == null) return null;
  return { path, relPath: rel, name: rel.split('/').pop() ?? rel, frontmatter: null };
}

function filesOf(tree: readonly VaultEntry[], root: string): string[] {
  const out: string[] = [];
  const walk = (entries: readonly VaultEntry[]) => {
    for (const e of entries) {
      if (e.isDir) walk(e.children ?? []);
      else {
        const rel = relativeTo(e.path, root);
        if (rel != null) out.push(rel);
      }
    }
  };
  walk(tree);
  return out;
}

const textOf = (v: unknown): string | null =>
  (typeof v === 'string' && v.trim() !== '') || typeof v === 'number' ? String(v) : null;

function keyIn(fm: Record<string, unknown>, key: string): string | null {
  const lower = key.toLowerCase();
  return Object.keys(fm).find((k) => k.toLowerCase() === lower) ?? null;
}

export function propertiesContextFor(pathOf: string | (() => string)): PropertiesContext {
  const pathNow = typeof pathOf === 'function' ? pathOf : () => pathOf;
  const typeOf = () => {
    const note = noteOf(pathNow());
    return note ? contentTypeOf(note, types()) : null;
  };
  const schemaOf = (): CollectionSchemaModel | null => {
    const type = typeOf();
    return type ? schemaStore.get(collectionName(type)) : null;
  };
  const schemaField = (key: string): SchemaField | null => schemaOf()?.fields[key.trim().toLowerCase()] ?? null;
  const referenced = (field: SchemaField | null) => {
    if (!field || field.kind !== 'reference' || !field.reference) return null;
    const def = types().find((t) => collectionName(t).toLowerCase() === field.reference!.toLowerCase());
    return def && !def.customId ? def : null;
  };
  const idsOf = (def: CollectionDefinition) => entriesOfType(app.notesIndex, def, types()).map((n) => entryId(n, def));
  const frontmatters = () => app.notesIndex.map((n) => n.frontmatter);

  return {
    get path() {
      return pathNow();
    },
    schemaField,
    registry: () => app.typesRegistry,
    setType: setKeyType,
    knownKeys: () => knownKeys(app.typesRegistry, schemaOf(), frontmatters()),
    knownValues(key) {
      const field = schemaField(key);
      if (field?.enumValues && field.enumValues.length > 0) return [...field.enumValues];
      const def = referenced(field);
      if (def) return [...new Set(idsOf(def))].sort();
      if (field?.kind === 'image') {
        const note = noteOf(pathNow());
        const root = app.contentRoot;
        return note && root ? imagesRelativeTo(note.relPath, filesOf(app.tree, root)) : [];
      }
      return valuesInNotes(key, frontmatters());
    },
    knownTags: () => knownTags(frontmatters()),
    dangling(key, value) {
      const field = schemaField(key);
      const def = field && !field.union ? referenced(field) : null;
      return def ? danglingIds(value, new Set(idsOf(def))) : [];
    },
    valueProblem(key, value) {
      const schema = schemaOf();
      const field = schemaField(key);
      if (!schema || !field) return null;
      // The theme's own fields are known without the site's sync: a value outside their list
      // fails the build whatever the sync would say.
      if (!schema.synced || schema.stale) return field.builtin && field.enumValues?.length ? checkFieldValue(field, value) : null;
      return checkFieldValue(field, value);
    },
    slugInfo(fm): SlugInfo | null {
      const note = noteOf(pathNow());
      if (!note) return null;
      const type = typeOf();
      const withFm = { ...note, frontmatter: fm };
      const slugKey = (type?.slugField ? keyIn(fm, type.slugField) : null) ?? keyIn(fm, 'slug');
      const fromKey = slugKey !== null ? textOf(frontmatterValue(fm, slugKey)) : null;
      if (fromKey === null && type) {
        // The index page at the top of a collection's folder has no slug of its own.
        const below = note.relPath.slice(type.folder.replace(/\/+$/, '').length).replace(/^\/+/, '');
        if (/^[^/]*$/.test(below) && below.replace(/\.(md|mdx|markdown)$/i, '').toLowerCase() === (type.indexFileName || 'index').toLowerCase())
          return null;
      }
      const slug = fromKey ?? entryName(withFm, type);
      let address = '';
      try {
        address = type ? noteRoute(withFm, type as Parameters<typeof noteRoute>[1]) : '';
      } catch {
        address = '';
      }
      return { slug, address, field: fromKey !== null ? slugKey : null };
    },
    renameBySlug: propertiesHooks.renameBySlug ? (slug) => propertiesHooks.renameBySlug!(pathNow(), slug) : null,
    confirm: (message, options) => confirm(message, options),
    dateFormat: () => settings.dateFormat,
    imageSaver: () => propertiesHooks.saveFieldImage ?? null,
    imagePreview(key, value) {
      if (typeof value !== 'string' || value.trim() === '') return null;
      const field = schemaField(key);
      const type = typeOf();
      const cover = !!type?.imageField && type.imageField.toLowerCase() === key.trim().toLowerCase();
      if (field?.kind !== 'image' && !cover) return null;
      const src = value.trim();
      if (/^https:\/\//i.test(src)) return Promise.resolve({ url: src, missing: false });
      if (/^[a-z][a-z0-9+.-]*:/i.test(src)) return null;
      const images = imageContext(appMediaEnvironment(pathNow));
      // Only a schema image field fails the build; a cover field of another kind just shows none.
      const missing = field?.kind === 'image';
      return rememberPreview(`${pathNow()}\u0000${src}`, () => {
        const path = images.resolve(src);
        if (path === null) return Promise.resolve({ url: null, missing });
        return imageUrlCache.load((p) => images.load(p), path).then(
          (url) => ({ url, missing: false }),
          () => ({ url: null, missing }),
        );
      });
    },
  };
}
