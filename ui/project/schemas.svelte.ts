// The schema store: one merged field model per collection, replaced whole by each load of the
// generated schemas, and the two app flags that say whether they are synced and still current.

import { readAstroSchemas } from '../core/client';
import { app } from '../core/state.svelte';
import { configCollections } from '../core/text/config-scan';
import type { CollectionSchemaModel } from './json-schema';
import { mergeCollectionSchemas, type CollectionSchema } from './schema-merge';

let models = $state.raw(new Map<string, CollectionSchemaModel>());

export const schemaStore = {
  set(map: Map<string, CollectionSchemaModel>) {
    models = map;
  },
  clear() {
    models = new Map();
  },
  /// The model of a collection by name, case ignored; null when there is none.
  get(name: string): CollectionSchemaModel | null {
    return models.get(name.toLowerCase()) ?? null;
  },
  anySynced(): boolean {
    return [...models.values()].some((m) => m.synced);
  },
  all(): Map<string, CollectionSchemaModel> {
    return models;
  },
};

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/// Whether a stale schema matters: its collection is one the configuration still defines. The
/// schema of a removed collection stays behind after every sync, so a name that is only a word
/// of the text (a field, say) counts only where the collections could not be read.
export function usedByConfig(name: string, source: string): boolean {
  const lowered = name.toLowerCase();
  const defined = configCollections(source);
  if (defined.length > 0) return defined.some((c) => c.name.toLowerCase() === lowered);
  return new RegExp(`(?<![\\p{L}\\p{Nd}_$])${escapeRegExp(name)}(?![\\p{L}\\p{Nd}_$])`, 'u').test(source);
}

const asSchemas = (answer: unknown): CollectionSchema[] =>
  (Array.isArray(answer) ? answer : []).flatMap((s) =>
    s && typeof s === 'object' && typeof s.name === 'string' ? [{ name: s.name, json: s.json, stale: s.stale === true }] : [],
  );

/// Reads the generated schemas of the open project and merges them with the configuration text.
/// `onDone` runs last (the editor rebuilds its front-matter forms). An answer that arrives after
/// another vault opened stores nothing.
export async function loadCollectionSchemas(source: string | null, onDone?: () => void): Promise<void> {
  const root = app.project?.root;
  const epoch = app.vaultEpoch;
  if (!root) {
    schemaStore.clear();
    app.schemasSynced = false;
    app.schemasStale = false;
  } else {
    try {
      const answer = asSchemas(await readAstroSchemas(root));
      if (app.vaultEpoch !== epoch) return;
      const text = source ?? '';
      schemaStore.set(mergeCollectionSchemas(answer, text));
      app.schemasSynced = schemaStore.anySynced();
      app.schemasStale = answer.some((s) => s.stale === true && usedByConfig(s.name, text));
    } catch {
      if (app.vaultEpoch !== epoch) return;
      schemaStore.clear();
      app.schemasSynced = false;
      app.schemasStale = false;
    }
  }
  onDone?.();
}
