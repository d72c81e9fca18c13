// The types the user fixed for front-matter keys, kept per project in `.wexa/types.json` and
// mirrored into the app state's `typesRegistry`. A file that cannot be read counts as empty; a
// failed save is ignored (the next change writes the whole registry again).

import { readWexaJson, writeWexaJson } from '../core/client';
import { app, clearStatusAfter } from '../core/state.svelte';
import { fixedTypeOf, isPropertyType, type PropertyType } from '../project/property-types';

export const TYPES_FILE = '.wexa/types.json';
const PROBLEM_MS = 12_000;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/// Reads the open vault's registry into `app.typesRegistry`. An answer for a vault that is no
/// longer open stores nothing.
export async function loadTypesRegistry(): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) {
    app.typesRegistry = {};
    return;
  }
  const epoch = app.vaultEpoch;
  let types: Record<string, unknown> = {};
  try {
    const answer = await readWexaJson(vault, TYPES_FILE);
    if (app.vaultEpoch !== epoch || app.contentRoot !== vault) return;
    if (typeof answer?.problem === 'string' && answer.problem !== '') {
      app.status = answer.problem;
      clearStatusAfter(PROBLEM_MS);
    }
    const data = answer?.data;
    if (isObject(data) && isObject(data.types))
      types = Object.fromEntries(Object.entries(data.types).filter(([, t]) => isPropertyType(t)));
  } catch {
    if (app.vaultEpoch !== epoch) return;
  }
  app.typesRegistry = types;
}

/// Assigns a type to a key (null: back to automatic) and saves the registry. Refused (false)
/// for the keys whose type is fixed.
export function setKeyType(key: string, type: PropertyType | null): boolean {
  if (fixedTypeOf(key) !== null || key.trim() === '') return false;
  const lower = key.trim().toLowerCase();
  const next: Record<string, unknown> = {};
  for (const [k, t] of Object.entries(app.typesRegistry)) if (k.trim().toLowerCase() !== lower) next[k] = t;
  if (type !== null) next[key.trim()] = type;
  app.typesRegistry = next;
  const vault = app.contentRoot;
  if (vault != null)
    void writeWexaJson(vault, TYPES_FILE, { types: Object.keys(next).length > 0 ? next : null }).catch(() => {});
  return true;
}
