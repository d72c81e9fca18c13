// Where a new image of a note goes and how the note links to it. The aim is that a new image
// lands where the site's images already live, linked the way the site already links them, so
// the user never has to choose a folder. Paths compare exactly: on Linux `Blog` and `blog` are
// two folders, and `\` is a character of a name (setting values still turn it into `/`).

import { app } from '../core/state.svelte';
import { pathExists, readNote } from '../core/client';
import { baseName, isAtOrInside, parentPath, pathKey, relativeTo } from '../core/paths';
import { contentRootInProject } from '../core/dialect/rewrite';
import { contentTypeOf, type CollectionDefinition } from '../core/project/entries';
import { effectiveFolder } from '../prefs/project-prefs';
import { settings } from '../core/prefs/settings.svelte';
import { splitNoteFrontmatter } from '../core/text/frontmatter-split';
import { currentText } from '../editor/host/host';

export type LinkStyle = 'note-relative' | 'vault-root' | 'site-absolute';

/// Where a new image of a note is stored: `relDir` below the content folder ("vault") or the
/// site's project folder ("project"), and how links to it are written.
export type ImagePlacement = {
  relDir: string;
  root: 'vault' | 'project';
  linkStyle: LinkStyle;
  /// Note-relative links get ./ before a path that does not climb with ../.
  dotSlash: boolean;
  /// The rule that decided, for people reading logs and tests.
  reason: string;
};

/// A placement with the folder it is measured from and the link maker for the active note.
export type ImageSaveTarget = ImagePlacement & {
  saveRoot: string;
  linkFor: (abs: string) => string;
};

/// What one existing image reference says about where the site keeps images.
export type ImagePattern =
  | { kind: 'beside'; sub: string; linkStyle?: LinkStyle }
  | { kind: 'shared'; dir: string; root: 'vault' | 'project'; linkStyle?: LinkStyle }
  | { kind: 'public'; dir: string; linkStyle?: LinkStyle };

export type PatternVote = { pattern: ImagePattern; dotSlash: boolean };

/// What learning a reference needs to know of the disk: the content folder's place inside the
/// project ("" for the same folder, null when outside or without a project) and existence tests
/// for paths relative to the content folder and to the project.
export type PatternContext = {
  contentInProject: string | null;
  vaultFileExists: (rel: string) => Promise<boolean>;
  projectFileExists: (rel: string) => Promise<boolean>;
};

export type ImageReference = { target: string; embed: boolean };

const IMAGE_NAME = /\.(?:png|jpe?g|gif|webp|avif|svg|bmp|tiff?|ico)$/i;
const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

const join = (...parts: string[]) => parts.filter((p) => p !== '').join('/');

/// `.` dropped and `..` taking a segment away; null when it climbs above the top.
function fold(path: string): string | null {
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (out.length === 0) return null;
      out.pop();
    } else out.push(part);
  }
  return out.join('/');
}

const folderOf = (path: string) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');
/// `path` below `folder` ('' being the top): the rest, or null when it is not at or below it.
function below(path: string, folder: string): string | null {
  if (folder === '') return path;
  if (path === folder) return '';
  return path.startsWith(folder + '/') ? path.slice(folder.length + 1) : null;
}

// ---------------------------------------------------------------------------------------------
// References in a note's text

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

/// The body without fenced code blocks and inline code spans (each replaced by blanks, so that
/// nothing inside them is read as a reference).
function withoutCode(body: string): string {
  const lines = body.split('\n');
  const kept: string[] = [];
  let fence: string | null = null;
  for (const line of lines) {
    if (fence === null) {
      const m = FENCE_OPEN.exec(line);
      if (m && !(m[1][0] === '`' && line.slice(m[0].length).includes('`'))) {
        fence = m[1];
        kept.push('');
      } else kept.push(line);
    } else {
      const m = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
      if (m && m[1][0] === fence[0] && m[1].length >= fence.length) fence = null;
      kept.push('');
    }
  }
  // A code span opens with a run of backticks and closes with a run of the same length.
  return kept.join('\n').replace(/(`+)([\s\S]*?[^`])\1(?!`)/g, (s) => ' '.repeat(s.length));
}

const MARKDOWN_IMAGE = /!\[[^\]\n]*\]\(\s*(<[^>\n]*>|[^\s)]+)(?:\s+(?:"[^"\n]*"|'[^'\n]*'))?\s*\)/g;
const EMBED = /!\[\[([^\]|\n]+)(?:\|[^\]\n]*)?\]\]/g;

/// The image references of a note's body, in text order: Markdown images and embeds, never
/// inside code. The front matter is not part of the body.
export function imageReferences(text: string): ImageReference[] {
  const body = withoutCode(splitNoteFrontmatter(text).body);
  const found: { at: number; ref: ImageReference }[] = [];
  for (const m of body.matchAll(MARKDOWN_IMAGE)) found.push({ at: m.index, ref: { target: m[1], embed: false } });
  for (const m of body.matchAll(EMBED)) found.push({ at: m.index, ref: { target: m[1], embed: true } });
  return found.sort((a, b) => a.at - b.at).map((f) => f.ref);
}

// ---------------------------------------------------------------------------------------------
// One reference, many references

function cleanTarget(reference: string, embed: boolean): string {
  let t = reference.trim();
  if (embed) t = t.replace(/^!?\[\[/, '').replace(/\]\]$/, '');
  const bar = t.indexOf('|');
  if (bar >= 0) t = t.slice(0, bar);
  t = t.trim();
  if (t.startsWith('<') && t.endsWith('>')) t = t.slice(1, -1);
  t = t.split(/[?#]/)[0];
  try {
    t = decodeURIComponent(t);
  } catch {
    /* kept as written */
  }
  return t;
}

// The pattern of a folder written from the content folder (an embed's, or a plain path that
// only exists from there).
function vaultFolderPattern(folder: string, noteFolder: string): ImagePattern {
  const sub = below(folder, noteFolder);
  return sub !== null
    ? { kind: 'beside', sub, linkStyle: 'vault-root' }
    : { kind: 'shared', dir: folder, root: 'vault', linkStyle: 'vault-root' };
}

/// What one image reference of a note in `noteFolder` (relative to the content folder) says
/// about where images live, or null when it says nothing (remote, not an image, an alias ...).
export async function imageReferencePattern(
  reference: string,
  noteFolder: string,
  ctx: PatternContext,
  embed: boolean,
): Promise<PatternVote | null> {
  const target = cleanTarget(reference, embed);
  if (target === '' || SCHEME.test(target) || target.startsWith('//') || !IMAGE_NAME.test(target)) return null;
  if (embed) {
    if (!target.includes('/')) return null;
    const path = fold(target);
    if (path === null) return null;
    return { pattern: vaultFolderPattern(folderOf(path), noteFolder), dotSlash: false };
  }
  if (target.startsWith('/')) {
    if (ctx.contentInProject === null || !(await ctx.projectFileExists(join('public', target.slice(1))))) return null;
    return { pattern: { kind: 'public', dir: folderOf(target.slice(1)) }, dotSlash: false };
  }
  if (/^[~@][^/]*\//.test(target)) return null;
  if (target.includes('/') && !target.startsWith('./') && !target.startsWith('../')) {
    const fromNote = fold(join(noteFolder, target));
    const fromTop = fold(target);
    if (fromTop !== null && !(fromNote !== null && (await ctx.vaultFileExists(fromNote))) && (await ctx.vaultFileExists(fromTop)))
      return { pattern: vaultFolderPattern(folderOf(fromTop), noteFolder), dotSlash: false };
  }
  const inProject = ctx.contentInProject ?? '';
  const resolved = fold(join(inProject, noteFolder, target));
  if (resolved === null) return null;
  const folder = folderOf(resolved);
  const base = join(inProject, noteFolder);
  const dotSlash = target.startsWith('./');
  const sub = below(folder, base);
  if (sub !== null) return { pattern: { kind: 'beside', sub, linkStyle: 'note-relative' }, dotSlash };
  const inContent = below(folder, inProject);
  if (inContent === null) return { pattern: { kind: 'shared', dir: folder, root: 'project', linkStyle: 'note-relative' }, dotSlash };
  return { pattern: { kind: 'shared', dir: inContent, root: 'vault', linkStyle: 'note-relative' }, dotSlash };
}

const placeKey = (p: ImagePattern) =>
  p.kind === 'beside' ? `beside\0${p.sub}` : p.kind === 'shared' ? `shared\0${p.root}\0${p.dir}` : `public\0${p.dir}`;

/// The pattern most references follow: the largest group by place wins (the first seen on a
/// tie); inside it the most used link style (first seen on a tie), with ./ when more than half
/// of that style's references began with it.
export function dominantImagePattern(votes: readonly PatternVote[]): PatternVote | null {
  const groups = new Map<string, PatternVote[]>();
  for (const v of votes) {
    const key = placeKey(v.pattern);
    const g = groups.get(key);
    if (g) g.push(v);
    else groups.set(key, [v]);
  }
  let best: PatternVote[] | null = null;
  for (const g of groups.values()) if (!best || g.length > best.length) best = g;
  if (!best) return null;
  const styles = new Map<string, PatternVote[]>();
  for (const v of best) {
    const key = v.pattern.linkStyle ?? '';
    const s = styles.get(key);
    if (s) s.push(v);
    else styles.set(key, [v]);
  }
  let style: PatternVote[] = [];
  for (const s of styles.values()) if (s.length > style.length) style = s;
  const dots = style.filter((v) => v.dotSlash).length;
  return { pattern: style[0].pattern, dotSlash: dots * 2 > style.length };
}

// ---------------------------------------------------------------------------------------------
// The placement of a note's new image

type IndexedNote = { path: string; relPath: string; modifiedMs?: number };

const collections = () => app.contentTypes as unknown as CollectionDefinition[];

// The folder of the note's collection: its content collection's, else the first folder of its
// path ('' at the top).
function collectionFolder(relPath: string): string {
  const def = contentTypeOf({ relPath, frontmatter: null }, collections());
  if (def) return def.folder;
  return relPath.includes('/') ? relPath.slice(0, relPath.indexOf('/')) : '';
}

function folderRule(value: string, noteDir: string): string {
  if (value.startsWith('./')) return join(noteDir, value.slice(2).replace(/\\/g, '/').replace(/^\/+|\/+$/g, ''));
  return value.replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
}

function fromPattern(vote: PatternVote, noteDir: string, reason: string): ImagePlacement {
  const p = vote.pattern;
  if (p.kind === 'beside')
    return { relDir: join(noteDir, p.sub), root: 'vault', linkStyle: p.linkStyle ?? 'note-relative', dotSlash: vote.dotSlash, reason };
  if (p.kind === 'public') return { relDir: join('public', p.dir), root: 'project', linkStyle: 'site-absolute', dotSlash: false, reason };
  return { relDir: p.dir, root: p.root, linkStyle: p.linkStyle ?? 'note-relative', dotSlash: false, reason };
}

function patternContext(vault: string): PatternContext {
  const project = app.project?.root ?? null;
  const inProject = contentRootInProject(project, vault);
  return {
    contentInProject: inProject,
    vaultFileExists: (rel) => exists(join(pathKey(vault), rel)),
    projectFileExists: (rel) => (project ? exists(join(pathKey(project), rel)) : Promise.resolve(false)),
  };
}

async function exists(abs: string): Promise<boolean> {
  try {
    return await pathExists(abs);
  } catch {
    return false;
  }
}

const newestFirst = (notes: readonly IndexedNote[]) =>
  [...notes].sort((a, b) => (b.modifiedMs ?? 0) - (a.modifiedMs ?? 0));

async function votesOf(texts: readonly { text: string; folder: string }[], ctx: PatternContext): Promise<PatternVote[]> {
  const votes: PatternVote[] = [];
  for (const { text, folder } of texts)
    for (const ref of imageReferences(text)) {
      const vote = await imageReferencePattern(ref.target, folder, ctx, ref.embed);
      if (vote) votes.push(vote);
    }
  return votes;
}

async function readAll(vault: string, notes: readonly IndexedNote[]): Promise<{ text: string; folder: string }[]> {
  const out: { text: string; folder: string }[] = [];
  for (const n of notes) {
    try {
      out.push({ text: await readNote(vault, n.path), folder: folderOf(n.relPath) });
    } catch {
      /* a note that cannot be read says nothing */
    }
  }
  return out;
}

export const OWN_COLLECTION_NOTES = 12;
export const SITE_NOTES = 24;

/// The placement for a new image of the note at `notePath` (absolute, inside the content folder)
/// whose text is `text`: the note's assets folder, the attachment setting, the habit of the
/// collection's newest notes, of the site's newest notes, or beside the note.
export async function imageAttachmentTarget(notePath: string, text: string): Promise<ImagePlacement> {
  const vault = app.contentRoot ?? '';
  const relPath = relativeTo(notePath, vault) ?? baseName(notePath);
  const noteDir = folderOf(relPath);
  const collection = collectionFolder(relPath);

  const assets = effectiveFolder(vault, 'assetsDir', collection === '' ? null : collection).trim();
  if (assets !== '') return { relDir: folderRule(assets, noteDir), root: 'vault', linkStyle: 'note-relative', dotSlash: false, reason: 'collection or project assetsDir' };

  const mode = settings.attachmentMode;
  if (mode === 'beside') return { relDir: noteDir, root: 'vault', linkStyle: 'note-relative', dotSlash: false, reason: 'attachment mode: beside note' };
  if (mode === 'folder') {
    const folder = settings.attachmentFolder.trim();
    if (folder !== '') return { relDir: folderRule(folder, noteDir), root: 'vault', linkStyle: 'note-relative', dotSlash: false, reason: 'attachment folder' };
    return { relDir: noteDir, root: 'vault', linkStyle: 'note-relative', dotSlash: false, reason: 'folder mode empty → beside note' };
  }

  const ctx = patternContext(vault);
  const notes = app.notesIndex as readonly IndexedNote[];
  const others = newestFirst(notes.filter((n) => pathKey(n.path) !== pathKey(notePath) && below(n.relPath, collection) !== null)).slice(0, OWN_COLLECTION_NOTES);
  const own = dominantImagePattern(await votesOf([{ text, folder: noteDir }, ...(await readAll(vault, others))], ctx));
  if (own) return fromPattern(own, noteDir, 'matched existing images in this collection');

  const site = dominantImagePattern(await votesOf(await readAll(vault, newestFirst(notes).slice(0, SITE_NOTES)), ctx));
  if (site) return fromPattern(site, noteDir, 'matched existing images elsewhere on the site');

  return { relDir: noteDir, root: 'vault', linkStyle: 'note-relative', dotSlash: true, reason: 'auto default: beside note, note-relative link' };
}

// ---------------------------------------------------------------------------------------------
// Links

const plain = (p: string) => p.replace(/^\\\\\?\\/, '');
const blanks = (s: string) => s.replace(/ /g, '%20');

export type LinkRoots = { contentRoot: string; projectRoot: string | null };

/// The link text from the note at `noteAbs` (null without an active note) to the saved file
/// `fileAbs`, in the placement's style. Blanks are written %20.
export function imageLinkFor(
  placement: Pick<ImagePlacement, 'linkStyle' | 'dotSlash'>,
  fileAbs: string,
  noteAbs: string | null,
  roots: LinkRoots,
): string {
  const file = pathKey(plain(fileAbs));
  const content = pathKey(plain(roots.contentRoot));
  const fromContent = relativeTo(file, content) ?? file;
  if (noteAbs === null) return blanks(fromContent);
  if (placement.linkStyle === 'site-absolute') {
    const pub = roots.projectRoot ? pathKey(plain(roots.projectRoot)) + '/public' : null;
    const rest = pub !== null ? relativeTo(file, pub) : null;
    return blanks('/' + (rest !== null && rest !== '' ? rest : baseName(file)));
  }
  if (placement.linkStyle === 'vault-root') return blanks(fromContent);
  const from = parentPath(pathKey(plain(noteAbs))).split('/').filter((s) => s !== '');
  const to = file.split('/').filter((s) => s !== '');
  let shared = 0;
  while (shared < from.length && shared < to.length - 1 && from[shared] === to[shared]) shared++;
  let link = [...from.slice(shared).map(() => '..'), ...to.slice(shared)].join('/');
  if (placement.dotSlash && !link.startsWith('../')) link = './' + link;
  return blanks(link);
}

/// Where the active note's next image goes, with its save root and link maker. Without an
/// active note: the content folder, linked from it.
export async function activeImageTarget(): Promise<ImageSaveTarget> {
  const vault = app.contentRoot ?? '';
  const project = app.project?.root ?? null;
  const roots: LinkRoots = { contentRoot: vault, projectRoot: project };
  const note = activeNotePath();
  if (note === null) {
    const placement: ImagePlacement = { relDir: '', root: 'vault', linkStyle: 'vault-root', dotSlash: false, reason: 'no active note' };
    return { ...placement, saveRoot: vault, linkFor: (abs) => imageLinkFor(placement, abs, null, roots) };
  }
  const placement = await imageAttachmentTarget(note, activeNoteText(note));
  const inProject = project !== null && contentRootInProject(project, vault) !== null;
  const saveRoot = placement.root === 'project' && inProject ? (project as string) : vault;
  return { ...placement, saveRoot, linkFor: (abs) => imageLinkFor(placement, abs, note, roots) };
}

/// The active tab when it is a note inside the content folder.
export function activeNotePath(): string | null {
  const active = app.active;
  const vault = app.contentRoot;
  if (!active || !vault || !isAtOrInside(active, vault)) return null;
  const tab = app.tabs.find((t) => t.path === active);
  return tab && tab.kind === 'markdown' ? active : null;
}

const activeNoteText = (path: string) => currentText(path) ?? '';
