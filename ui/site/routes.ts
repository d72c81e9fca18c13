// The URL shape of a site's routes: the base path, the trailing-slash habit, the candidate forms
// a dev server may serve a route at, and the page route of a note file. Pure: the caller passes
// the project's base, the habit and the content root.

import { relativeTo } from '../core/paths';

/// "always" and "never" are habits; "ignore" (the site accepts both) and "unknown" leave a
/// route as it is written.
export type SlashMode = 'always' | 'never' | 'ignore' | 'unknown';

/// The site's base path without a trailing "/"; empty for none or "/".
export function siteBasePath(base: string | null | undefined): string {
  if (typeof base !== 'string' || base === '' || base === '/') return '';
  return base.replace(/\/+$/, '');
}

/// The path with exactly one trailing "/" when `slash`, else none; "/" stays "/".
export function applyTrailingSlash(path: string, slash: boolean): string {
  if (path === '' || path === '/') return '/';
  const bare = path.replace(/\/+$/, '');
  if (bare === '') return '/';
  return slash ? bare + '/' : bare;
}

/// A route in the site's URL shape: "/"-separated, under the base path, with the mode's ending.
export function formatRoute(route: string, mode: SlashMode, base: string): string {
  let r = route.replace(/\\/g, '/');
  if (!r.startsWith('/')) r = '/' + r;
  if (base !== '' && r !== base && !r.toLowerCase().startsWith(base.toLowerCase() + '/')) r = base + r;
  if (mode === 'always') return applyTrailingSlash(r, true);
  if (mode === 'never') return applyTrailingSlash(r, false);
  return r;
}

/// The forms to ask a dev server for, most likely first: the route with and without its slash
/// (the habit's form first), then without the base path, then the last segment under the base.
export function candidateRoutes(route: string, mode: SlashMode, base: string): string[] {
  const t = formatRoute(route, mode, base);
  const r = applyTrailingSlash(t, false);
  const i = applyTrailingSlash(t, true);
  const segments = r.split('/').filter((s) => s !== '');
  const last = segments.at(-1) ?? '';
  const list = mode === 'never' ? [r, i] : [i, r];
  if (base !== '') {
    const rest = r.slice(base.length) || '/';
    list.push(applyTrailingSlash(rest, true), applyTrailingSlash(rest, false));
  }
  if (last !== '') list.push(`${base}/${last}/`, `${base}/${last}`);
  return [...new Set(list.filter((c) => c.startsWith('/')))];
}

/// The habit an answer shows: the served form, when the other form was asked for first and
/// failed; null when the answer tells nothing.
export function inferTrailingSlash(candidates: readonly string[], answered: string): 'always' | 'never' | null {
  const bare = answered.replace(/\/+$/, '');
  if (bare === '') return null;
  const slashed = answered.endsWith('/');
  const other = slashed ? bare : bare + '/';
  const at = candidates.indexOf(other);
  if (at < 0 || candidates.indexOf(answered) < at) return null;
  return slashed ? 'always' : 'never';
}

const MARKDOWN = /\.(md|mdx|markdown)$/i;

/// The page route of a note file outside any content type: its path below the content root,
/// without the extension and a final "index", between slashes. Null for a file that is not
/// Markdown or lies outside the content root.
export function fileRoute(path: string, contentRoot: string | null): string | null {
  if (!MARKDOWN.test(path)) return null;
  let p = path.replace(/^\\\\\?\\/, '').replace(/\\/g, '/');
  if (p.startsWith('/') || /^[A-Za-z]:\//.test(p)) {
    if (contentRoot == null) return null;
    // The file itself must lie below the root: /v/notes.md is not inside /v/notes.
    const rel = relativeTo(p, contentRoot.replace(/\\/g, '/'));
    if (rel == null || rel === '') return null;
    p = rel;
  }
  p = p.replace(MARKDOWN, '').replace(/^\/+/, '').replace(/\/index$/i, '');
  if (/^index$/i.test(p)) p = '';
  return p === '' ? '/' : `/${p}/`;
}
