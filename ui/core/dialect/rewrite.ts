// A moved note's own relative references: a path written for the old folder is rewritten so it
// still reaches the same existing file from the new one. Links from other notes to the moved
// note are the core's rewrite; wikilinks resolve by name and stay.

import { app } from '../state.svelte';
import { importImage, pathExists } from '../client';
import { joinPath } from '../paths';

export type RewriteOptions = {
  /// The content root's path below the project root ("" when they are one folder or unrelated).
  inProject: string;
  /// Whether a path relative to the project root (the content root when `inProject` is "") exists.
  exists: (path: string) => Promise<boolean>;
  /// Copies an image into a project-relative folder; answers the copy's project-relative path.
  copyBeside?: (path: string, destFolder: string) => Promise<string | null | undefined>;
};

export type CopyCache = Map<string, string | null>;

const IMAGE_EXT = /\.(?:png|jpe?g|gif|webp|avif|svg|bmp|tiff?|ico)$/i;

const clean = (p: string) => p.replace(/^\\\\\?\\/, '').replace(/\\/g, '/').replace(/\/+$/, '');

/// The content root's path below the project root: "" for the same folder, null when it does not
/// lie inside it (or a root is missing). Paths compare exactly, by whole segments.
export function contentRootInProject(projectRoot: string | null | undefined, contentRoot: string | null | undefined): string | null {
  if (!projectRoot || !contentRoot) return null;
  const project = clean(projectRoot);
  const content = clean(contentRoot);
  if (project === content) return '';
  return content.startsWith(project + '/') ? content.slice(project.length + 1) : null;
}

const joined = (...parts: string[]) => parts.filter((p) => p !== '').join('/');

function resolveSegments(base: string, rel: string): string | null {
  const out = base.split('/').filter((s) => s !== '');
  for (const seg of rel.replace(/\\/g, '/').split('/')) {
    if (seg === '' || seg === '.') continue;
    if (seg === '..') {
      if (out.length === 0) return null;
      out.pop();
    } else out.push(seg);
  }
  return out.join('/');
}

function relativePath(fromBase: string, target: string): string {
  const base = fromBase.split('/').filter((s) => s !== '');
  const to = target.split('/').filter((s) => s !== '');
  let common = 0;
  while (common < base.length && common < to.length - 1 && base[common] === to[common]) common++;
  return [...base.slice(common).map(() => '..'), ...to.slice(common)].join('/');
}

const below = (path: string, folder: string) => folder === '' || path.startsWith(folder + '/');

/// The reference as it should read from the new folder, or null to leave it as written.
export async function rewriteRelativeRef(
  value: string,
  oldFolder: string,
  newFolder: string,
  options: RewriteOptions,
  cache: CopyCache,
): Promise<string | null> {
  const cut = value.search(/[?#]/);
  const pathPart = cut < 0 ? value : value.slice(0, cut);
  const suffix = cut < 0 ? '' : value.slice(cut);
  let decoded = pathPart;
  try {
    decoded = decodeURIComponent(pathPart);
  } catch {
    // Kept as written.
  }
  if (decoded === '' || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(decoded) || /^[/#~@]/.test(decoded)) return null;
  if (!/[^.]\.[A-Za-z0-9]{1,5}$/.test(decoded)) return null;
  const oldBase = joined(options.inProject, oldFolder);
  const resolved = resolveSegments(oldBase, decoded);
  if (resolved === null) return null;
  if (!(await options.exists(resolved).catch(() => false))) return null;
  const newBase = joined(options.inProject, newFolder);
  let target = resolved;
  if (options.copyBeside && oldFolder !== '' && IMAGE_EXT.test(resolved) && below(resolved, oldBase)) {
    if (!cache.has(resolved)) {
      const inside = resolved.slice(oldBase === '' ? 0 : oldBase.length + 1);
      const sub = inside.includes('/') ? inside.slice(0, inside.lastIndexOf('/')) : '';
      let copy: string | null = null;
      try {
        copy = (await options.copyBeside(resolved, joined(newBase, sub))) ?? null;
      } catch {
        copy = null;
      }
      cache.set(resolved, copy);
    }
    target = cache.get(resolved) ?? resolved;
  }
  let result = relativePath(newBase, target);
  if (decoded.startsWith('./') && !result.startsWith('../')) result = './' + result;
  result = result.replace(/ /g, '%20');
  if (result === decoded.replace(/ /g, '%20') || result === pathPart) return null;
  return result + suffix;
}

const FRONT_MATTER = /^---\r?\n[\s\S]*?\r?\n---(?:\r?\n|$)/;
const FM_ENTRY = /^(\s*(?:[\w$-]+\s*:|-\s)\s*)(["']?)([^"'\s#][^"'\r\n]*?)\2(\s*)$/;
const FENCE_LINE = /^ {0,3}(?:`{3,}|~{3,})/;
const DESTINATION = /\]\(\s*(?:<([^>\n]*)>|([^)\s]+))/g;
const IMG_SRC = /(<img\b[^>]*?\bsrc\s*=\s*)(["'])([^"']*)\2/gi;

async function replaceAll(
  text: string,
  re: RegExp,
  rewrite: (m: RegExpMatchArray) => Promise<{ from: number; to: number; insert: string } | null>,
): Promise<string> {
  const edits: { from: number; to: number; insert: string }[] = [];
  for (const m of text.matchAll(re)) {
    const e = await rewrite(m);
    if (e) edits.push(e);
  }
  let out = '';
  let at = 0;
  for (const e of edits) {
    out += text.slice(at, e.from) + e.insert;
    at = e.to;
  }
  return out + text.slice(at);
}

/// The note's text with its relative references rewritten for the new folder.
export async function rewriteMovedNoteLinks(text: string, oldFolder: string, newFolder: string, options: RewriteOptions): Promise<string> {
  if (oldFolder === newFolder) return text;
  const cache: CopyCache = new Map();
  const ref = (v: string) => rewriteRelativeRef(v, oldFolder, newFolder, options, cache);
  const fm = FRONT_MATTER.exec(text);
  let head = '';
  let body = text;
  if (fm) {
    body = text.slice(fm[0].length);
    const lines = fm[0].split(/(?<=\n)/);
    for (const line of lines) {
      const end = /\r?\n$/.exec(line)?.[0] ?? '';
      const m = FM_ENTRY.exec(line.slice(0, line.length - end.length));
      const next = m && !/^\s*#/.test(line) ? await ref(m[3]) : null;
      head += next === null ? line : `${m![1]}${m![2]}${next}${m![2]}${m![4]}${end}`;
    }
  }
  // Fenced code stays as written: cut the body into pieces at the fences.
  const pieces: { text: string; code: boolean }[] = [];
  let current: string[] = [];
  let inFence = false;
  for (const line of body.split(/(?<=\n)/)) {
    if (FENCE_LINE.test(line)) {
      if (!inFence) {
        if (current.length) pieces.push({ text: current.join(''), code: false });
        current = [line];
        inFence = true;
      } else {
        current.push(line);
        pieces.push({ text: current.join(''), code: true });
        current = [];
        inFence = false;
      }
    } else current.push(line);
  }
  if (current.length) pieces.push({ text: current.join(''), code: inFence });
  let out = head;
  for (const piece of pieces) {
    if (piece.code) {
      out += piece.text;
      continue;
    }
    let t = await replaceAll(piece.text, DESTINATION, async (m) => {
      const angle = m[1] !== undefined;
      const raw = angle ? m[1] : m[2]!;
      const next = await ref(raw);
      if (next === null) return null;
      const start = m.index! + m[0].length - raw.length - (angle ? 1 : 0);
      return angle
        ? { from: start - 1, to: start + raw.length + 1, insert: `<${next.replace(/%20/g, ' ')}>` }
        : { from: start, to: start + raw.length, insert: next };
    });
    t = await replaceAll(t, IMG_SRC, async (m) => {
      const next = await ref(m[3]);
      if (next === null) return null;
      const start = m.index! + m[1].length + 1;
      return { from: start, to: start + m[3].length, insert: next };
    });
    out += t;
  }
  return out;
}

/// The options for the open project: paths checked below the project root, or the content root
/// when the content root is not inside the project.
export function projectRewriteOptions(): RewriteOptions {
  const inProject = contentRootInProject(app.project?.root, app.contentRoot);
  const base = inProject === null ? app.contentRoot : (app.project?.root ?? null);
  return {
    inProject: inProject ?? '',
    exists: async (path) => (base ? pathExists(joinPath(base, path)).catch(() => false) : false),
  };
}

/// The options for a translation's new copy: images beside the source note are imported into the
/// copy's folder. A destination outside the content root's part of the project is refused.
export function translationRewriteOptions(): RewriteOptions {
  const options = projectRewriteOptions();
  const vault = app.contentRoot;
  const root = app.project?.root ? clean(app.project.root) : null;
  const inProject = contentRootInProject(root, vault);
  if (vault === null || root === null || inProject === null) return options;
  return {
    ...options,
    copyBeside: async (path, destFolder) => {
      if (inProject !== '' && destFolder !== inProject && !destFolder.startsWith(inProject + '/')) return null;
      const relDir = inProject === '' ? destFolder : destFolder.slice(inProject.length + 1);
      const name = path.slice(path.lastIndexOf('/') + 1).replace(/\.[^.]*$/, '');
      const copied = clean(await importImage(vault, relDir, name, `${root}/${path}`));
      return copied.startsWith(root + '/') ? copied.slice(root.length + 1) : null;
    },
  };
}
