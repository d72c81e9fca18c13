// The link picker's order on a site in several languages: the pages of the linking note's own
// locale first, so that typing a page's name and Enter links the page in the reader's language.

import type { CollectionDefinition } from '../core/project/entries';
import { entriesOfType } from '../core/project/entries';
import { collectionLocales, noteLocale, type LocaleSetup } from '../project/translations';

type Note = { relPath: string; frontmatter: Record<string, unknown> | null };

/// The locale folder of every note kept in a collection's locale folders ('' for the root locale).
function localesByPath(notes: readonly Note[], defs: readonly CollectionDefinition[], site: LocaleSetup | null): Map<string, string> {
  const out = new Map<string, string>();
  for (const def of defs) {
    const setup = collectionLocales(def, notes, defs, site);
    if (!setup) continue;
    for (const n of entriesOfType(notes, def, defs)) {
      const l = noteLocale(n.relPath, def, setup);
      if (l) out.set(n.relPath, l.locale.toLowerCase());
    }
  }
  return out;
}

/// `entries` with those in another locale than `activeRel` moved after the rest, each part in
/// its own order; unchanged when the active note has no locale.
export function ownLocaleFirst<T extends { relPath: string }>(
  entries: readonly T[],
  activeRel: string | null,
  notes: readonly Note[],
  defs: readonly CollectionDefinition[],
  site: LocaleSetup | null,
): T[] {
  const locales = localesByPath(notes, defs, site);
  const mine = activeRel === null ? undefined : locales.get(activeRel);
  if (mine === undefined) return [...entries];
  const other = (e: T) => {
    const l = locales.get(e.relPath);
    return l !== undefined && l !== mine;
  };
  return [...entries.filter((e) => !other(e)), ...entries.filter(other)];
}
