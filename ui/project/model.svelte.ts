// The learning step of a vault load: from the project model, the schemas and the notes index to
// the content types the views group notes by.

import type { VaultEntry } from '../core/client';
import { appHooks } from '../core/hooks';
import { parentPath, samePath } from '../core/paths';
import { app, themeFamilyOf, type ContentType, type ThemeFamily } from '../core/state.svelte';
import { collectionName, contentTypeOf, entryTitle, type CollectionDefinition, type EntryNote } from '../core/project/entries';
import { fallbackCollections, inferCollectionFields, learnCollections, type ProjectModel } from './learn';
import { schemaStore } from './schemas.svelte';

export type ContentModel = {
  types: CollectionDefinition[];
  defaultTypeId: string | null;
  learned: boolean;
  hasMdx: boolean;
  themeFamily: ThemeFamily;
};

/// The names of the folders directly in the vault: from the tree when it lists the vault, else
/// from the notes' first folders.
export function topLevelFolders(tree: readonly VaultEntry[], vault: string, notes: readonly EntryNote[]): string[] {
  const listed = tree.filter((e) => e.isDir && samePath(parentPath(e.path), vault)).map((e) => e.name);
  if (listed.length > 0 || tree.some((e) => samePath(parentPath(e.path), vault))) return listed;
  return [...new Set(notes.flatMap((n) => (n.relPath.includes('/') ? [n.relPath.slice(0, n.relPath.indexOf('/'))] : [])))];
}

/// The content types of a vault. `model` is the project model (null without a project); the
/// content root is relative to the project root.
export function buildContentModel(model: ProjectModel | null, notes: readonly EntryNote[], folders: readonly string[], contentRoot: string): ContentModel {
  const learnable = model != null && (model.collections.length > 0 || (model.contentConfigSource ?? '') !== '');
  let types: CollectionDefinition[];
  let defaultTypeId: string | null;
  if (learnable) {
    const learned = learnCollections(model, notes, contentRoot);
    types = learned.types;
    defaultTypeId = learned.defaultTypeId;
  } else {
    types = fallbackCollections(folders);
    defaultTypeId = types[0]?.id ?? null;
  }
  if (notes.length > 0) types = inferCollectionFields(types, notes);
  return {
    types,
    defaultTypeId,
    learned: learnable,
    hasMdx: (model?.hasMdx ?? false) || types.some((t) => t.extension === 'mdx'),
    themeFamily: themeFamilyOf(model?.themeFamily),
  };
}

/// A definition with the schema the views read beside it (field order and kinds).
export function withSchema(def: CollectionDefinition): ContentType {
  const schema = schemaStore.get(collectionName(def));
  if (!schema) return def as unknown as ContentType;
  const fields = Object.fromEntries(
    Object.entries(schema.fields).map(([key, f]) => [key, { name: f.name, kind: f.kind, itemKind: f.itemKind, union: f.union, reference: f.reference }]),
  );
  return { ...(def as unknown as ContentType), order: [...schema.order], fields };
}

// The title a note's type gives it, read by every note title of the UI.
appHooks.typeTitle = (note) => {
  const types = app.contentTypes as unknown as CollectionDefinition[];
  if (types.length === 0) return null;
  const type = contentTypeOf(note, types);
  return type ? entryTitle(note, type) : null;
};
