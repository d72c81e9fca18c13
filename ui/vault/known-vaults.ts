// The vaults the user has opened, in the user's order, with their nicknames. Both live in the
// preferences file (recentVaults, workspaceNicknames) and the list is mirrored in local storage,
// so the home screen can list them before the core answers.

import { resolveContentRoot } from '../core/client';
import { vaultKey } from '../core/paths';
import { app } from '../core/state.svelte';
import { prefsGetValue, prefsSetValues } from '../core/prefs/prefs';
import { settings } from '../core/prefs/settings.svelte';

export const KNOWN_VAULTS_MAX = 24;

const LEGACY_NICKNAME = 'wexa.nickname.';

function dedupe(paths: readonly string[]): string[] {
  const seen = new Set<string>();
  return paths.filter((p) => {
    const key = vaultKey(p);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

function localList(): unknown {
  try {
    const text = localStorage.getItem('wexa.recentVaults');
    return text == null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

/// The known vaults: the preferences value when present, else the local-storage copy; anything
/// but a list reads as empty, non-text items are dropped, and so are later duplicates.
export function recentVaults(): string[] {
  const stored = prefsGetValue('recentVaults');
  const value = stored !== undefined ? stored : localList();
  if (!Array.isArray(value)) return [];
  return dedupe(value.filter((p): p is string => typeof p === 'string' && p !== ''));
}

function store(list: string[]) {
  prefsSetValues({ recentVaults: list });
}

/// Appends a vault that is not known yet, keeping the last 24; a known one keeps its place.
export function addKnownVault(path: string) {
  const list = recentVaults();
  if (list.some((p) => vaultKey(p) === vaultKey(path))) return;
  store([...list, path].slice(-KNOWN_VAULTS_MAX));
}

export function forgetVault(path: string) {
  const key = vaultKey(path);
  store(recentVaults().filter((p) => vaultKey(p) !== key));
}

/// Swaps the vault with its neighbour above (-1) or below (+1); nothing at either end.
export function moveRecentVault(path: string, direction: -1 | 1) {
  const list = recentVaults();
  const at = list.findIndex((p) => vaultKey(p) === vaultKey(path));
  const to = at + direction;
  if (at < 0 || to < 0 || to >= list.length) return;
  [list[at], list[to]] = [list[to], list[at]];
  store(list);
}

function nicknames(): Record<string, string> {
  const stored = prefsGetValue('workspaceNicknames');
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return {};
  const out: Record<string, string> = {};
  for (const [key, name] of Object.entries(stored)) if (typeof name === 'string' && name !== '') out[key] = name;
  return out;
}

function legacyNickname(path: string): string | null {
  try {
    return localStorage.getItem(LEGACY_NICKNAME + vaultKey(path)) || null;
  } catch {
    return null;
  }
}

const GENERIC_PARTS = new Set(['content', 'src', 'vault', 'data']);

/// The name a vault goes by without a nickname: the last folder of its path that is not one of
/// the generic content, src, vault or data (so blog/src/content is "blog").
export function derivedVaultName(path: string): string {
  const parts = path.split('/').filter((p) => p !== '');
  if (parts.length === 0) return path;
  for (let i = parts.length - 1; i >= 0; i--) if (!GENERIC_PARTS.has(parts[i].toLowerCase())) return parts[i];
  return parts[parts.length - 1];
}

/// The display name of a vault: its nickname, else the older stored nickname, else the derived name.
export function workspaceName(path: string): string {
  return nicknames()[vaultKey(path)] ?? legacyNickname(path) ?? derivedVaultName(path);
}

/// Names a vault; a blank name, or the derived name itself, removes the nickname.
export function setWorkspaceName(path: string, name: string) {
  const key = vaultKey(path);
  const trimmed = name.trim();
  const names = nicknames();
  if (trimmed !== '' && trimmed !== derivedVaultName(path)) names[key] = trimmed;
  else delete names[key];
  prefsSetValues({ workspaceNicknames: names });
  try {
    localStorage.removeItem(LEGACY_NICKNAME + key);
  } catch {
    // Nothing stored there then.
  }
  if (app.contentRoot != null && vaultKey(app.contentRoot) === key) app.vaultName = workspaceName(path);
}

/// At boot: with the content-root setting on, every entry becomes its content folder, and an
/// entry that lands on a folder already listed goes. A nickname follows its vault to the
/// resolved folder unless that one has its own. Saved only when something went; answers how many.
export async function dedupeRecentVaults(): Promise<number> {
  const list = recentVaults();
  if (list.length < 2) return 0;
  const resolved = settings.autoContentRoot
    ? await Promise.all(list.map((p) => resolveContentRoot(p).catch(() => p)))
    : list;
  const names = nicknames();
  let moved = false;
  const seen = new Set<string>();
  const kept: string[] = [];
  resolved.forEach((to, i) => {
    const fromKey = vaultKey(list[i]);
    const toKey = vaultKey(to);
    if (fromKey !== toKey && names[fromKey] !== undefined) {
      if (names[toKey] === undefined) names[toKey] = names[fromKey];
      delete names[fromKey];
      moved = true;
    }
    if (seen.has(toKey)) return;
    seen.add(toKey);
    kept.push(to);
  });
  const dropped = list.length - kept.length;
  if (dropped > 0) prefsSetValues({ recentVaults: kept, ...(moved ? { workspaceNicknames: names } : {}) });
  return dropped;
}
