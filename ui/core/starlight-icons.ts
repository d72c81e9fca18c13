// The Starlight theme's built-in icons by name (the inner markup of each SVG). The table is empty
// until the project's theme package has been read; the editor asks it for `:::` head icons.
//
// Stand-in: nothing fills the table yet; reading it from the installed theme lands with the
// entry-actions work. Until then every name answers nothing and heads keep their type's icon.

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
