// The documentation theme's sidebar, read from the site configuration's text, and each docs
// page's place in it (group, position, folder path), so the dashboard lists pages in site order.

import { bracketBody, objectEntry, propertyOf, topLevelItems } from '../core/text/config-scan';
import { segmentSlug } from '../core/project/entries';

export type SidebarItem =
  | { kind: 'slug'; slug: string }
  | { kind: 'link'; link: string }
  | { kind: 'autogenerate'; directory: string }
  | { kind: 'group'; label: string; translations: Record<string, string>; items: SidebarItem[] };

export type SidebarConfig = { groups: SidebarItem[]; locales: string[]; lang: string };
export type SidebarPlace = { groupLabel: string; groupIndex: number; position: number; path: string[] };
export type SidebarEntry = { key: string; path: string; frontmatter: Record<string, unknown> | null };

/// A quoted string of the configuration (single, double or back quotes, escapes resolved), or null.
function stringValue(text: string | null): string | null {
  if (text === null) return null;
  const t = text.trim();
  const m = /^(["'`])((?:\\.|(?!\1)[^\\])*)\1$/s.exec(t);
  if (!m) return null;
  if (m[1] === '`' && m[2].includes('${')) return null;
  return m[2].replace(/\\(u\{[0-9a-fA-F]+\}|u[0-9a-fA-F]{4}|x[0-9a-fA-F]{2}|.)/gs, (_all, e: string) => {
    if (e.startsWith('u{')) return String.fromCodePoint(parseInt(e.slice(2, -1), 16));
    if (e.startsWith('u') && e.length === 5) return String.fromCharCode(parseInt(e.slice(1), 16));
    if (e.startsWith('x') && e.length === 3) return String.fromCharCode(parseInt(e.slice(1), 16));
    return ({ n: '\n', t: '\t', r: '\r' } as Record<string, string>)[e] ?? e;
  });
}

const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');

function readItem(text: string): SidebarItem | null {
  const s = stringValue(text);
  if (s !== null) return { kind: 'slug', slug: trimSlashes(s) };
  if (!text.trim().startsWith('{')) return null;
  const body = bracketBody(text.trim(), 0);
  const link = stringValue(propertyOf(body, 'link'));
  if (link !== null) return { kind: 'link', link };
  const label = stringValue(propertyOf(body, 'label'));
  const translations: Record<string, string> = {};
  const tr = propertyOf(body, 'translations');
  if (tr?.startsWith('{'))
    for (const piece of topLevelItems(bracketBody(tr, 0))) {
      const e = objectEntry(piece);
      const v = e ? stringValue(e.value) : null;
      if (e && v !== null) translations[e.key] = v;
    }
  const auto = propertyOf(body, 'autogenerate');
  if (auto?.startsWith('{')) {
    const dir = stringValue(propertyOf(bracketBody(auto, 0), 'directory'));
    if (dir !== null) {
      const item: SidebarItem = { kind: 'autogenerate', directory: trimSlashes(dir) };
      return label !== null ? { kind: 'group', label, translations, items: [item] } : item;
    }
  }
  const slug = stringValue(propertyOf(body, 'slug'));
  if (slug !== null) return { kind: 'slug', slug: trimSlashes(slug) };
  const items = propertyOf(body, 'items');
  if (items?.startsWith('[')) {
    const read = topLevelItems(bracketBody(items, 0)).flatMap((i) => readItem(i) ?? []);
    return { kind: 'group', label: label ?? '', translations, items: read };
  }
  return null;
}

/// Whether a configuration uses the documentation theme.
export const usesDocsTheme = (source: string): boolean => source.includes('starlight(') || source.includes('@astrojs/starlight');

/// The sidebar of the documentation theme's options, or null.
export function readSidebarConfig(source: string): SidebarConfig | null {
  const at = source.indexOf('starlight(');
  if (at < 0) return null;
  const open = source.indexOf('{', at);
  if (open < 0) return null;
  const options = bracketBody(source, open);
  const sidebar = propertyOf(options, 'sidebar');
  if (!sidebar?.startsWith('[')) return null;
  const groups = topLevelItems(bracketBody(sidebar, 0)).flatMap((i) => readItem(i) ?? []);
  if (groups.length === 0) return null;
  const localesText = propertyOf(options, 'locales');
  const localeEntries = localesText?.startsWith('{') ? topLevelItems(bracketBody(localesText, 0)).flatMap((p) => objectEntry(p) ?? []) : [];
  const locales = localeEntries.filter((e) => e.key !== 'root').map((e) => e.key.toLowerCase());
  const langOf = (key: string) => {
    const e = localeEntries.find((x) => x.key === key);
    return e?.value.startsWith('{') ? stringValue(propertyOf(bracketBody(e.value, 0), 'lang')) : null;
  };
  const defaultLocale = stringValue(propertyOf(options, 'defaultLocale'));
  const lang = langOf('root') ?? (defaultLocale !== null ? (langOf(defaultLocale) ?? defaultLocale) : null) ?? 'en';
  return { groups, locales, lang };
}

const MD_EXT = /\.(md|mdx|markdown)$/i;

/// The documentation slug of a page path: segments slugged, a final "index" dropped.
export const docsSlug = (path: string) =>
  path
    .replace(MD_EXT, '')
    .split('/')
    .map(segmentSlug)
    .join('/')
    .replace(/(^|\/)index$/, '');

type Placed = { key: string; id: string; path: string; order: number; hidden: boolean };
type TreeNode = { name: string; slug: string; order: number; folders: Map<string, TreeNode>; leaves: { entry: Placed; name: string }[] };

/// Each docs page's place in the sidebar, by entry key.
export function sidebarPlaces(config: SidebarConfig, entries: readonly SidebarEntry[]): Map<string, SidebarPlace> {
  const byLocale = new Map<string, Placed[]>();
  for (const e of entries) {
    let path = e.path;
    let locale = '';
    const parts = path.split('/');
    if (parts.length > 1 && config.locales.includes(parts[0].toLowerCase())) {
      locale = parts[0].toLowerCase();
      path = parts.slice(1).join('/');
    }
    let id = docsSlug(path);
    if (locale !== '' && (id === locale || id.startsWith(locale + '/'))) id = id.slice(locale.length).replace(/^\//, '');
    const sb = e.frontmatter?.sidebar as Record<string, unknown> | undefined;
    const order = typeof sb?.order === 'number' && Number.isFinite(sb.order) ? sb.order : Number.MAX_VALUE;
    byLocale.set(locale, [...(byLocale.get(locale) ?? []), { key: e.key, id, path: path.replace(MD_EXT, ''), order, hidden: sb?.hidden === true }]);
  }
  const places = new Map<string, SidebarPlace>();
  const collator = new Intl.Collator(config.lang, { numeric: true });
  let position = 0;
  for (const locale of ['', ...config.locales]) {
    const list = byLocale.get(locale);
    if (!list) continue;
    const byId = new Map<string, Placed>();
    for (const p of list) if (!byId.has(p.id)) byId.set(p.id, p);
    let groupIndex = 0;
    const place = (entry: Placed | undefined, label: string | null, path: string[]) => {
      position++;
      if (entry && !places.has(entry.key)) places.set(entry.key, { groupLabel: label ?? 'Docs', groupIndex, position, path });
    };
    const walkTree = (node: TreeNode, label: string | null, path: string[]) => {
      const kids: { order: number; key: string; run: () => void }[] = [];
      for (const f of node.folders.values())
        kids.push({ order: f.order, key: f.slug, run: () => (label === null ? walkTree(f, f.name, path) : walkTree(f, label, [...path, f.name])) });
      for (const l of node.leaves) kids.push({ order: l.entry.order, key: l.entry.id, run: () => place(l.entry, label, path) });
      kids.sort((a, b) => a.order - b.order || collator.compare(a.key, b.key));
      for (const k of kids) k.run();
    };
    const walk = (item: SidebarItem, label: string | null, path: string[]) => {
      if (item.kind === 'slug') place(byId.get(item.slug === 'index' ? '' : item.slug), label, path);
      else if (item.kind === 'link') {
        if (!/^[A-Za-z][A-Za-z0-9+.-]*:/.test(item.link) && !item.link.startsWith('//')) {
          let l = trimSlashes(item.link.split(/[?#]/)[0]);
          try {
            l = decodeURIComponent(l);
          } catch {
            // kept as written
          }
          place(byId.get(l), label, path);
        } else position++;
      } else if (item.kind === 'autogenerate') {
        const root: TreeNode = { name: '', slug: '', order: Number.MAX_VALUE, folders: new Map(), leaves: [] };
        const dir = item.directory;
        const inside = list
          .filter((p) => !p.hidden && (p.path === dir || dir === '' || p.path.startsWith(dir + '/')))
          .map((p) => ({ p, segs: (dir === '' ? p.path : p.path.slice(dir.length)).split('/').filter((s) => s !== '') }))
          .filter((x) => x.segs.length > 0)
          .sort((a, b) => b.segs.length - a.segs.length);
        for (const { p, segs } of inside) {
          let node = root;
          for (const s of segs.slice(0, -1)) {
            let next = node.folders.get(s);
            if (!next) {
              next = { name: s, slug: trimSlashes(`${node.slug}/${s}`), order: Number.MAX_VALUE, folders: new Map(), leaves: [] };
              node.folders.set(s, next);
            }
            next.order = Math.min(next.order, p.order);
            node = next;
          }
          const leaf = segs[segs.length - 1];
          const same = node.folders.get(leaf);
          if (same) {
            same.leaves.push({ entry: p, name: 'index' });
            same.order = Math.min(same.order, p.order);
          } else node.leaves.push({ entry: p, name: leaf });
        }
        walkTree(root, label, path);
      } else {
        const own = item.translations[config.lang] ?? item.label;
        for (const child of item.items) walk(child, label === null ? own : label, label === null ? path : [...path, own]);
      }
    };
    for (const g of config.groups) {
      walk(g, null, []);
      groupIndex++;
    }
  }
  return places;
}
