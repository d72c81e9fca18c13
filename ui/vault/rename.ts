// Renaming entries by slug or by title, and folders: the refusals that keep a page with its
// folder, the links that follow, the old address kept as a redirect where the site keeps them,
// and the tabs, history and goals that follow the new path.

import { renameFolder as renameFolderCommand, renameNote, rewriteFolderLinks, rewriteLinks, updateFrontmatterValue, type AddressMove } from '../core/client';
import { confirm, prompt } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { rewriteMovedNote } from './moved-note';
import { explain_fs_error } from '../core/messages/file-errors';
import { baseName, isAtOrInside, parentPath, relativeTo, relPathKey, samePath } from '../core/paths';
import { pageAddressMovesOf } from '../links/forms';
import { app, findNote, type NoteEntry } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';
import { collectionName, contentTypeOf, entriesOfType, frontmatterValue, noteSlug, type CollectionDefinition } from '../core/project/entries';
import { projectSettings } from '../project/project-settings.svelte';
import { siteLocales, translationsOf } from '../project/translations';
import { schemaStore } from '../project/schemas.svelte';
import { configNamingFolder, configNamingPage } from './config-names';
import { savePath } from './entries';
import { busyError, countOf, plainError, runWithBusyRetry, showStatus } from './errors';
import { refreshIndex, refreshTree, saveAllDirty } from './open';
import { reloadOpenTabs, repointTabs } from './outside';
import { listed } from '../core/text/listed';

type Def = CollectionDefinition;
const types = () => app.contentTypes as unknown as Def[];
const MD_EXT = /\.(md|mdx|markdown)$/i;
const stem = (path: string) => baseName(path).replace(MD_EXT, '');
const rel = (path: string) => (app.contentRoot == null ? null : relativeTo(path, app.contentRoot));
const pages = (n: number) => (n === 1 ? 'page' : 'pages');
const files = (n: number) => countOf(n, ['file', 'files']);

function noteAt(path: string): NoteEntry | null {
  const indexed = findNote(path);
  if (indexed) return indexed;
  const r = rel(path);
  return r == null ? null : { path, relPath: r, name: baseName(path), frontmatter: null };
}

const defOf = (note: NoteEntry) => contentTypeOf(note, types());
const indexNameOf = (def: Def | null) => (def?.indexFileName || 'index').toLowerCase();

/// Whether the note is its collection's own index page (named by the collection's folder).
function isOwnIndexPage(note: NoteEntry, def: Def | null): boolean {
  if (!def) return false;
  const folder = note.relPath.includes('/') ? note.relPath.slice(0, note.relPath.lastIndexOf('/')) : '';
  return stem(note.path).toLowerCase() === indexNameOf(def) && folder === def.folder.replace(/^\/+|\/+$/g, '');
}

/// The other notes under the folder of a page named by its folder; null for other notes.
function othersInPageFolder(note: NoteEntry, names: string[]): number | null {
  if (!note.relPath.includes('/') || !names.includes(stem(note.path).toLowerCase())) return null;
  const folder = parentPath(note.path);
  const n = app.notesIndex.filter((o) => !samePath(o.path, note.path) && isAtOrInside(o.path, folder)).length;
  return n > 0 ? n : null;
}

/// Why a note may not be renamed on its own, or null.
export function slugRenameRefusal(path: string): string | null {
  const note = noteAt(path);
  if (!note) return null;
  const def = defOf(note);
  if (isOwnIndexPage(note, def)) return "This is the collection's own index page, named by the collection's folder. Add a slug field to change its URL.";
  const others = othersInPageFolder(note, [indexNameOf(def), 'index']);
  if (others !== null)
    return `This page is named by its folder, which holds ${others} other ${pages(others)} that would move with it. Rename the folder from the file tree if that is what you want.`;
  return null;
}

/// Why a note may not be moved or copied on its own, or null.
export function moveRefusal(path: string, verb: 'moved' | 'copied'): string | null {
  const note = noteAt(path);
  if (!note) return null;
  const def = defOf(note);
  if (isOwnIndexPage(note, def)) return `This is the collection's own index page, named by the collection's folder, so it cannot be ${verb} on its own.`;
  const others = othersInPageFolder(note, ['index']);
  if (others !== null) return `This page is named by its folder, which holds ${others} other ${pages(others)} that would be ${verb} with it.`;
  return null;
}

/// Shows a refusal for 7 s; answers whether there was one.
export function refused(text: string | null): boolean {
  if (text === null) return false;
  showStatus(text, 7000);
  return true;
}

/// The slug the note has now: its folder's name for an index page, else its file name.
export function currentSlug(path: string): string {
  const note = noteAt(path);
  const def = note ? defOf(note) : null;
  if (stem(path).toLowerCase() === indexNameOf(def) && parentPath(path) !== '') return baseName(parentPath(path));
  return stem(path);
}

function addressOf(note: NoteEntry | null, def: Def | null, path: string): string {
  const v = frontmatterValue(note?.frontmatter ?? null, def?.slugField || 'slug');
  if ((typeof v === 'string' && v.trim() !== '') || typeof v === 'number') return String(v).trim();
  return currentSlug(path);
}

/// Whether the site keeps old addresses: the project says so, or else the collection's schema
/// or one of its entries has the redirect field.
export function keepsRedirects(def: Def | null): boolean {
  const field = settings.redirectField.trim();
  if (field === '' || !def) return false;
  if (app.redirectsSetting !== null) return app.redirectsSetting;
  const lower = field.toLowerCase();
  const schema = schemaStore.get(collectionName(def));
  if (schema && Object.keys(schema.fields).some((k) => k.toLowerCase() === lower)) return true;
  return entriesOfType(app.notesIndex, def, types()).some((n) => Object.keys(n.frontmatter ?? {}).some((k) => k.toLowerCase() === lower));
}

/// The redirect list after a rename: the old address in, the new one out; null when unchanged.
export function nextRedirects(current: unknown, oldAddress: string, newAddress: string): string[] | null {
  const list = Array.isArray(current)
    ? current.filter((v): v is string => typeof v === 'string')
    : typeof current === 'string' && current.trim() !== ''
      ? [current]
      : [];
  const next = list.filter((a) => a !== newAddress);
  if (!next.includes(oldAddress)) next.push(oldAddress);
  const same = next.length === list.length && next.every((a, i) => a === list[i]);
  return same ? null : next;
}

/// Re-points what knew a path (editor state, tab, active entry, history, goals).
export function followRename(from: string, to: string) {
  repointTabs(from, to);
}

const NO_REDIRECTS = 'This site keeps no redirects, so the old address will stop working.';

/// The site addresses each of the notes had at its old place and has at its new one (old and new
/// paths from the vault), where its collection gives it addresses; none for the others, whose
/// links by address follow the path rule. Asked before the notes index is read again.
export function pageAddressMoves(moves: readonly { oldRel: string; newRel: string }[]): AddressMove[][] {
  const byRel = new Map(app.notesIndex.map((n) => [relPathKey(n.relPath), n]));
  return moves.map(({ oldRel, newRel }) => {
    // The tabs and the index follow a rename before its links are rewritten, so the note may
    // already stand under its new path; its old addresses are worked out from the old one.
    const note = byRel.get(relPathKey(oldRel)) ?? byRel.get(relPathKey(newRel));
    return note ? pageAddressMovesOf(note, oldRel, newRel) : [];
  });
}

/// `rewrite_links` for a move or rename; answers the changed files and, when it stopped half-way
/// or could not reach some notes (another program kept them locked, or they lie deeper than the
/// walks go), the sentence to add.
export async function rewriteLinksFor(vault: string, from: string, to: string): Promise<{ changed: string[]; failed: string | null }> {
  const oldRel = relativeTo(from, vault);
  const newRel = relativeTo(to, vault);
  if (oldRel == null || newRel == null) return { changed: [], failed: null };
  try {
    const report = await rewriteLinks(vault, oldRel, newRel, pageAddressMoves([{ oldRel, newRel }])[0]);
    const skipped = (report?.skipped ?? []).map(plainError);
    const failed = skipped.length > 0 ? `Wexa could not reach ${skipped.map((p) => relativeTo(p, vault) ?? p).join(', ')}.` : null;
    return { changed: (report?.changed ?? []).map(plainError), failed };
  } catch (e) {
    return { changed: [], failed: plainError(e) };
  }
}

/// What follows the closing sentence when the link rewrite stopped: the rename stands, so the
/// notes it did not reach still link to the old address.
export const linksNotUpdated = (sentence: string) => `. Links in other notes still name the old address: ${sentence}`;

/// The other language versions of a page, by their paths from the content folder; empty when it
/// has none.
function otherTranslations(path: string): string[] {
  const note = noteAt(path);
  const def = note ? defOf(note) : null;
  if (!note || !def) return [];
  const map = translationsOf(note.relPath, def, app.notesIndex, types(), siteLocales());
  return (map?.rows ?? []).filter((r) => !r.current && r.note !== null).map((r) => r.note!.relPath);
}

/// The rename question's word about the page's translations: the versions in the other
/// languages keep their names, as a rename gives a new name to the one file only. Null when the
/// page has none.
export function translationsKeepingName(path: string): string | null {
  const kept = otherTranslations(path);
  if (kept.length === 0) return null;
  return kept.length === 1 ? `Its translation ${listed(kept)} keeps the old name.` : `Its translations ${listed(kept)} keep the old name.`;
}

/// The move question's word about the page's translations: a move takes the one file, so the
/// versions in the other languages stay where they are. Null when the page has none.
export function translationsStaying(path: string): string | null {
  const kept = otherTranslations(path);
  if (kept.length === 0) return null;
  return kept.length === 1 ? `Its translation ${listed(kept)} stays where it is.` : `Its translations ${listed(kept)} stay where they are.`;
}

const withTranslations = async (detail: string | null, path: string) =>
  [detail, translationsKeepingName(path), await configNamingPage(path, 'rename')].filter((d): d is string => d !== null).join(' ') || undefined;

/// Renames a note to a new slug.
export async function renameNoteBySlug(path: string, slug: string): Promise<void> {
  const vault = app.contentRoot;
  const wanted = slug.trim();
  if (vault == null || wanted === '' || refused(slugRenameRefusal(path))) return;
  const before = noteAt(path);
  const def = before ? defOf(before) : null;
  const oldAddress = addressOf(before, def, path);
  const redirects = keepsRedirects(def);
  await saveAllDirty().catch(() => {});
  let now: string;
  try {
    now = plainError(await runWithBusyRetry(() => renameNote(vault, path, wanted)));
  } catch (e) {
    showStatus(`Rename failed: ${busyError(e)}`, 7000);
    return;
  }
  if (samePath(now, path)) return;
  followRename(path, now);
  const links = await rewriteLinksFor(vault, path, now);
  // Said once, in the closing sentence, so that one rename raises one notice.
  const parts: string[] = [];
  if (links.changed.length > 0) {
    await reloadOpenTabs(links.changed);
    parts.push(`Updated links in ${files(links.changed.length)}`);
  }
  const sayLinks = () => failed === null && parts[0] !== undefined && showStatus(parts[0], 4000);
  await refreshTree().catch(() => {});
  await refreshIndex();
  if (samePath(app.active, now)) editor.refreshSiteFeatures();
  // A rewrite that stopped half-way is the one thing to say; the redirect is still kept.
  const failed = links.failed;
  if (failed !== null) showStatus(`${parts[0] ?? 'Renamed'}${linksNotUpdated(failed)}`, 7000);
  const after = noteAt(now);
  const newAddress = addressOf(after, def, now);
  if (!redirects) {
    if (failed === null && oldAddress !== '' && def && def.routed !== false)
      showStatus(`${parts[0] ? parts[0] + '. ' : 'Renamed. '}${NO_REDIRECTS}`, 6000);
    else sayLinks();
    return;
  }
  const field = settings.redirectField.trim();
  const list = newAddress === oldAddress ? null : nextRedirects(frontmatterValue(after?.frontmatter ?? null, field), oldAddress, newAddress);
  if (list === null) {
    sayLinks();
    return;
  }
  try {
    await updateFrontmatterValue(vault, now, field, list);
    editor.setFrontmatterField(now, field, list);
    if (failed === null) showStatus(`${parts[0] ? parts[0] + '. ' : ''}Redirect saved: ${oldAddress}`, 4000);
    setTimeout(() => void refreshIndex(), 0);
  } catch {
    // Redirects are best effort: the rename itself stands.
    sayLinks();
  }
}

/// "Rename entry": asks for the new slug.
export async function promptRenameNote(path: string): Promise<void> {
  if (refused(slugRenameRefusal(path))) return;
  const current = currentSlug(path);
  const answer = await prompt('Rename slug', { value: current, okLabel: 'Rename', detail: await withTranslations(null, path) });
  const slug = answer?.trim() ?? '';
  if (slug === '' || slug === current) return;
  await renameNoteBySlug(path, slug);
}

/// "Rename by title": a new title, and the address made from it.
export async function promptRenameByTitle(path: string): Promise<void> {
  const vault = app.contentRoot;
  const note = noteAt(path);
  const def = note ? defOf(note) : null;
  const byFileName = !def || !def.titleField || def.useFilenameAsTitle || projectSettings.namesFromTitle(def as never);
  if (vault == null || byFileName) return promptRenameNote(path);
  if (refused(slugRenameRefusal(path))) return;
  const v = frontmatterValue(note?.frontmatter ?? null, def.titleField);
  const current = typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
  const answer = await prompt(`Rename ${def.name} content`, {
    value: current,
    okLabel: 'Rename',
    detail: await withTranslations('The title, and the address made from it.', path),
  });
  const title = answer?.trim() ?? '';
  if (title === '' || title === current.trim()) return;
  try {
    await updateFrontmatterValue(vault, path, def.titleField, title);
    editor.setFrontmatterField(path, def.titleField, title);
  } catch (e) {
    showStatus(`Could not change the title: ${explain_fs_error(e)}`, 6000);
    return;
  }
  const slug = noteSlug(title);
  if (slug !== '' && slug !== currentSlug(path)) await renameNoteBySlug(path, slug);
  else await refreshIndex();
}

/// The question before renaming or moving a folder a collection loads its pages from; true to go on.
export async function collectionFolderWarning(folder: string, verb: 'Rename' | 'Move'): Promise<boolean> {
  const r = rel(folder);
  if (r == null) return true;
  const lower = r.toLowerCase();
  const hit = types().filter((t) => {
    const f = t.folder.replace(/^\/+|\/+$/g, '').toLowerCase();
    return f !== '' && (f === lower || f.startsWith(lower + '/'));
  });
  if (hit.length === 0) return true;
  const names = hit.map((t) => t.name).join(', ');
  const message =
    `${names} ${hit.length === 1 ? 'loads its pages' : 'load their pages'} from this folder, which content.config.ts names. ` +
    `${verb === 'Rename' ? 'Renamed' : 'Moved'}, those pages drop off your site until the config names the new folder. ${verb} it anyway?`;
  return confirm(message, { title: `${verb} folder`, okLabel: `${verb} anyway`, danger: true });
}

/// Saves, quietly, the open tabs under a folder about to move, and stops their pending saves.
export async function settleTabsUnder(folder: string) {
  for (const tab of app.tabs.filter((t) => isAtOrInside(t.path, folder))) {
    editor.cancelAutosave(tab.path);
    if (tab.dirty || editor.isDirty(tab.path)) await savePath(tab.path, true);
  }
}

/// The notes under a folder, vault-relative.
export const notesUnder = (folder: string): string[] =>
  app.notesIndex.filter((n) => isAtOrInside(n.path, folder)).map((n) => n.relPath);

/// Re-bases a moved note's own relative links; `rewriteMovedNote` says itself when it could not,
/// and that sentence is kept to be shown last.
export async function rebaseMoved(path: string, oldFolder: string, newFolder: string): Promise<{ changed: boolean; failed: string | null }> {
  const before = app.status;
  const changed = await rewriteMovedNote(path, oldFolder, newFolder);
  return { changed, failed: app.status !== before && app.status !== '' ? app.status : null };
}

/// What follows a folder's rename or move: tabs, links to its notes, and (after a move) the
/// relative links inside them. Answers the changed files and a half-done rewrite's sentence.
export async function afterFolderMoved(vault: string, from: string, to: string, notes: readonly string[]): Promise<{ count: number; failed: string | null; rebaseFailed: string | null }> {
  followRename(from, to);
  const oldRel = relativeTo(from, vault) ?? '';
  const newRel = relativeTo(to, vault) ?? '';
  const changed = new Set<string>();
  let failed: string | null = null;
  let rebaseFailed: string | null = null;
  // One pass over the vault for all of them: a call per note reads every note once per note.
  if (notes.length > 0) {
    try {
      const addresses = pageAddressMoves(notes.map((n) => ({ oldRel: n, newRel: newRel + n.slice(oldRel.length) })));
      const report = await rewriteFolderLinks(vault, oldRel, newRel, notes, addresses);
      for (const c of report?.changed ?? []) changed.add(plainError(c));
    } catch (e) {
      failed = plainError(e);
    }
  }
  if (parentPath(from) !== parentPath(to)) {
    for (const n of notes) {
      const moved = newRel + n.slice(oldRel.length);
      const oldFolder = n.includes('/') ? n.slice(0, n.lastIndexOf('/')) : '';
      const newFolder = moved.includes('/') ? moved.slice(0, moved.lastIndexOf('/')) : '';
      const rebased = await rebaseMoved(`${vault}/${moved}`, oldFolder, newFolder);
      if (rebased.changed) changed.add(`${vault}/${moved}`);
      rebaseFailed ??= rebased.failed;
    }
  }
  await reloadOpenTabs([...changed]);
  await refreshTree().catch(() => {});
  await refreshIndex();
  if (app.active != null && isAtOrInside(app.active, to)) editor.refreshSiteFeatures();
  return { count: changed.size, failed, rebaseFailed };
}

/// ". Updated links in 3 files", or nothing.
export const linksSuffix = (n: number) => (n === 0 ? '' : `. Updated links in ${files(n)}`);

/// The tree's "Rename folder".
export async function renameFolder(path: string): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null || !(await collectionFolderWarning(path, 'Rename'))) return;
  const current = baseName(path);
  const answer = await prompt('Rename folder', { value: current, okLabel: 'Rename', detail: (await configNamingFolder(path)) ?? undefined });
  const name = answer?.trim() ?? '';
  if (name === '' || name === current) return;
  await settleTabsUnder(path);
  const notes = notesUnder(path);
  let now: string;
  try {
    now = plainError(await runWithBusyRetry(() => renameFolderCommand(vault, path, name)));
  } catch (e) {
    showStatus(`Could not rename: ${busyError(e)}`, 5000);
    return;
  }
  if (samePath(now, path)) return;
  const done = await afterFolderMoved(vault, path, now, notes);
  showOutcome(`Renamed to ${baseName(now)}${linksSuffix(done.count)}`, done);
}

/// The closing status of a move or rename: the message, with a half-done link rewrite's
/// sentence after it, or a failed re-basing's own sentence.
export function showOutcome(text: string, done: { failed: string | null; rebaseFailed: string | null }) {
  if (done.failed !== null) showStatus(text + linksNotUpdated(done.failed), 7000);
  else if (done.rebaseFailed !== null) showStatus(done.rebaseFailed, 7000);
  else showStatus(text, 5000);
}
