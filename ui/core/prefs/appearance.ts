// Writes the chosen palette onto the page: every theme variable on the root element's inline
// style (overriding the stylesheet's own dark `manuscript` values), and the native window's
// background and decorations through the bridge.

import { shell } from '../bridge';
import { isLinux } from '../messages/platform';
import { themePalette, type Rgb, type ThemePalette } from '../../styles/palettes';

type Scheme = 'light' | 'dark';

const rgba = (c: Rgb, a: number) => `rgba(${c[0]}, ${c[1]}, ${c[2]}, ${a})`;

/// The modal surface without its transparency: "rgba(19, 19, 19, 0.94)" becomes rgb(19, 19, 19).
export function opaque(colour: string): string {
  const m = /^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)/.exec(colour);
  return m ? `rgb(${m[1]}, ${m[2]}, ${m[3]})` : colour;
}

/// Every theme variable of a palette in a scheme. Linux web views draw translucent surfaces over
/// an opaque window badly, so modal surfaces are opaque there.
export function paletteVariables(p: ThemePalette, scheme: Scheme, linux = isLinux): Record<string, string> {
  const light = scheme === 'light';
  const { tint, ink } = p;
  return {
    '--accent': p.accent,
    '--accent-2': p.accent2,
    '--accent-contrast': p.contrast,
    '--gradient': `linear-gradient(83deg, ${p.gradient[0]} 0%, ${p.gradient[1]} 100%)`,
    '--link': p.id === 'manuscript' ? (light ? '#1d4f91' : '#8eb4e8') : p.accent,
    '--bg-0': p.bg[0],
    '--bg-1': p.bg[1],
    '--bg-2': p.bg[2],
    '--bg-3': p.bg[3],
    '--bg-4': p.bg[4],
    '--bg-hover': rgba(tint, light ? 0.08 : 0.07),
    '--bg-active': rgba(tint, light ? 0.14 : 0.13),
    '--bg-pressed': rgba(tint, light ? 0.06 : 0.05),
    '--border': p.border,
    '--border-soft': rgba(tint, light ? 0.16 : 0.1),
    '--selection': rgba(tint, light ? 0.2 : 0.24),
    '--search-match': rgba(tint, 0.22),
    '--search-match-sel': rgba(tint, 0.4),
    '--code-bg': p.codeBg,
    '--text': p.text,
    '--text-dim': p.textDim,
    '--text-faint': p.textFaint,
    '--mark-bg': light ? 'rgba(245, 195, 27, 0.35)' : 'rgba(250, 204, 21, 0.2)',
    '--modal-surface': linux ? opaque(p.modalSurface) : p.modalSurface,
    '--modal-border': rgba(ink, light ? 0.16 : 0.12),
    '--modal-backdrop': light ? 'rgba(38, 34, 26, 0.3)' : 'rgba(6, 7, 10, 0.45)',
    '--shadow-1': light ? '0 1px 2px rgba(0, 0, 0, 0.08)' : '0 1px 2px rgba(0, 0, 0, 0.3)',
    '--shadow-2': light ? '0 4px 16px rgba(0, 0, 0, 0.12)' : '0 4px 16px rgba(0, 0, 0, 0.35)',
    '--shadow-3': light
      ? '0 0 0 1px rgba(0, 0, 0, 0.06), 0 2px 8px rgba(0, 0, 0, 0.08), 0 24px 64px rgba(0, 0, 0, 0.18)'
      : `0 0 0 1px ${rgba(ink, 0.08)}, 0 2px 8px rgba(0, 0, 0, 0.35), 0 24px 64px rgba(0, 0, 0, 0.55)`,
    '--scrollbar-thumb': rgba(ink, light ? 0.3 : 0.14),
    '--scrollbar-thumb-hover': rgba(ink, light ? 0.45 : 0.26),
    '--ink-rgb': `${ink[0]}, ${ink[1]}, ${ink[2]}`,
  };
}

function hexRgb(hex: string): [number, number, number] {
  const h = hex.replace('#', '');
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as [number, number, number];
}

let lastBackground: string | null = null;
let lastDecorated: boolean | null = null;

/// Writes the palette of `accent` (else `manuscript`) in the scheme onto the root element, and
/// the window's background when it changed.
export function applyPalette(accent: string, scheme: Scheme) {
  const palette = themePalette(accent, scheme);
  const root = document.documentElement;
  for (const [name, value] of Object.entries(paletteVariables(palette, scheme))) root.style.setProperty(name, value);
  root.style.colorScheme = scheme;
  root.classList.toggle('wx-light', scheme === 'light');
  const bg = palette.bg[1];
  if (bg !== lastBackground) {
    lastBackground = bg;
    shell.window.setBackgroundColor(hexRgb(bg)).catch(() => {});
  }
}

/// The system title bar and frame follow the setting on Linux; asked only when it changed.
export function applyWindowDecorations(systemTitleBar: boolean) {
  if (!isLinux || systemTitleBar === lastDecorated) return;
  lastDecorated = systemTitleBar;
  shell.window.setDecorations(systemTitleBar).catch(() => {});
}
