// The rules by which the Settings screen's fields turn what the user typed into stored values.

import { hasDateToken } from '../core/dates';

/// A number field's committed value: a finite number clamped to the range, else the old value.
/// A blank field is no number.
export function commitNumber(typed: string, min: number, max: number, old: number): number {
  if (typed.trim() === '') return old;
  const n = Number(typed);
  if (!Number.isFinite(n)) return old;
  return Math.min(max, Math.max(min, n));
}

/// The Hidden folders text area's lines as `ignoreFilters`: trimmed, backslashes turned into
/// slashes, blank lines and absolute paths dropped.
export function parseIgnoreFilters(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim().replace(/\\/g, '/'))
    .filter((line) => line !== '' && !line.startsWith('/'));
}

/// Whether a typed date format may be stored.
export const isDateFormat = (text: string): boolean => hasDateToken(text);

export type WrenchChoice = { value: 'settings' | 'site' | 'astro' | 'content'; label: string };

const WRENCH_MARKED: WrenchChoice[] = [
  { value: 'settings', label: 'Site settings' },
  { value: 'site', label: 'Site config file' },
  { value: 'astro', label: 'Astro config' },
  { value: 'content', label: 'content.config' },
];
const WRENCH_PLAIN: WrenchChoice[] = [
  { value: 'site', label: 'Site config' },
  { value: 'astro', label: 'Astro config' },
  { value: 'content', label: 'content.config' },
];

/// The Wrench opens row: its choices, the value the select shows, and its help.
export function wrenchRow(markers: boolean, stored: WrenchChoice['value']) {
  if (markers)
    return {
      choices: WRENCH_MARKED,
      shown: stored,
      help: 'On marked projects, Site settings opens the Site tab (same idea as Tolvo / Lurio). Pick a config file when you want the source instead. Your choice is kept; opening a vault never overrides it.',
    };
  return {
    choices: WRENCH_PLAIN,
    shown: stored === 'settings' ? 'site' : stored,
    help: 'The wrench next to New / Search opens this project config file.',
  };
}

/// The page-title template the project's own pieces give: its template when it names the title,
/// else prefix, %s and suffix when either is set, else %s and the site's title, else %s.
export function projectTitleTemplate(p: { titleTemplate?: string; titlePrefix?: string; titleSuffix?: string; siteTitle?: string }): string {
  const template = p.titleTemplate ?? '';
  if (template.includes('%s')) return template;
  const prefix = p.titlePrefix ?? '';
  const suffix = p.titleSuffix ?? '';
  if (prefix !== '' || suffix !== '') return `${prefix}%s${suffix}`;
  const title = p.siteTitle?.trim() ?? '';
  return title !== '' ? `%s | ${title}` : '%s';
}
