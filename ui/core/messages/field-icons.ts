import { prefsGetValue, prefsLoaded, prefsSetValues } from '../prefs/prefs';
import { appHooks } from '../hooks';

// Icons the user picked for front-matter fields: field name (trimmed, lower-cased) to icon name,
// kept whole in the preferences under `fieldIcons`.

const icons = new Map<string, string>();

const keyOf = (field: string) => field.trim().toLowerCase();

/// Rebuilds the map from the loaded preferences; a value that is not an object leaves it alone.
export function loadFieldIcons() {
  const stored = prefsGetValue('fieldIcons');
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return;
  icons.clear();
  for (const [field, icon] of Object.entries(stored))
    if (typeof icon === 'string' && icon !== '') icons.set(field.toLowerCase(), icon);
}

export function fieldIconFor(field: string): string | null {
  return icons.get(keyOf(field)) ?? null;
}

/// Stores an icon for a field, or removes it when the icon is empty, then saves the whole map.
export function setFieldIcon(field: string, icon: string) {
  const key = keyOf(field);
  if (key === '') return;
  if (icon.trim() === '') icons.delete(key);
  else icons.set(key, icon.trim());
  prefsSetValues({ fieldIcons: Object.fromEntries(icons) });
}

// The app root loads the map when the preferences arrive; a late import catches up at once.
appHooks.loadFieldIcons = loadFieldIcons;
if (prefsLoaded()) loadFieldIcons();
