// Smaller actions on entries and their front matter: drafting and publishing, bulk tags and field
// edits, the cover image, remote images brought home, heading links and live addresses, the
// terminal and the dashboard. Each leaves the entry as it was when its step fails and says so in
// the status line.

import {
  downloadImage,
  openTerminal as openTerminalCommand,
  openUrl,
  renameNote,
  updateFrontmatterValue,
} from '../core/client';
import { rewriteNoteOnDisk } from '../core/note-rewrite';
import { formatDate } from '../core/dates';
import * as editor from '../editor/host/host';
import { copyText } from '../core/messages/clipboard';
import { baseName, samePath } from '../core/paths';
import { app, clearStatusAfter, findNote, type NoteEntry } from '../core/state.svelte';
import { setDocumentFrontmatterKey } from '../core/text/frontmatter-patch';
import { headingList } from '../core/text/headings';
import {
  collectionName,
  contentTypeOf,
  draftValue,
  frontmatterValue,
  isDraftEntry,
  type CollectionDefinition,
} from '../core/project/entries';
import { liveUrl } from '../site/live-url';
import { dateValueForField } from '../project/new-entry';
import { schemaStore } from '../project/schemas.svelte';
import { activeImageTarget } from '../media/placement';
import { settings } from '../core/prefs/settings.svelte';
import { siteRoute } from '../site/dev.svelte';
import { showBulkSummary } from './errors';
import { scheduleIndexRefresh } from './entries';
import { refreshIndex, refreshTree } from './open';
import { repointTabs } from './outside';

function setStatus(text: string, ms: number) {
  app.status = text;
  clearStatusAfter(ms);
}

const message = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));
const types = () => app.contentTypes as unknown as CollectionDefinition[];
const NOTE_EXT = /\.(md|mdx|markdown)$/i;

/// The collection of a note of the index, or null.
export function collectionOf(note: NoteEntry | undefined | null): CollectionDefinition | null {
  if (!note) return null;
  return contentTypeOf(note, types());
}

function setIndexValue(path: string, key: string, value: unknown) {
  app.notesIndex = app.notesIndex.map((n) => (samePath(n.path, path) ? { ...n, frontmatter: { ...(n.frontmatter ?? {}), [key]: value } } : n));
}

// One front-matter key written to disk, into the index copy and into the open editor.
async function writeKey(vault: string, path: string, key: string, value: unknown) {
  await updateFrontmatterValue(vault, path, key, value);
  setIndexValue(path, key, value);
  editor.setFrontmatterField(path, key, value);
}

const hasDraftSupport = (def: CollectionDefinition | null): def is CollectionDefinition => !!def && def.hasDraftStatus && !!def.draftField;

// Today's date in the date field, written only when the note's text changes by it.
async function syncPublishDate(vault: string, path: string, def: CollectionDefinition) {
  const key = def.dateField;
  const now = new Date();
  const field = schemaStore.get(collectionName(def))?.fields[key.toLowerCase()] ?? null;
  const today = dateValueForField(field, formatDate(now, settings.dateFormat), now);
  const written = await rewriteNoteOnDisk(vault, path, (text) => setDocumentFrontmatterKey(text, key, today.value, today.written));
  if (!written) return;
  setIndexValue(path, key, today.value);
  editor.setFrontmatterField(path, key, today.value, today.written);
}

// The file name's "_" follows the draft state; the entry is renamed and everything pointing at
// it follows. A failed rename leaves the name as it was.
async function matchUnderscore(vault: string, path: string, draft: boolean): Promise<string> {
  const name = baseName(path);
  if (name.startsWith('_') === draft) return path;
  const stem = name.replace(NOTE_EXT, '');
  const slug = draft ? `_${stem}` : stem.replace(/^_+/, '');
  if (slug === '') return path;
  try {
    const renamed = await renameNote(vault, path, slug);
    if (samePath(renamed, path)) return path;
    repointTabs(path, renamed);
    await refreshTree().catch(() => {});
    return renamed;
  } catch {
    return path;
  }
}

// The steps of one draft change; false when the entry cannot take it or is already there.
async function applyDraftState(path: string, draft: boolean): Promise<'changed' | 'unsupported' | 'same'> {
  const vault = app.contentRoot;
  const note = findNote(path);
  const def = collectionOf(note);
  if (vault === null || !note || !hasDraftSupport(def)) return 'unsupported';
  if (isDraftEntry(note, def) === draft) return 'same';
  await writeKey(vault, note.path, def.draftField, draftValue(def, draft));
  if (!draft && settings.syncDateOnPublish && def.dateField) await syncPublishDate(vault, note.path, def).catch(() => {});
  if (settings.underscoreDrafts && def.fileOrganization !== 'folder') await matchUnderscore(vault, note.path, draft);
  return 'changed';
}

/// Drafts or publishes an entry whose collection has a draft field.
export async function setDraftState(path: string, draft: boolean): Promise<void> {
  try {
    if ((await applyDraftState(path, draft)) === 'changed') scheduleIndexRefresh();
  } catch (e) {
    setStatus(`Could not change the draft state: ${message(e)}`, 6000);
  }
}

/// Flips the entry's draft state.
export async function toggleDraft(path: string): Promise<void> {
  const note = findNote(path);
  const def = collectionOf(note);
  if (!note || !hasDraftSupport(def)) return;
  await setDraftState(path, !isDraftEntry(note, def));
}

export async function bulkSetDraft(paths: readonly string[], draft: boolean): Promise<void> {
  let changed = 0;
  let skipped = 0;
  for (const path of paths) {
    try {
      const outcome = await applyDraftState(path, draft);
      if (outcome === 'changed') changed++;
      else if (outcome === 'unsupported') skipped++;
    } catch {
      skipped++;
    }
  }
  await refreshIndex().catch(() => {});
  showBulkSummary(draft ? 'Drafted' : 'Published', changed, skipped);
}

/// Tags given as a list or a comma-separated text, trimmed, blanks dropped.
export function tagList(value: unknown): string[] {
  const items = Array.isArray(value) ? value : typeof value === 'string' ? value.split(',') : [];
  return items.map((t) => (typeof t === 'string' ? t.trim() : String(t ?? '').trim())).filter((t) => t !== '');
}

async function bulkTags(paths: readonly string[], tags: unknown, add: boolean) {
  const wanted = tagList(tags);
  const vault = app.contentRoot;
  let changed = 0;
  let skipped = 0;
  for (const path of paths) {
    const note = findNote(path);
    const def = collectionOf(note);
    if (vault === null || !note || !def?.tagsField) {
      skipped++;
      continue;
    }
    const stored = frontmatterValue(note.frontmatter, def.tagsField);
    const current = tagList(stored);
    const next = add ? [...current, ...wanted.filter((t) => !current.includes(t))] : current.filter((t) => !wanted.includes(t));
    if (next.length === current.length && next.every((t, i) => t === current[i])) continue;
    // A comma-separated text stays one.
    const value = typeof stored === 'string' ? next.join(', ') : next;
    try {
      await writeKey(vault, note.path, def.tagsField, value);
      changed++;
    } catch {
      skipped++;
    }
  }
  if (changed > 0) scheduleIndexRefresh();
  showBulkSummary(add ? 'Tagged' : 'Untagged', changed, skipped);
}

/// Appends each missing tag to every entry whose collection has a tags field.
export const bulkAddTags = (paths: readonly string[], tags: unknown) => bulkTags(paths, tags, true);
/// Removes the tags from every entry whose collection has a tags field.
export const bulkRemoveTags = (paths: readonly string[], tags: unknown) => bulkTags(paths, tags, false);

/// Writes one key into each of the given entries of the notes index; paths the index does not
/// hold are skipped, never written.
export async function bulkSetFrontmatter(paths: readonly string[], key: string, value: unknown): Promise<void> {
  const k = key.trim();
  const vault = app.contentRoot;
  if (k === '' || vault === null) return;
  let changed = 0;
  let skipped = 0;
  for (const path of paths) {
    const note = findNote(path);
    if (!note) {
      skipped++;
      continue;
    }
    try {
      await writeKey(vault, note.path, k, value);
      changed++;
    } catch {
      skipped++;
    }
  }
  if (changed > 0) scheduleIndexRefresh();
  showBulkSummary('Updated', changed, skipped);
}

// ---------------------------------------------------------------------------------------------
// Remote images

// An image whose address is on the web: ![alt](https://… "anything up to the bracket"). The
// scheme is matched in lower case only, as Markdown renderers link it.
const REMOTE_IMAGE = /!\[([^\]\n]*)\]\(\s*<?(https?:\/\/[^\s)>]+)>?[^)\n]*\)/g;
// The display size written after the alt text ("Sunset|640", "Sunset|640x480"): kept in the
// link, but no part of the file's name.
const ALT_SIZE_SUFFIX = /\|\d+(?:x\d+)?$/;

/// The file-name hint of a remote image: its alt text without the display size, else "image".
const remoteImageNameHint = (alt: string) => alt.trim().replace(ALT_SIZE_SUFFIX, '').trim() || 'image';

/// Downloads every image the active entry links on the web into its image folder and points the
/// links at the copies; a download that fails leaves its image as it was.
export async function convertRemoteImages(): Promise<void> {
  const path = app.active;
  const vault = app.contentRoot;
  const text = path == null ? null : editor.currentText(path);
  if (path == null || vault === null || text === null) return;
  const found = [...text.matchAll(REMOTE_IMAGE)];
  if (found.length === 0) {
    setStatus('No remote images in this entry.', 4000);
    return;
  }
  const place = await activeImageTarget();
  const replaced = new Map<string, string>();
  let done = 0;
  for (const m of found) {
    const whole = m[0];
    if (replaced.has(whole)) {
      done++;
      continue;
    }
    const alt = m[1];
    try {
      const saved = await downloadImage(place.saveRoot, place.relDir, remoteImageNameHint(alt), m[2]);
      replaced.set(whole, `![${alt}](${place.linkFor(saved)})`);
      done++;
    } catch {
      // Left as it was, and counted as not fetched.
    }
  }
  if (replaced.size > 0) {
    const current = editor.currentText(path) ?? text;
    const next = current.replace(REMOTE_IMAGE, (whole) => replaced.get(whole) ?? whole);
    if (next !== current) editor.replaceActiveText(path, next);
    scheduleIndexRefresh();
    // The watcher leaves out the app's own writes, so the new files reach the tree only here.
    await refreshTree().catch(() => {});
  }
  const n = found.length;
  setStatus(done === n ? `Downloaded ${n} ${n === 1 ? 'image' : 'images'}` : `Downloaded ${done} of ${n}; the rest could not be fetched`, 6000);
}

// ---------------------------------------------------------------------------------------------
// Links to the page

/// Copies the site address of the heading at or above the cursor ("/blog/post/#setup").
export async function copyHeadingLink(): Promise<void> {
  const view = editor.editorView();
  const path = editor.editorPath();
  if (!view || path === null) return;
  const lineStart = view.state.doc.lineAt(view.state.selection.main.head).from;
  const heading = headingList(view.state.doc.toString())
    .filter((h) => h.from <= lineStart)
    .pop();
  if (!heading) {
    setStatus('Put the cursor under a heading first.', 4000);
    return;
  }
  const link = `${siteRoute(path) ?? ''}#${heading.anchor}`;
  setStatus((await copyText(link)) ? `Copied ${link}` : 'Could not reach the clipboard.', 5000);
}

/// The active entry's address on the live site when its collection is routed, else null.
export function activeLiveUrl(): string | null {
  const path = app.active;
  if (path == null) return null;
  const def = collectionOf(findNote(path));
  if (!def || def.routed === false) return null;
  const route = siteRoute(path);
  return route === null ? null : liveUrl(route);
}

export async function copyLiveUrl(): Promise<void> {
  const url = activeLiveUrl();
  if (url === null) return;
  setStatus((await copyText(url)) ? `Copied ${url}` : 'Could not reach the clipboard.', 3000);
}

export async function openLiveUrl(): Promise<void> {
  const url = activeLiveUrl();
  if (url === null || !/^https?:\/\//i.test(url)) return;
  try {
    await openUrl(url);
  } catch {
    window.open(url, '_blank', 'noopener');
  }
}

// ---------------------------------------------------------------------------------------------
// Terminal and dashboard

/// Opens a terminal in the project root, else the content folder.
export async function openTerminal(): Promise<void> {
  const dir = app.project?.root || app.contentRoot;
  if (!dir) return;
  try {
    await openTerminalCommand(dir, settings.terminalApp || null);
    setStatus('Opened a terminal', 5000);
  } catch (e) {
    setStatus(message(e), 5000);
  }
}

/// Shows the dashboard when the project has collections, its chosen collection kept only while it
/// still exists and is enabled.
export function openDashboard(): boolean {
  const enabled = app.contentTypes.filter((t) => t.enabled !== false);
  if (enabled.length === 0) return false;
  (document.activeElement as HTMLElement | null)?.blur?.();
  if (!enabled.some((t) => t.id === app.dashTypeId)) app.dashTypeId = enabled[0].id;
  app.view = 'dashboard';
  return true;
}

/// The dashboard filtered to one tag.
export function filterDashboardByTag(tag: string): void {
  if (openDashboard()) app.dashTagFilter = [tag];
}
