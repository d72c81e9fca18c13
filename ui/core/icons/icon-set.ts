// The full Phosphor icon set in the regular weight, gathered at build time from the icon package
// into one chunk of its own. Only the icon picker's loader imports it, on first use.

const files = import.meta.glob<string>('../../../node_modules/@phosphor-icons/core/assets/regular/*.svg', {
  query: '?raw',
  import: 'default',
  eager: true,
});

/// Icon name to the inner SVG markup (view box 0 0 256 256).
export const PHOSPHOR_ICONS: Record<string, string> = {};
for (const [path, svg] of Object.entries(files)) {
  const name = path.slice(path.lastIndexOf('/') + 1, -'.svg'.length);
  PHOSPHOR_ICONS[name] = svg.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\s*$/, '');
}

/// The names in alphabetical order.
export const PHOSPHOR_NAMES: string[] = Object.keys(PHOSPHOR_ICONS).sort();
