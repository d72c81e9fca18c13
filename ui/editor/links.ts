// Link targets written in a note, resolved to notes of the vault. Linux file systems are
// case-sensitive, so a candidate spelled exactly as a note's path wins before the case-blind
// match that links written on other systems need.

import { relativeTo } from '../core/paths';

export type IndexedNote = { path: string; relPath: string };

/// Endings tried after a link target, in order.
export const noteSuffixes = ['', '.md', '.mdx', '.markdown', '/index.md', '/index.mdx'] as const;

const exactKey = (p: string) => p.replace(/\\/g, '/').replace(/^\.\//, '').replace(/^\/+/, '');

/// The case-blind comparison form of a link path.
export function linkPathKey(p: string): string {
  return exactKey(p).toLowerCase();
}

const MARKDOWN_END = /\.(?:md|mdx|markdown)$/i;

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/// Folds "." and ".." out of a path's segments; ".." never climbs above the root.
function fold(path: string): string {
  const out: string[] = [];
  for (const seg of path.split(/[/\\]/)) {
    if (seg === '' || seg === '.') continue;
    if (seg === '..') out.pop();
    else out.push(seg);
  }
  return out.join('/');
}

/// The note a link target names, seen from the note at `currentPath`, or null.
export function resolveLinkTarget(
  currentPath: string,
  target: string,
  index: readonly IndexedNote[],
  contentRoot: string | null,
): string | null {
  let t = target.trim();
  const hash = t.indexOf('#');
  if (hash >= 0) t = t.slice(0, hash);
  const query = t.indexOf('?');
  if (query >= 0) t = t.slice(0, query);
  t = decoded(t);
  if (t === '') return null;

  const slash = currentPath.lastIndexOf('/');
  const folderPath = slash >= 0 ? currentPath.slice(0, slash) : '';
  const folder = contentRoot === null ? '' : (relativeTo(folderPath, contentRoot) ?? '');
  const bases = t.startsWith('/') ? [null] : [folder, null];
  const candidates: string[] = [];
  for (const base of bases) {
    const c = fold(base === null ? t : `${base}/${t}`);
    if (c !== '' && !candidates.includes(c)) candidates.push(c);
  }

  for (const key of [exactKey, linkPathKey]) {
    const wanted = new Set(candidates.flatMap((c) => noteSuffixes.map((s) => key(c + s))));
    const hit = index.find((n) => wanted.has(key(n.relPath)));
    if (hit) return hit.path;
  }

  const lastSegment = (p: string) => p.slice(p.lastIndexOf('/') + 1);
  const name = lastSegment(linkPathKey(t).replace(MARKDOWN_END, ''));
  if (name === '') return null;
  const byName = index.find((n) => {
    const segs = linkPathKey(n.relPath).replace(MARKDOWN_END, '').split('/');
    const last = segs[segs.length - 1];
    return last === name || (last === 'index' && segs[segs.length - 2] === name);
  });
  return byName?.path ?? null;
}

/// An address split at its first "#": the path and the decoded anchor ("" without one).
export function splitAnchor(address: string): { path: string; anchor: string } {
  const hash = address.indexOf('#');
  if (hash < 0) return { path: address, anchor: '' };
  return { path: address.slice(0, hash), anchor: decoded(address.slice(hash + 1)) };
}

const notePathForm = (p: string) => p.replace(/^\\\\\?\\/, '').replace(/\\/g, '/').replace(MARKDOWN_END, '');

/// Whether a link path names the note at `currentPath` (compared exactly, Markdown endings aside).
export function isSameNote(currentPath: string, linkPath: string): boolean {
  const link = notePathForm(linkPath).replace(/^\.\//, '').replace(/^\//, '');
  if (link === '') return false;
  const current = notePathForm(currentPath);
  return current === link || current.endsWith('/' + link);
}
