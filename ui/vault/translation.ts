// Starting a translation: a copy of the original in another locale folder, its slug moved to the
// new locale, the keys that only the original may hold removed, and its relative links and
// beside images made to work from the new folder.

import { createNoteFile, readNote } from '../core/client';
import { translationRewriteOptions, rewriteMovedNoteLinks } from '../core/dialect/rewrite';
import * as editor from '../editor/host/host';
import { explain_fs_error } from '../core/messages/file-errors';
import { joinPath, relativeTo } from '../core/paths';
import { app, clearStatusAfter, findNote } from '../core/state.svelte';
import { contentTypeOf, type CollectionDefinition } from '../core/project/entries';
import { noteLocale, siteLocales, translationPath, translationsOf } from '../project/translations';
import { settings } from '../core/prefs/settings.svelte';
import { entryActions } from '../core/entry-actions';
import { refreshIndex, refreshTree } from './open';

export type TranslationTarget = { folder: string; label: string };

function setStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

const BARE_SLUG = /^[A-Za-z0-9_./-]+$/;

/// The copy's slug: a slug under the source's locale folder loses that folder, another one is
/// dropped unless the collection is documentation; the target folder goes in front. Null drops it.
export function translatedSlug(slug: string, sourceLocale: string, target: string, starlightDocs: boolean): string | null {
  let rest: string;
  if (sourceLocale !== '' && (slug === sourceLocale || slug.startsWith(sourceLocale + '/'))) rest = slug.slice(sourceLocale.length).replace(/^\/+/, '');
  else if (sourceLocale === '' || starlightDocs) rest = slug;
  else return null;
  return target === '' ? rest : rest === '' ? target : `${target}/${rest}`;
}

// A one-line YAML scalar as its text: quotes undone, a trailing comment dropped.
function scalarText(raw: string): string {
  const v = raw.trim();
  if (v.startsWith('"')) {
    const end = /^"((?:[^"\\]|\\.)*)"/.exec(v);
    if (end) {
      try {
        return JSON.parse(`"${end[1]}"`) as string;
      } catch {
        return end[1];
      }
    }
  }
  if (v.startsWith("'")) {
    const end = /^'((?:[^']|'')*)'/.exec(v);
    if (end) return end[1].replace(/''/g, "'");
  }
  return v.replace(/\s+#.*$/, '').trim();
}

const FRONT_MATTER = /^(\uFEFF?---[ \t]*\r?\n)([\s\S]*?\r?\n)?((?:---|\.\.\.)[ \t]*(?:\r?\n|$))/;
const KEY_LINE = /^([A-Za-z_][\w-]*)[ \t]*:(.*)$/;

/// The copy's front matter: `aliases` and the redirect key removed with their continuation
/// lines, a one-line `slug` rewritten through `mapSlug` (null removes it), a slug over several
/// lines removed. A text without any of these keys stays as it is.
export function translatedFrontmatter(text: string, redirectKey: string, mapSlug: (slug: string) => string | null): string {
  const fm = FRONT_MATTER.exec(text);
  if (!fm || fm[2] === undefined) return text;
  const lines = fm[2].split(/(?<=\n)/);
  const out: string[] = [];
  let changed = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const m = KEY_LINE.exec(line.replace(/\r?\n$/, ''));
    const key = m?.[1];
    if (!m || (key !== 'aliases' && key !== 'slug' && (redirectKey === '' || key !== redirectKey))) {
      out.push(line);
      continue;
    }
    // Continuation lines: indented, list items, or blank lines before more of them.
    let j = i + 1;
    while (j < lines.length && /^(?:[ \t]+\S|[ \t]*-(?:[ \t]|$))/.test(lines[j])) j++;
    const oneLine = j === i + 1 && m[2].trim() !== '' && !/^[|>]/.test(m[2].trim());
    changed = true;
    if (key === 'slug' && oneLine) {
      const next = mapSlug(scalarText(m[2]));
      const end = /\r?\n$/.exec(line)?.[0] ?? '';
      if (next !== null) out.push(`slug: ${BARE_SLUG.test(next) ? next : JSON.stringify(next)}${end}`);
    }
    i = j - 1;
  }
  if (!changed) return text;
  return text.slice(0, fm.index) + fm[1] + out.join('') + fm[3] + text.slice(fm.index + fm[0].length);
}

let starting = false;

/// Copies the entry into the target locale folder and opens the copy.
export async function startTranslation(path: string, target: TranslationTarget): Promise<void> {
  const vault = app.contentRoot;
  const note = findNote(path);
  if (vault === null || !note || starting) return;
  const defs = app.contentTypes as unknown as CollectionDefinition[];
  const def = contentTypeOf(note, defs);
  if (!def) return;
  const map = translationsOf(note.relPath, def, app.notesIndex, defs, siteLocales());
  if (!map) return;
  const source = noteLocale(note.relPath, def, map.i18n);
  const rel = translationPath(note.relPath, def, map.i18n, target.folder);
  if (!source || rel === null) return;
  starting = true;
  try {
    const text = editor.currentText(note.path) ?? (await readNote(vault, note.path));
    const mapped = translatedFrontmatter(text, settings.redirectField.trim(), (slug) => translatedSlug(slug, source.locale, target.folder, !!def.starlightDocs));
    const folderOf = (p: string) => (p.includes('/') ? p.slice(0, p.lastIndexOf('/')) : '');
    const oldFolder = folderOf(relativeTo(note.path, vault) ?? note.relPath);
    const copy = await rewriteMovedNoteLinks(mapped, oldFolder, folderOf(rel), translationRewriteOptions());
    const created = joinPath(vault, rel);
    // Never replaces a note already there: the core refuses with "… already exists".
    await createNoteFile(vault, created, copy);
    await refreshTree().catch(() => {});
    await refreshIndex().catch(() => {});
    await entryActions.openFile(created);
    setStatus(`Started the ${target.label} translation from a copy of the original.`, 5000);
  } catch (e) {
    setStatus(`Could not start the ${target.label} translation: ${explain_fs_error(e)}`, 6000);
  } finally {
    starting = false;
  }
}
