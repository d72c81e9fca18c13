// The UI's copy of the preferences file. Loaded once at boot; every change is mirrored to local
// storage at once (so the next start paints with it before the core answers) and sent whole to
// the core 200 ms after the last change, or at once when flushed. Failures are silent: the copy
// in memory stays as the user set it.

import { invoke } from '../bridge';

export type Prefs = Record<string, unknown>;

const WRITE_DELAY_MS = 200;

let cache: Prefs = {};
let loaded = false;
let pending: ReturnType<typeof setTimeout> | null = null;
// Keys changed before the file was read: the user's newer choice wins over the file's value.
const setBeforeLoad = new Set<string>();

const isObject = (v: unknown): v is Prefs => v !== null && typeof v === 'object' && !Array.isArray(v);

/// Reads the preferences file through `prefs_get`; an answer that is not an object, or a failure,
/// gives an empty copy.
export async function prefsLoad(): Promise<Prefs> {
  let stored: Prefs = {};
  try {
    const answer = await invoke<unknown>('prefs_get');
    if (isObject(answer)) stored = { ...answer };
  } catch {
    // An unreadable file: defaults, or what local storage holds.
  }
  for (const key of setBeforeLoad) stored[key] = cache[key];
  setBeforeLoad.clear();
  cache = stored;
  loaded = true;
  return cache;
}

export function prefsLoaded(): boolean {
  return loaded;
}

/// The value of a top-level key, or undefined.
export function prefsGetValue(key: string): unknown {
  return cache[key];
}

/// The settings keys that hold stock-photo service keys: never copied to local storage.
export const STOCK_KEYS = ['unsplashKey', 'pexelsKey', 'pixabayKey'] as const;

/// A copy of a settings object without the stock-photo keys (other values as they are).
export function withoutStockKeys<T>(value: T): T {
  if (!isObject(value)) return value;
  const copy: Prefs = { ...value };
  for (const key of STOCK_KEYS) delete copy[key];
  return copy as T;
}

function mirror(key: string, value: unknown) {
  try {
    if (key === 'settings') localStorage.setItem('wexa.settings', JSON.stringify(withoutStockKeys(value)));
    else if (key === 'recentVaults') localStorage.setItem('wexa.recentVaults', JSON.stringify(value));
    else if (key === 'lastVault') {
      if (typeof value === 'string') localStorage.setItem('wexa.vault', value);
      else if (value === null) localStorage.removeItem('wexa.vault');
    }
  } catch {
    // Storage refused: the file still gets the value.
  }
}

function write() {
  pending = null;
  invoke('prefs_set', { value: cache }).catch(() => {});
}

/// Merges `values` into the copy and sends the whole copy with `prefs_set`: at once with `flush`,
/// else 200 ms after the last change (a newer change restarts the wait).
export function prefsSetValues(values: Prefs, flush = false) {
  cache = { ...cache, ...values };
  for (const [key, value] of Object.entries(values)) {
    if (!loaded) setBeforeLoad.add(key);
    mirror(key, value);
  }
  if (pending !== null) clearTimeout(pending);
  if (flush) write();
  else pending = setTimeout(write, WRITE_DELAY_MS);
}

/// Forgets the copy; for tests.
export function prefsReset() {
  if (pending !== null) clearTimeout(pending);
  pending = null;
  cache = {};
  loaded = false;
  setBeforeLoad.clear();
}
