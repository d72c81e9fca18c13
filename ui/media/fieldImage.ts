// An image for one front-matter field of the active entry: stored where the collection keeps
// such images and answered as the value to write, in the form the collection's other entries
// already use (from the public folder, through a tsconfig alias, relative to the entry, or as a
// Markdown image), with the alt text and the alt field that should receive it.

import { app, clearStatusAfter, findNote, type NoteEntry } from '../core/state.svelte';
import { baseName, relativeTo } from '../core/paths';
import { contentRootInProject } from '../core/dialect/rewrite';
import { prompt } from '../core/dialogs/dialogs.svelte';
import { contentTypeOf, entriesOfType, entryName, frontmatterValue, collectionName, type CollectionDefinition } from '../core/project/entries';
import { applyImagePathSetting, detectImageFolder, detectImagePathStyle, readImagePath, writeImagePath, type ImagePathStyle } from '../project/image-paths';
import { schemaStore } from '../project/schemas.svelte';
import { applyImportAlias, readImportAliases, type TsconfigAlias } from '../editor/media/paths';
import { settings } from '../core/prefs/settings.svelte';
import { guessAltText, nameFromAlt, ALT_PROMPT_TITLE } from './altText';
import { activeImageTarget, activeNotePath } from './placement';
import { saveImage, type ImageSource } from './saveImage';

export type FieldImage = { path: string; description: string; altKey?: string; alt?: string };

export const SAVED_STATUS_MS = 4000;
export const FAILED_STATUS_MS = 6000;

const GENERIC = new Set(['image', 'images', 'img', 'src', 'url', 'file', 'path', 'photo', 'picture', 'pic']);
const join = (...parts: string[]) => parts.filter((p) => p !== '').join('/');
const folderOf = (path: string) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

/// A key as lower-case words, split at camel-case humps and at anything but letters and digits.
function keyWords(key: string): string[] {
  return key
    .replace(/(\p{Ll}|\p{N})(\p{Lu})/gu, '$1 $2')
    .split(/[^\p{L}\p{N}]+/u)
    .filter((w) => w !== '')
    .map((w) => w.toLowerCase());
}

/// The key that holds the alt text of `fieldKey` among `candidates`, or null.
export function altFieldFor(fieldKey: string, def: Pick<CollectionDefinition, 'imageField' | 'altField'> | null, candidates: readonly string[]): string | null {
  if (fieldKey.includes('.')) return null;
  if (def && def.imageField.toLowerCase() === fieldKey.toLowerCase()) return def.altField.trim() || null;
  const own = keyWords(fieldKey).filter((w) => !GENERIC.has(w));
  let best: { key: string; score: number } | null = null;
  for (const key of candidates) {
    if (key === fieldKey || key.includes('.')) continue;
    const words = keyWords(key);
    if (!words.includes('alt')) continue;
    const rest = words.filter((w) => w !== 'alt' && w !== 'text' && !GENERIC.has(w));
    if (!rest.every((w) => own.includes(w))) continue;
    if (rest.length === 0 && own.length > 0) continue;
    const score = 100 * rest.length + (key.toLowerCase().startsWith(fieldKey.toLowerCase()) ? 10 : 0) - key.length / 100;
    if (!best || score > best.score) best = { key, score };
  }
  return best?.key ?? null;
}

const fieldDetail = (altKey: string | null) =>
  altKey
    ? `Wexa names the file after it and puts it in ${altKey}, the alt text that is read aloud to people who cannot see the image.`
    : 'Wexa names the file after it, which says more in a folder of images than the name a screenshot arrives with.';

// Every value of the field among the entries, arrays giving each element.
function fieldValues(entries: readonly NoteEntry[], fieldKey: string): { value: string; entry: NoteEntry }[] {
  const out: { value: string; entry: NoteEntry }[] = [];
  for (const entry of entries) {
    const v = frontmatterValue(entry.frontmatter, fieldKey);
    for (const item of Array.isArray(v) ? v : [v]) if (typeof item === 'string') out.push({ value: item, entry });
  }
  return out;
}

/// The collection's habit, with an alias style dropped when no tsconfig alias covers its prefix.
function habitOf(values: readonly string[], aliases: readonly TsconfigAlias[]): ImagePathStyle | null {
  const habit = detectImagePathStyle(values);
  if (habit?.kind === 'alias' && applyImportAlias(habit.prefix, aliases) === null) return null;
  return habit;
}

const trimFolder = (f: string) => f.replace(/\/+$/, '');

/// Stores `source` for the field `fieldKey` (a dotted path for a key inside an object field) of
/// the active entry. Null when there is no active entry, the user cancelled, or saving failed
/// (the status line then says why).
export async function saveFieldImage(fieldKey: string, source: ImageSource): Promise<FieldImage | null> {
  const vault = app.contentRoot;
  const notePath = activeNotePath();
  if (!vault || !notePath) return null;
  const relPath = relativeTo(notePath, vault) ?? baseName(notePath);
  const note: NoteEntry = findNote(notePath) ?? { path: notePath, relPath, name: baseName(notePath), frontmatter: null };
  const noteDir = folderOf(relPath);
  const project = app.project?.root ?? null;
  const inProject = contentRootInProject(project, vault);
  const projectDir = (x: string) => join(inProject ?? '', x);
  const defs = app.contentTypes as unknown as CollectionDefinition[];
  const def = contentTypeOf(note, defs);
  const entries = def ? entriesOfType(app.notesIndex, def, defs) : app.notesIndex;
  const schema = def ? schemaStore.get(collectionName(def)) : null;

  // Alt field and alt text.
  const candidates = [...Object.values(schema?.fields ?? {}).map((f) => f.name), ...entries.flatMap((e) => Object.keys(e.frontmatter ?? {}))];
  const altKey = altFieldFor(fieldKey, def, [...new Set(candidates)]);
  const sourceName = typeof source === 'string' ? baseName(source) : source.name;
  let alt = guessAltText(sourceName);
  if (settings.askAltText) {
    const typed = await prompt(ALT_PROMPT_TITLE, { value: alt, okLabel: 'Add image', detail: fieldDetail(altKey), allowEmpty: true });
    if (typed === null) return null;
    alt = typed;
  }
  alt = alt.replace(/\s+/g, ' ').trim();

  try {
    // Names.
    const firstPart = fieldKey.split('.')[0];
    const slug = entryName(note, def) || 'image';
    const defaultName = def && firstPart.toLowerCase() === def.imageField.toLowerCase() ? slug : `${slug}-${firstPart}`;
    const hint = nameFromAlt(alt);

    // The habit and the folder.
    const aliases = project && inProject !== null ? await readImportAliases(project) : [];
    const values = fieldValues(entries, fieldKey);
    const habit = habitOf(
      values.map((v) => v.value),
      aliases,
    );
    let root: string;
    let folder: string;
    let fallback: Awaited<ReturnType<typeof activeImageTarget>> | null = null;
    let rootIsProject: boolean;
    const imageFolder = (def?.imageFolder ?? '').trim().replace(/\\/g, '/').replace(/\/+$/, '');
    if (imageFolder !== '') {
      const local = imageFolder === '.' || imageFolder.startsWith('./');
      const rest = local ? imageFolder.replace(/^\.\/?/, '') : imageFolder.replace(/^\/+/, '');
      rootIsProject = inProject !== null;
      root = rootIsProject ? (project as string) : vault;
      folder = local ? join(rootIsProject ? projectDir(noteDir) : noteDir, rest) : rest;
    } else if (inProject !== null && habit?.kind === 'public') {
      [root, folder, rootIsProject] = [project as string, join('public', habit.dir), true];
    } else if (inProject !== null && habit?.kind === 'alias') {
      [root, folder, rootIsProject] = [project as string, trimFolder(applyImportAlias(habit.prefix, aliases) ?? ''), true];
    } else if (inProject !== null && habit?.kind === 'relative') {
      const found = detectImageFolder(
        values.filter((v) => readImagePath(v.value) && !/^[/~@]/.test(readImagePath(v.value)!.path)).map((v) => ({ value: v.value, pageFolder: projectDir(folderOf(v.entry.relPath)) })),
      );
      const place = found?.kind === 'folder' ? found.dir : join(projectDir(noteDir), found?.kind === 'beside' ? found.sub : '');
      [root, folder, rootIsProject] = [project as string, place, true];
    } else if (inProject !== null && !habit && schemaHoldsText(schema?.fields[firstPart.toLowerCase()])) {
      [root, folder, rootIsProject] = [project as string, 'public/images', true];
    } else {
      fallback = await activeImageTarget();
      root = fallback.saveRoot;
      folder = fallback.relDir;
      rootIsProject = fallback.root === 'project' && inProject !== null;
    }

    const saved = await saveImage(source, root, folder, defaultName, hint);
    const fileName = baseName(saved.abs);
    const stored = join(folder, fileName);

    // The form to write.
    const setting = def?.imagePathStyle || 'auto';
    const markdown = setting === 'markdown' || (setting === 'auto' && habit?.markdown === true);
    const aliasWanted = setting === 'alias' || (setting === 'auto' && habit?.kind === 'alias');
    let style: ImagePathStyle | null = null;
    let path = stored;
    const underPublic = rootIsProject && (folder === 'public' || folder.startsWith('public/'));
    if (underPublic) {
      style = { kind: 'public', dir: folder.slice('public'.length).replace(/^\//, ''), markdown, fromRoot: habit?.kind === 'public' && habit.fromRoot };
      path = stored.slice('public/'.length);
    } else if (aliasWanted && inProject !== null) {
      const projectPath = rootIsProject ? stored : projectDir(stored);
      if (habit?.kind === 'alias' && trimFolder(applyImportAlias(habit.prefix, aliases) ?? '') === (rootIsProject ? folder : projectDir(folder)))
        style = { kind: 'alias', prefix: habit.prefix, markdown };
      else {
        const alias = [...aliases].sort((a, b) => b.folder.length - a.folder.length).find((a) => projectPath.startsWith(a.folder));
        if (alias) {
          // The alias prefix and the folders between the alias's folder and the file.
          const between = folderOf(projectPath.slice(alias.folder.length));
          style = { kind: 'alias', prefix: alias.prefix + (between === '' ? '' : between + '/'), markdown };
        }
      }
    }
    if (!style && !underPublic) {
      if (setting !== 'auto') style = applyImagePathSetting(null, setting === 'alias' ? 'dot' : setting);
      else if (habit?.kind === 'relative') style = habit;
      else if (habit) style = { kind: 'relative', dotSlash: true, markdown };
    }
    const entryFolder = rootIsProject ? projectDir(noteDir) : noteDir;
    let value: string;
    if (style) value = writeImagePath(style, path, entryFolder);
    else if (fallback && fallback.linkStyle !== 'vault-root') value = fallback.linkFor(saved.abs).replace(/%20/g, ' ');
    else value = writeImagePath({ kind: 'relative', dotSlash: true, markdown: false }, stored, entryFolder);

    app.status = saved.shrunk
      ? `Image saved as ${fileName}, ${saved.shrunk.width} pixels wide, down from ${saved.shrunk.from}`
      : `Image saved as ${fileName}`;
    clearStatusAfter(SAVED_STATUS_MS);
    const answer: FieldImage = { path: value, description: alt };
    if (altKey && alt !== '') Object.assign(answer, { altKey, alt });
    return answer;
  } catch (e) {
    app.status = `Could not save the image: ${message(e)}`;
    clearStatusAfter(FAILED_STATUS_MS);
    return null;
  }
}

// A top-level field the schema declares as a plain string, or as an object holding its image
// as text.
function schemaHoldsText(field: { kind: string; textImageObject?: true } | undefined): boolean {
  return !!field && (field.kind === 'string' || field.textImageObject === true);
}
