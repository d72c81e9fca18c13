import { relativeTo } from '../paths';

// The site's grid plugin gives a paragraph of N images the class image-grid-N; its stylesheets
// say how many columns each N gets. They are read as text: nothing is evaluated, and a rule we
// cannot read is dropped rather than guessed.

/// Columns for a row of `count` images under a media condition ("" = always).
export type GridRule = { count: number; columns: number; media: string };

export type ImageFit = 'cover' | 'contain' | 'fill' | 'none' | 'scale-down';

export type ImageGridRules = {
  rules: GridRule[];
  aspectRatio: string | null;
  fit: ImageFit;
  source: string | null;
  skipsSized: boolean;
};

/// A flattened style rule: its full selectors, its own declarations and its media condition.
export type CssEntry = { selectors: string[]; declarations: string; media: string };

const fits: readonly string[] = ['cover', 'contain', 'fill', 'none', 'scale-down'];
const breakpoints: Record<string, number> = { sm: 640, md: 768, lg: 1024, xl: 1280, '2xl': 1536 };

export function defaultImageGridRules(skipsSized = false): ImageGridRules {
  const columns = [2, 3, 2, 3, 3];
  return {
    rules: columns.map((c, i) => ({ count: i + 2, columns: c, media: '' })),
    aspectRatio: null,
    fit: 'cover',
    source: null,
    skipsSized,
  };
}

/// The image-grid layout of a site from its stylesheets (file order, then rule order); the
/// default rules when none of them gives a rule.
export function readImageGridRules(
  sheets: { path: string; text: string }[],
  skipsSized: boolean,
  projectRoot?: string,
): ImageGridRules {
  const rules: GridRule[] = [];
  let aspectRatio: string | null = null;
  let fit: ImageFit | null = null;
  let source: string | null = null;
  for (const sheet of sheets) {
    if (!sheet.text.includes('image-grid')) continue;
    const found = parseImageGridStylesheet(sheet.text, /\.(?:scss|less)$/i.test(sheet.path));
    if (found.rules.length > 0) {
      rules.push(...found.rules);
      source ??= (projectRoot && relativeTo(sheet.path, projectRoot)) || sheet.path;
    }
    if (found.aspectRatio !== null) aspectRatio = found.aspectRatio;
    if (found.fit !== null) fit = found.fit;
  }
  if (rules.length === 0) return defaultImageGridRules(skipsSized);
  return { rules, aspectRatio, fit: fit ?? 'cover', source, skipsSized };
}

/// The grid rules, aspect ratio and fit one stylesheet gives.
export function parseImageGridStylesheet(
  text: string,
  scssOrLess: boolean,
): { rules: GridRule[]; aspectRatio: string | null; fit: ImageFit | null } {
  let clean = text.replace(/\/\*[\s\S]*?(?:\*\/|$)/g, ' ');
  // Only after white space or a rule boundary, so "url(https://…)" survives.
  if (scssOrLess) clean = clean.replace(/(^|[\s;{}])\/\/[^\n]*/g, '$1');
  const rules: GridRule[] = [];
  let aspectRatio: string | null = null;
  let fit: ImageFit | null = null;
  for (const entry of flattenCssRules(clean)) {
    const decls = readDeclarations(entry.declarations);
    for (const selector of entry.selectors) {
      const { before, compound } = lastCompound(selector);
      const count = compound.includes(':') ? null : /\.image-grid-([1-6])(?![\w-])/.exec(compound);
      if (count) {
        const n = Number(count[1]);
        const template = decls.get('grid-template-columns');
        const columns = template === undefined ? null : columnCount(template);
        if (columns !== null) rules.push({ count: n, columns, media: entry.media });
        for (const token of (decls.get('@apply') ?? '').split(/\s+/)) {
          const m = /^(?:(sm|md|lg|xl|2xl):)?grid-cols-(\d{1,2})$/.exec(token);
          if (!m) continue;
          const media = m[1] ? joinMedia(entry.media, `(min-width: ${breakpoints[m[1]]}px)`) : entry.media;
          rules.push({ count: n, columns: Number(m[2]), media });
        }
      } else if (
        entry.media === '' &&
        (compound === 'img' || compound === 'picture') &&
        /\.image-grid(?![\w-])/.test(before)
      ) {
        const ratio = decls.get('aspect-ratio');
        if (ratio !== undefined) {
          const m = /^(\d*\.?\d+)(?:\s*\/\s*(\d*\.?\d+))?$/.exec(ratio);
          if (ratio.toLowerCase() === 'auto') aspectRatio = null;
          else if (m) aspectRatio = m[2] === undefined ? m[1] : `${m[1]} / ${m[2]}`;
        }
        const f = decls.get('object-fit')?.toLowerCase();
        if (f !== undefined && fits.includes(f)) fit = f as ImageFit;
      }
    }
  }
  return { rules, aspectRatio, fit };
}

/// Flattens nested rules and at-rules into plain entries; nested entries come before their
/// parent's. `@media` blocks with a condition we cannot read are dropped whole.
export function flattenCssRules(text: string, media = '', parents: string[] = []): CssEntry[] {
  const entries: CssEntry[] = [];
  const { declarations, blocks } = scanBlocks(text);
  // Declarations straight inside a nested at-rule (".a { @media … { color: red } }") belong to
  // the rule around it.
  if (parents.length > 0 && declarations.trim() !== '') entries.push({ selectors: parents, declarations, media });
  for (const { prelude, body } of blocks) {
    if (prelude.startsWith('@')) {
      const name = /^@([\w-]+)/.exec(prelude)?.[1]?.toLowerCase();
      if (name === 'media') {
        const condition = normaliseMedia(prelude.slice('@media'.length));
        if (condition !== null) entries.push(...flattenCssRules(body, joinMedia(media, condition), parents));
      } else if (name === 'supports' || name === 'layer' || name === 'scope') {
        entries.push(...flattenCssRules(body, media, parents));
      }
      continue;
    }
    const own = splitOutside(prelude, ',').map((s) => s.trim()).filter(Boolean);
    const selectors =
      parents.length === 0
        ? own
        : parents.flatMap((p) => own.map((s) => (s.includes('&') ? s.replaceAll('&', p) : `${p} ${s}`)));
    const inner = scanBlocks(body);
    for (const block of inner.blocks)
      entries.push(...flattenCssRules(`${block.prelude}{${block.body}}`, media, selectors));
    entries.push({ selectors, declarations: inner.declarations, media });
  }
  return entries;
}

/// A media condition in pixels ("(min-width: 768px) and (max-width: 1023px)"), "" for always,
/// or null when it cannot be read.
export function normaliseMedia(condition: string): string | null {
  const c = condition.toLowerCase().trim();
  if (c === '' || c.includes(',')) return null;
  const out: string[] = [];
  for (const raw of c.split(/\s+and\s+/)) {
    const part = raw.trim();
    if (part === 'screen' || part === 'all' || part === 'only screen') continue;
    const length = '(\\d*\\.?\\d+)(px|em|rem)';
    const named = new RegExp(`^\\(\\s*(min|max)-width\\s*:\\s*${length}\\s*\\)$`).exec(part);
    const range = new RegExp(`^\\(\\s*width\\s*(>=|<=)\\s*${length}\\s*\\)$`).exec(part);
    if (named) out.push(`(${named[1]}-width: ${pixels(named[2], named[3])}px)`);
    else if (range) out.push(`(${range[1] === '>=' ? 'min' : 'max'}-width: ${pixels(range[2], range[3])}px)`);
    else return null;
  }
  return out.join(' and ');
}

function pixels(n: string, unit: string): number {
  return unit === 'px' ? Number(n) : Number(n) * 16;
}

function joinMedia(a: string, b: string): string {
  return [a, b].filter(Boolean).join(' and ');
}

/// The columns a grid-template-columns value makes, or null (auto-fill, auto-fit, over 12 …).
function columnCount(value: string): number | null {
  const v = value.replace(/\s+/g, ' ').trim();
  if (v === '' || v.toLowerCase() === 'none' || /auto-fill|auto-fit/i.test(v)) return null;
  const whole = /^repeat\(\s*(\d+)\s*,[^()]*\)$/i.exec(v);
  let total = 0;
  if (whole) total = Number(whole[1]);
  else {
    for (const token of splitOutside(v.replace(/\[[^\]]*\]/g, ' '), ' ')) {
      if (token === '') continue;
      const rep = /^repeat\(\s*(\d+)\s*,(.*)\)$/i.exec(token);
      total += rep ? Number(rep[1]) * Math.max(1, splitOutside(rep[2].trim(), ' ').filter(Boolean).length) : 1;
    }
  }
  return total >= 1 && total <= 12 ? total : null;
}

function readDeclarations(text: string): Map<string, string> {
  const decls = new Map<string, string>();
  for (const raw of splitOutside(text, ';')) {
    const item = raw.trim();
    if (item === '') continue;
    if (/^@apply\b/i.test(item)) {
      const rest = item.slice('@apply'.length).trim();
      decls.set('@apply', [decls.get('@apply'), rest].filter(Boolean).join(' '));
      continue;
    }
    const colon = item.indexOf(':');
    if (colon < 0) continue;
    const value = item.slice(colon + 1).replace(/!important/i, '').trim();
    decls.set(item.slice(0, colon).trim().toLowerCase(), value);
  }
  return decls;
}

/// The last compound selector and the text before it.
function lastCompound(selector: string): { before: string; compound: string } {
  const s = selector.trim();
  let cut = -1;
  forEachOutside(s, (ch, i) => {
    if (ch === '>' || ch === '+' || ch === '~' || /\s/.test(ch)) cut = i;
  });
  return { before: s.slice(0, cut + 1), compound: s.slice(cut + 1).trim() };
}

/// Calls `visit` for every character outside quotes, parentheses and brackets.
function forEachOutside(text: string, visit: (ch: string, i: number) => void) {
  let depth = 0;
  let quote = '';
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === '\\') i++;
      else if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(' || ch === '[') depth++;
    else if ((ch === ')' || ch === ']') && depth > 0) depth--;
    else if (depth === 0) visit(ch, i);
  }
}

function splitOutside(text: string, sep: string): string[] {
  const parts: string[] = [];
  let start = 0;
  forEachOutside(text, (ch, i) => {
    if (ch === sep) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  });
  parts.push(text.slice(start));
  return parts;
}

/// Splits a rule body into its own declarations and its nested blocks. A nested block's prelude
/// starts after the last ";" before its "{"; an unmatched brace ends the scan.
function scanBlocks(text: string): { declarations: string; blocks: { prelude: string; body: string }[] } {
  let declarations = '';
  const blocks: { prelude: string; body: string }[] = [];
  let pos = 0;
  while (pos < text.length) {
    const open = text.indexOf('{', pos);
    if (open < 0) {
      declarations += text.slice(pos);
      break;
    }
    const semi = text.lastIndexOf(';', open);
    if (semi >= pos) {
      declarations += text.slice(pos, semi + 1);
      pos = semi + 1;
    }
    const close = matchingBrace(text, open);
    if (close < 0) break;
    blocks.push({ prelude: text.slice(pos, open).trim(), body: text.slice(open + 1, close) });
    pos = close + 1;
  }
  return { declarations, blocks };
}

function matchingBrace(text: string, open: number): number {
  let depth = 0;
  let quote = '';
  for (let i = open; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === '\\') i++;
      else if (ch === quote) quote = '';
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '{') depth++;
    else if (ch === '}' && --depth === 0) return i;
  }
  return -1;
}
