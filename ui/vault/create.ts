// Making new entries: the new-entry dialog's create step (name, starting text, section, the
// order of the entries around it), the untitled note of a vault without collections, and the
// ways the dialog is opened.

import { createNote, createNoteAt, updateFrontmatterValue } from '../core/client';
import { contentRootInProject } from '../core/dialect/rewrite';
import { baseName, relativeTo, trimSlashes } from '../core/paths';
import { app, contentRelative, type NoteEntry } from '../core/state.svelte';
import { setDocumentFrontmatterKey } from '../core/text/frontmatter-patch';
import { settings } from '../core/prefs/settings.svelte';
import {
  collectionFolderOf,
  collectionName,
  contentTypeOf,
  entriesOfType,
  entryOrder,
  frontmatterValue,
  pathBelow,
  type CollectionDefinition,
} from '../core/project/entries';
import { newEntryContent, relativeLayoutPath, removeFrontMatterKey, schemaTemplate, titleFileName } from '../project/new-entry';
import { projectSettings } from '../project/project-settings.svelte';
import { schemaStore } from '../project/schemas.svelte';
import { openFile } from './entries';
import { plainError, showStatus } from './errors';
import { refreshIndex, refreshTree } from './open';

export type Def = CollectionDefinition & { newPageLayout?: string };
type SettingsType = Parameters<typeof projectSettings.startsAsDraft>[0];
export type CreateOptions = { section?: string; order?: number | null; category?: string };

const types = () => app.contentTypes as unknown as Def[];
const enabledTypes = () => types().filter((t) => t.enabled !== false);
const joinRel = (...parts: string[]) => parts.filter((p) => p !== '').join('/');

export const INVALID_SECTION = 'Invalid section folder';

/// The section as the create step takes it: trimmed, "/" separators, no outer "/"; null when it
/// would climb out of the collection.
export function cleanSection(section: string | undefined): string | null {
  const s = trimSlashes((section ?? '').trim().replace(/\\/g, '/'));
  if (s.includes('..') || s.split('/').some((p) => p === '.' || p === '..')) return null;
  return s;
}

/// The first folder below the collection's folder of an entry two or more levels below it.
function entrySection(relPath: string, def: Def): string {
  const parts = (pathBelow(relPath, def.folder) ?? '').split('/');
  return parts.length > 1 ? parts[0] : '';
}

function categoryOf(note: NoteEntry, def: Def): string {
  const v = frontmatterValue(note.frontmatter, def.categoryField);
  return typeof v === 'string' ? v.trim() : '';
}

/// The entries that share the new entry's group: its category when the collection has a
/// category field, else its section.
function groupOf(def: Def, section: string, category: string): NoteEntry[] {
  const all = entriesOfType(app.notesIndex, def, types());
  return all.filter((n) => (def.categoryField ? categoryOf(n, def) === category : entrySection(n.relPath, def) === section));
}

let creating = false;

/// Creates an entry of a collection from the dialog; at most one at a time. Answers whether the
/// dialog may close (it was created).
export async function createTypedNote(typeId: string, title: string, options: CreateOptions = {}): Promise<boolean> {
  if (creating) return false;
  const vault = app.contentRoot;
  const def = types().find((t) => t.id === typeId);
  if (vault == null || !def) return false;
  creating = true;
  try {
    return await create(vault, def, title, options);
  } finally {
    creating = false;
  }
}

async function create(vault: string, def: Def, title: string, options: CreateOptions): Promise<boolean> {
  const model = schemaStore.get(collectionName(def));
  const template = schemaTemplate(def, model, settings.dateFormat);
  const draft = projectSettings.startsAsDraft(def as SettingsType);
  const built = newEntryContent({ ...def, template }, title, settings.dateFormat, draft);
  const folderOrg = def.fileOrganization === 'folder';
  const keepName = !folderOrg && projectSettings.namesFromTitle(def as SettingsType);
  let name = keepName ? titleFileName(title) : built.slug;
  let content = built.content;
  const titleKey = def.titleField || 'title';
  const titleRequired = model?.fields[titleKey]?.required ?? model?.fields[titleKey.toLowerCase()]?.required ?? false;
  if (keepName && !titleRequired) content = removeFrontMatterKey(content, titleKey);
  if (draft && !folderOrg && settings.underscoreDrafts) name = '_' + name;

  const section = cleanSection(options.section);
  if (section === null) {
    showStatus(INVALID_SECTION, 4000);
    return false;
  }
  const category = def.categoryField ? (options.category ?? '').trim() : '';
  const group = def.orderField ? groupOf(def, section, category) : [];
  const highest = group.reduce((m, n) => Math.max(m, entryOrder(n, def) ?? 0), 0);
  const order = typeof options.order === 'number' && Number.isFinite(options.order) ? options.order : highest + 1;

  const folder = joinRel(trimSlashes(def.folder), section);
  if (def.pageFiles && def.newPageLayout) {
    const page = folderOrg ? joinRel(folder, name) : folder;
    const inProject = contentRootInProject(app.project?.root, vault) ?? '';
    content = setDocumentFrontmatterKey(built.content, 'layout', relativeLayoutPath(def.newPageLayout, inProject, page)) ?? built.content;
  }

  let created: string;
  try {
    created = plainError(
      await createNoteAt(vault, folder, name, def.fileOrganization, def.indexFileName, content, def.extension, section === '', section !== '', keepName),
    );
  } catch (e) {
    showStatus(`Could not create "${title}": ${plainError(e)}`, 8000);
    return false;
  }

  // The entry exists now: a failing update below must not leave the dialog open for a second
  // entry, so it says what is missing and goes on to open what was made.
  let halfDone: string | null = null;
  const update = async (path: string, key: string, value: unknown, what: string) => {
    if (halfDone !== null) return;
    try {
      await updateFrontmatterValue(vault, path, key, value);
    } catch (e) {
      halfDone = `Created ${baseName(created)}, but could not update the ${what} of ${contentRelative(path)}: ${plainError(e)}`;
    }
  };
  if (def.orderField) {
    for (const n of group) {
      const current = entryOrder(n, def) ?? 0;
      if (current < order) continue;
      await update(n.path, def.orderField, current + 1, 'order');
      if (halfDone !== null) break;
      app.notesIndex = app.notesIndex.map((e) => (e === n ? { ...n, frontmatter: { ...(n.frontmatter ?? {}), [def.orderField]: current + 1 } } : e));
    }
    await update(created, def.orderField, order, 'order');
  }
  if (def.categoryField && category !== '') await update(created, def.categoryField, category, 'category');

  closeNewEntry();
  await refreshTree().catch(() => {});
  await refreshIndex();
  await openFile(created, title);
  if (halfDone !== null) showStatus(halfDone, 8000);
  else if (section !== '' && def.starlightDocs)
    showStatus(`Created under ${folder}. If the Starlight sidebar is manual in astro.config, add this page there.`, 7000);
  return true;
}

/// Closes the dialog and forgets what it was opened with.
export function closeNewEntry() {
  app.newNoteOpen = false;
  app.newNoteTypeId = null;
  app.newNoteSection = null;
  app.newNoteTitle = null;
}

/// "New entry": the dialog, preset with the dashboard's or the active note's collection; an
/// untitled note in a vault without collections.
export async function newNote(): Promise<void> {
  const vault = app.contentRoot;
  if (vault == null) return;
  if (types().length === 0) {
    try {
      const path = plainError(await createNote(vault, 'untitled'));
      await refreshTree().catch(() => {});
      await openFile(path);
    } catch (e) {
      showStatus(`Could not create an entry: ${plainError(e)}`, 6000);
    }
    return;
  }
  if (app.newNoteTypeId == null) {
    if (app.view === 'dashboard' && app.dashTypeId) {
      app.newNoteTypeId = app.dashTypeId;
      if (app.newNoteSection == null && app.dashSection.typeId === app.dashTypeId && app.dashSection.path) app.newNoteSection = app.dashSection.path;
    } else if (app.active != null) {
      const rel = relativeTo(app.active, vault);
      const def = rel == null ? null : contentTypeOf({ relPath: rel, frontmatter: null }, enabledTypes());
      if (def) app.newNoteTypeId = def.id;
    }
  }
  app.newNoteOpen = true;
}

/// "New entry here" on a tree folder: its collection, and the rest of its path as the section.
export function newNoteIn(folderPath: string): Promise<void> {
  const vault = app.contentRoot;
  const rel = vault == null ? null : relativeTo(folderPath, vault);
  if (rel != null) {
    const all = enabledTypes();
    const folder = collectionFolderOf(rel + '/', all.map((t) => t.folder));
    const def = folder == null ? undefined : all.find((t) => t.folder === folder);
    if (def) {
      const f = trimSlashes(def.folder);
      app.newNoteTypeId = def.id;
      app.newNoteSection = f === '' ? rel : rel === f ? '' : rel.slice(f.length + 1);
    }
  }
  return newNote();
}

/// A dashboard section's own new entry.
export function newNoteInside(typeId: string, section: string): Promise<void> {
  app.newNoteTypeId = typeId;
  app.newNoteSection = section;
  return newNote();
}
