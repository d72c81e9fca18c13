// How a collection writes image paths in front matter (from the public folder, through an alias
// prefix, or relative to the page; plain or as Markdown image syntax), learned from its notes so
// that new image paths are written the same way.

export type ImagePathStyle =
  | { kind: 'public'; dir: string; markdown: boolean; fromRoot: boolean }
  | { kind: 'alias'; prefix: string; markdown: boolean }
  | { kind: 'relative'; dotSlash: boolean; markdown: boolean };

export type ImageFolder = { kind: 'beside'; sub: string } | { kind: 'folder'; dir: string };

const IMAGE_EXT = /\.(png|jpe?g|gif|webp|avif|svg|bmp|tiff?)$/i;
const MD_IMAGE = /^!?\[[^\]]*\]\(\s*(?:<([^>]*)>|([^\s)]+))(?:\s+"[^"]*")?\s*\)$/;

/// The image path of a front-matter value and whether it was written as Markdown, or null.
export function readImagePath(value: string): { path: string; markdown: boolean } | null {
  const text = value.trim();
  const m = MD_IMAGE.exec(text);
  const path = m ? (m[1] ?? m[2] ?? '').trim() : text;
  if (path === '' || /^(?:https?:|data:|\/\/)/i.test(path) || path.startsWith('[[')) return null;
  if (!IMAGE_EXT.test(path.split(/[?#]/)[0])) return null;
  return { path, markdown: m !== null };
}

function styleOf(value: string): ImagePathStyle | null {
  const read = readImagePath(value);
  if (!read) return null;
  const { path, markdown } = read;
  if (path.startsWith('/')) {
    const dir = path.slice(1, path.lastIndexOf('/'));
    if (dir === 'public' || dir.startsWith('public/')) return { kind: 'public', dir: dir.slice('public'.length).replace(/^\//, ''), markdown, fromRoot: true };
    return { kind: 'public', dir, markdown, fromRoot: false };
  }
  if (path.startsWith('~') || path.startsWith('@')) {
    const slash = path.indexOf('/');
    if (slash < 0) return null;
    return { kind: 'alias', prefix: path.slice(0, path.lastIndexOf('/') + 1), markdown };
  }
  return { kind: 'relative', dotSlash: path.startsWith('./') || path.startsWith('../'), markdown };
}

const flatten = (values: readonly unknown[]): string[] =>
  values.flatMap((v) => (Array.isArray(v) ? flatten(v) : typeof v === 'string' ? [v] : []));

function mostFrequent<T>(items: readonly T[]): T | null {
  const counts = new Map<string, { item: T; n: number }>();
  let best: { item: T; n: number } | null = null;
  for (const item of items) {
    const key = JSON.stringify(item);
    const c = counts.get(key) ?? { item, n: 0 };
    c.n++;
    counts.set(key, c);
    if (!best || c.n > best.n) best = c;
  }
  return best?.item ?? null;
}

/// The style most of a collection's image values use, or null without image paths.
export function detectImagePathStyle(values: readonly unknown[]): ImagePathStyle | null {
  return mostFrequent(flatten(values).flatMap((v) => styleOf(v) ?? []));
}

/// A path with "." dropped and ".." taking away a segment; null when it leaves the root.
function lexical(path: string): string | null {
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (out.length === 0) return null;
      out.pop();
    } else out.push(part);
  }
  return out.join('/');
}

/// Where a collection keeps images written relative to their pages, or null.
export function detectImageFolder(values: readonly { value: string; pageFolder: string }[]): ImageFolder | null {
  const answers: ImageFolder[] = [];
  for (const { value, pageFolder } of values) {
    const read = readImagePath(value);
    if (!read || read.path.startsWith('/') || read.path.startsWith('~') || read.path.startsWith('@')) continue;
    const resolved = lexical(`${pageFolder}/${read.path.split(/[?#]/)[0]}`);
    if (resolved === null) continue;
    const dir = resolved.includes('/') ? resolved.slice(0, resolved.lastIndexOf('/')) : '';
    const page = lexical(pageFolder) ?? '';
    if (dir === page || page === '' || dir.startsWith(page + '/')) answers.push({ kind: 'beside', sub: dir === page ? '' : page === '' ? dir : dir.slice(page.length + 1) });
    else answers.push({ kind: 'folder', dir });
  }
  return mostFrequent(answers);
}

/// The text to store for an image at `path` (from the project or vault root) on a page in `pageFolder`.
export function writeImagePath(style: ImagePathStyle, path: string, pageFolder: string): string {
  let out: string;
  const bare = path.replace(/^\/+/, '');
  if (style.kind === 'public') out = (style.fromRoot ? '/public/' : '/') + bare;
  else if (style.kind === 'alias') out = style.prefix + bare.slice(bare.lastIndexOf('/') + 1);
  else {
    const from = pageFolder.split('/').filter((s) => s !== '');
    const to = bare.split('/').filter((s) => s !== '');
    let shared = 0;
    while (shared < from.length && shared < to.length - 1 && from[shared] === to[shared]) shared++;
    out = '../'.repeat(from.length - shared) + to.slice(shared).join('/');
    if (style.dotSlash && !out.startsWith('../')) out = './' + out;
  }
  if (style.markdown) return `![](${/\s/.test(out) ? `<${out}>` : out})`;
  return out;
}

/// The style to write with under the collection's `imagePathStyle` setting.
export function applyImagePathSetting(detected: ImagePathStyle | null, setting: string): ImagePathStyle | null {
  if (setting === 'auto' || setting === 'alias' || setting === '') return detected;
  const markdown = setting === 'markdown';
  if (detected?.kind === 'public') return { ...detected, markdown };
  return { kind: 'relative', dotSlash: setting !== 'plain', markdown };
}
