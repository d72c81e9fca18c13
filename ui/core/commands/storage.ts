// The user's hotkey assignments and the recently run commands, kept in local storage. Both are
// read again on every use, so a change made in one place holds everywhere at once. Unreadable or
// malformed values read as empty; failed writes leave the stored value alone.

const HOTKEYS_KEY = 'wexa.hotkeys';
const RECENT_KEY = 'wexa.recentCommands';
const RECENT_MAX = 5;

function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text == null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

/// Command id → hotkey text, from `wexa.hotkeys`; only text values count.
export function readHotkeyOverrides(): Map<string, string> {
  const stored = readJson(HOTKEYS_KEY);
  const out = new Map<string, string>();
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return out;
  for (const [id, hotkey] of Object.entries(stored)) if (typeof hotkey === 'string') out.set(id, hotkey);
  return out;
}

/// The recently run command ids, most recent first, keeping only those `listed` accepts.
export function readRecentCommands(listed: (id: string) => boolean): string[] {
  const stored = readJson(RECENT_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.filter((id): id is string => typeof id === 'string' && listed(id)).slice(0, RECENT_MAX);
}

/// Puts `id` first in the recent list (once), keeping the five most recent.
export function recordRecentCommand(id: string, listed: (id: string) => boolean) {
  const next = [id, ...readRecentCommands(listed).filter((r) => r !== id)].slice(0, RECENT_MAX);
  try {
    localStorage.setItem(RECENT_KEY, JSON.stringify(next));
  } catch {
    // Storage full or refused: the list simply stays as it was.
  }
}

/// Sets (or, with null, removes) the user's hotkey of a command; the whole object is stored again.
export function setHotkeyOverride(id: string, combo: string | null) {
  const overrides = readHotkeyOverrides();
  if (combo === null) overrides.delete(id);
  else overrides.set(id, combo);
  try {
    localStorage.setItem(HOTKEYS_KEY, JSON.stringify(Object.fromEntries(overrides)));
  } catch {
    // Storage refused: the old assignments stay.
  }
}
