// What the translations pane shows for the active note: one row per language of its collection,
// the default language first, and whether the Translations tab is offered at all.

import { joinPath } from '../core/paths';
import { app, findNote } from '../core/state.svelte';
import { contentTypeOf, type CollectionDefinition } from '../core/project/entries';
import { collectionLocales, siteLocales, translationsOf, type Locale } from '../project/translations';

export type PaneRow = {
  locale: Locale;
  /// Full path of the language's version, or null when it has none.
  path: string | null;
  current: boolean;
  original: boolean;
  behind: boolean;
};

const defs = () => app.contentTypes as unknown as CollectionDefinition[];

function activeCollection(): { note: NonNullable<ReturnType<typeof findNote>>; def: CollectionDefinition } | null {
  const note = app.active == null ? undefined : findNote(app.active);
  const def = note ? contentTypeOf(note, defs()) : null;
  return note && def ? { note, def } : null;
}

/// True while the active note's collection keeps its notes in language folders.
export function translationsTabShown(): boolean {
  const found = activeCollection();
  return found !== null && collectionLocales(found.def, app.notesIndex, defs(), siteLocales()) !== null;
}

/// The rows for the active note, or null when its collection is not translated.
export function translationRows(): PaneRow[] | null {
  const found = activeCollection();
  const vault = app.contentRoot;
  if (!found || vault === null) return null;
  const map = translationsOf(found.note.relPath, found.def, app.notesIndex, defs(), siteLocales());
  if (!map) return null;
  return map.rows.map((r) => ({
    locale: map.i18n.locales.find((l) => l.folder === r.locale) ?? { folder: r.locale, label: r.locale },
    path: r.note ? joinPath(vault, r.note.relPath) : null,
    current: r.current,
    original: r.original,
    behind: r.behind,
  }));
}

/// "In 2 of 3 languages."
export function translationSummary(rows: readonly PaneRow[]): string {
  return `In ${rows.filter((r) => r.path !== null).length} of ${rows.length} languages.`;
}
