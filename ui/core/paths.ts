// Every path comparison in the UI goes through here. Linux file systems are case-sensitive and
// '\' is a legal name character, so paths compare as given: README.md and readme.md are two files.

/// The comparison key of a path: the text without trailing '/' ('/' itself stays).
export function pathKey(path: string): string {
  const trimmed = path.replace(/\/+$/, '');
  return trimmed === '' && path.startsWith('/') ? '/' : trimmed;
}

/// The key of a vault for known-vault lists and per-vault storage.
export const vaultKey = pathKey;

export function samePath(a: string | null | undefined, b: string | null | undefined): boolean {
  if (a == null || b == null) return false;
  return pathKey(a) === pathKey(b);
}

/// True when `path` is `folder` or lies inside it, on a segment boundary (/v/notes2 is not in /v/notes).
export function isAtOrInside(path: string, folder: string): boolean {
  const p = pathKey(path);
  const f = pathKey(folder);
  if (p === f) return true;
  return p.startsWith(f === '/' ? '/' : f + '/');
}

/// `path` relative to `root` with '/' separators, or null when it is not inside.
export function relativeTo(path: string, root: string): string | null {
  const p = pathKey(path);
  const r = pathKey(root);
  if (p === r) return '';
  const prefix = r === '/' ? '/' : r + '/';
  return p.startsWith(prefix) ? p.slice(prefix.length) : null;
}

/// The last component of a path.
export function baseName(path: string): string {
  const p = pathKey(path);
  const i = p.lastIndexOf('/');
  return i < 0 ? p : p.slice(i + 1);
}

/// The folder holding `path` ('' for a bare name).
export function parentPath(path: string): string {
  const p = pathKey(path);
  const i = p.lastIndexOf('/');
  if (i < 0) return '';
  return i === 0 ? '/' : p.slice(0, i);
}

export function joinPath(folder: string, name: string): string {
  if (folder === '') return name;
  return pathKey(folder) === '/' ? '/' + name : pathKey(folder) + '/' + name;
}

/// The comparison key of a vault-relative path as link records write it: one leading "./"
/// dropped, otherwise exact (no case folding: two spellings are two files).
export function relPathKey(rel: string): string {
  return rel.startsWith('./') ? rel.slice(2) : rel;
}

/// `s` without its leading and trailing slashes.
export const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');
