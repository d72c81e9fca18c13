// The notes the user made active most recently, per vault, newest first: quick open lists them
// first. Kept in local storage under wexa.recentFiles:<vault>, at most 20 content-relative paths.

import { vaultKey } from '../core/paths';

export const RECENT_FILES_MAX = 20;

const storageKey = (vault: string) => `wexa.recentFiles:${vaultKey(vault)}`;

/// The vault's recent notes; anything stored that is not a list of texts reads as none.
export function recentFileList(vault: string): string[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(storageKey(vault)) ?? '[]');
    return Array.isArray(value) && value.every((v) => typeof v === 'string') ? value : [];
  } catch {
    return [];
  }
}

/// Puts a note first. Paths compare as given: Notes/A.md and notes/a.md are two notes.
export function recordRecentFile(vault: string, relPath: string) {
  if (!/\.(md|mdx|markdown)$/i.test(relPath)) return;
  const list = [relPath, ...recentFileList(vault).filter((p) => p !== relPath)].slice(0, RECENT_FILES_MAX);
  try {
    localStorage.setItem(storageKey(vault), JSON.stringify(list));
  } catch {
    // A full or refused storage only costs the ordering.
  }
}
