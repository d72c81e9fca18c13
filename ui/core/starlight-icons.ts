// The Starlight theme's built-in icons by name (the inner markup of each SVG), read from the
// project's installed theme package once the project is learned. The editor asks it for `:::`
// head icons. The package's markup is outside input: each value is cleaned to plain SVG shapes
// before it is kept, and it only ever becomes a data-URL image, never page markup.

import DOMPurify from 'dompurify';
import { readFileBytes } from './client';
import { joinPath } from './paths';
import { app } from './state.svelte';

let table: ReadonlyMap<string, string> = new Map();
let version = 0;

/// Replaces the whole table (a new project, or a reload of its theme package).
export function setStarlightIcons(icons: ReadonlyMap<string, string>) {
  table = icons;
  version++;
}

/// Changes whenever the table is replaced, so drawn heads know to redraw.
export const starlightIconsVersion = () => version;

/// The inner SVG markup of a built-in icon, or null for a name the table does not hold.
export function starlightIconMarkup(name: string): string | null {
  return table.get(name) ?? null;
}

/// The icon as a CSS image (a 24 by 24 SVG filled black, for use as a mask), or null.
export function starlightIconCss(name: string): string | null {
  const markup = starlightIconMarkup(name);
  if (markup === null) return null;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="black">${markup}</svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}

const TABLE_START = /BuiltInIcons\s*=\s*\{/;
const ENTRY = /(?:'([\w:-]+)'|([A-Za-z_$][\w$]*))\s*:\s*'([^']*)'/g;

/// The icon table of the theme's Icons.ts: name → markup as written, entries whose value holds
/// no "<" left out, a later duplicate replacing an earlier one.
export function parseStarlightIcons(text: string): Map<string, string> {
  const icons = new Map<string, string>();
  const start = TABLE_START.exec(text);
  if (!start) return icons;
  const from = start.index + start[0].length;
  const end = text.slice(from).search(/\r?\n\};/);
  const body = end < 0 ? text.slice(from) : text.slice(from, from + end);
  for (const m of body.matchAll(ENTRY)) if (m[3].includes('<')) icons.set(m[1] ?? m[2], m[3]);
  return icons;
}

/// The markup with scripts, handlers and outside references taken out; SVG shapes only.
export function cleanIconMarkup(markup: string): string {
  const svg = DOMPurify.sanitize(`<svg xmlns="http://www.w3.org/2000/svg">${markup}</svg>`, {
    USE_PROFILES: { svg: true, svgFilters: true },
    FORBID_TAGS: ['use', 'image', 'foreignObject', 'a', 'style'],
    FORBID_ATTR: ['href', 'xlink:href', 'style'],
  });
  const inner = /^<svg[^>]*>([\s\S]*)<\/svg>$/.exec(svg.trim());
  return inner ? inner[1] : '';
}

const CANDIDATES = ['components-internals/Icons.ts', 'components/Icons.ts'];

/// Reads the icon table from the project's installed theme; answers whether one was found. The
/// table is emptied first, so a project without one shows no stale icons.
export async function loadStarlightIcons(projectRoot: string | null = app.project?.root ?? null): Promise<boolean> {
  setStarlightIcons(new Map());
  const vault = app.contentRoot;
  if (!projectRoot || vault === null || app.themeFamily !== 'starlight') return false;
  for (const rel of CANDIDATES) {
    let text: string;
    try {
      text = new TextDecoder().decode(await readFileBytes(vault, joinPath(projectRoot, `node_modules/@astrojs/starlight/${rel}`), projectRoot));
    } catch {
      continue;
    }
    const icons = new Map<string, string>();
    for (const [name, markup] of parseStarlightIcons(text)) {
      const clean = cleanIconMarkup(markup);
      if (clean.includes('<')) icons.set(name, clean);
    }
    if (icons.size > 0) {
      setStarlightIcons(icons);
      return true;
    }
  }
  return false;
}
