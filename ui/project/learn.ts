// Collection definitions learned from the site: the project model the core reads from the source
// (collections, routes, i18n), the content configuration's loader facts, and the notes' own
// front matter. A plain folder of notes gets definitions from its folder names instead.

import { bracketBody, collectionConfigInfo, objectEntry, topLevelItems, type CollectionConfigInfo } from '../core/text/config-scan';
import { collectionFolderOf, entriesOfType, noteSlug, pathBelow, patternAccepts, type CollectionDefinition, type EntryNote } from '../core/project/entries';
import { globMatch } from '../core/project/glob';
import { DOCS_BUILTIN_NAMES } from './schema-merge';

export type RouteRule = {
  collection: string;
  urlPrefix: string;
  keepsFolders: boolean;
  slugField: string | null;
  localeField: string | null;
  localePrefixed: boolean;
  droppedPrefix: string | null;
  notPagePrefixes: string[];
  indexName: string | null;
};

export type CollectionStats = { name: string; folder?: string; folderNotes: number; fileNotes: number; mdxCount: number; mdCount: number };

export type ProjectModel = {
  collections: CollectionStats[];
  routes: RouteRule[];
  contentConfigSource: string | null;
  hasMdx: boolean;
  themeFamily: string;
  defaultLocale: string | null;
  entryRoutePrefixes: string[];
  astroPageCount: number;
  prefixDefaultLocale: boolean | null;
};

export type LearnedModel = {
  types: CollectionDefinition[];
  defaultTypeId: string | null;
  hasMdx: boolean;
  themeFamily: string;
  learned: true;
};

type Json = Record<string, unknown>;
const isObj = (v: unknown): v is Json => v !== null && typeof v === 'object' && !Array.isArray(v);
const str = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

/// The project model of a `learn_project` answer, every member checked.
export function readProjectModel(json: unknown): ProjectModel | null {
  if (!isObj(json)) return null;
  const collections = (Array.isArray(json.collections) ? json.collections : []).flatMap((c): CollectionStats[] => {
    if (!isObj(c) || typeof c.name !== 'string') return [];
    return [
      {
        name: c.name,
        ...(typeof c.folder === 'string' ? { folder: c.folder } : {}),
        folderNotes: num(c.folderNotes),
        fileNotes: num(c.fileNotes),
        mdxCount: num(c.mdxCount),
        mdCount: num(c.mdCount),
      },
    ];
  });
  const routes = (Array.isArray(json.routes) ? json.routes : []).flatMap((r): RouteRule[] => {
    if (!isObj(r) || typeof r.collection !== 'string' || typeof r.urlPrefix !== 'string') return [];
    return [
      {
        collection: r.collection,
        urlPrefix: r.urlPrefix,
        keepsFolders: r.keepsFolders === true,
        slugField: str(r.slugField),
        localeField: str(r.localeField),
        localePrefixed: r.localePrefixed === true,
        droppedPrefix: str(r.droppedPrefix),
        notPagePrefixes: strings(r.notPagePrefixes),
        indexName: str(r.indexName),
      },
    ];
  });
  return {
    collections,
    routes,
    contentConfigSource: str(json.contentConfigSource),
    hasMdx: json.hasMdx === true,
    themeFamily: str(json.themeFamily) ?? 'unknown',
    defaultLocale: str(json.defaultLocale),
    entryRoutePrefixes: strings(json.entryRoutePrefixes),
    astroPageCount: num(json.astroPageCount),
    prefixDefaultLocale: typeof json.prefixDefaultLocale === 'boolean' ? json.prefixDefaultLocale : null,
  };
}

const TITLE = ['title', 'name', 'headline', 'heading', 'subject', 'pageTitle', 'pagename'];
const DATE = ['pubDatetime', 'publishDate', 'published', 'pubDate', 'date', 'publishedAt', 'datePublished', 'postDate', 'created', 'createdAt', 'startDate', 'dateStart'];
const MODIFIED = ['lastModified', 'modDatetime', 'updatedDate', 'updated', 'lastUpdated', 'modified'];
const ORDER = ['order', 'sidebarOrder', 'sortOrder', 'weight'];
const CATEGORY = ['category', 'group', 'section'];
const DESCRIPTION = ['description', 'summary', 'excerpt', 'subtitle', 'abstract', 'desc', 'metaDescription'];
const TAGS = ['tags', 'tag', 'keywords', 'categories', 'category'];
const DRAFT = ['draft', 'isDraft', 'is_draft', 'published'];
const IMAGE = ['image', 'imageSrc', 'coverImage', 'heroImage', 'cardImage', 'featuredImage', 'featured_image', 'feature_image', 'cover_image', 'ogImage', 'cover', 'banner', 'thumbnail', 'hero', 'socialImage', 'poster', 'img'];
const DEFAULT_COLLECTION = ['posts', 'post', 'blog', 'articles', 'article', 'news', 'notes', 'note', 'writing'];
const STATUS_NAMES = ['status', 'state', 'publish_status', 'publishstatus', 'publication_status', 'publicationstatus'];
const DRAFT_WORDS = ['draft', 'drafts', 'unpublished', 'wip'];
const PUBLISHED_WORDS = ['published', 'publish', 'public', 'live'];
const INFER_DESCRIPTION = ['description', 'summary', 'excerpt', 'desc', 'metaDescription', 'meta_description'];
const INFER_KEYWORD = ['targetKeyword', 'target_keyword', 'keyword', 'keywords', 'focusKeyword', 'focus_keyword', 'seoKeyword'];
const INFER_DATE = ['pubDatetime', 'publishDate', 'published', 'pubDate', 'date'];
const NOT_NEW_FIELDS = ['slug', 'id', 'uid', 'uuid', 'abbrlink', 'permalink'];

const lower = (s: string) => s.toLowerCase();
const eq = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/// The first candidate of a list that one of the names equals (case ignored), as the names write it.
export function firstOf(list: readonly string[], names: readonly string[]): string {
  for (const candidate of list) {
    const hit = names.find((n) => eq(n, candidate));
    if (hit !== undefined) return hit;
  }
  return '';
}

const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');
const lastSegment = (s: string) => trimSlashes(s).split('/').pop() ?? '';
const configPath = (s: string) => trimSlashes(s.replace(/\\/g, '/').replace(/^\.\//, ''));

const isNamed = (r: RouteRule) => !eq(r.collection, 'pages') && eq(lastSegment(r.urlPrefix.replace(/\/+$/, '')), r.collection);

/// One route per collection (by lower-cased name): named routes first, then the shorter prefix.
export function keptRoutes(routes: readonly RouteRule[]): Map<string, RouteRule> {
  const kept = new Map<string, RouteRule>();
  for (const r of routes) {
    const key = lower(r.collection);
    const k = kept.get(key);
    const replace =
      !k ||
      (k.urlPrefix === r.urlPrefix && k.localePrefixed && !r.localePrefixed) ||
      (isNamed(r) && !isNamed(k)) ||
      (isNamed(r) === isNamed(k) && (r.urlPrefix.length < k.urlPrefix.length || r.urlPrefix === '/'));
    if (replace) kept.set(key, r);
  }
  return kept;
}

const looksLocale = (s: string) => /^[a-z]{2}(-[a-zA-Z]{2})?$/.test(s);

export type LocaleRouting = { base: string; locales: string[]; defaultLocale: string; prefixDefaultLocale: boolean };

/// The locale folders of a collection's routes, with the base path they share.
export function localeRouting(
  routes: readonly RouteRule[],
  folders: readonly string[],
  defaultLocale: string | null,
  keptPrefix: string | null,
): LocaleRouting | null {
  type Base = { unprefixed: boolean; prefixed: boolean; locales: string[] };
  const bases = new Map<string, Base>();
  const localeFolders = folders.filter(looksLocale);
  for (const r of routes) {
    const segments = r.urlPrefix.split('/').filter((s) => s !== '');
    let locale: string | null = null;
    let rest = segments;
    if (!r.localePrefixed && segments.length > 0 && folders.includes(segments[0]) && looksLocale(segments[0])) {
      locale = segments[0];
      rest = segments.slice(1);
    }
    const base = '/' + rest.map((s) => s + '/').join('');
    const b = bases.get(base) ?? { unprefixed: false, prefixed: false, locales: [] };
    bases.set(base, b);
    const add = (l: string) => {
      if (!b.locales.includes(l)) b.locales.push(l);
    };
    if (r.localePrefixed) {
      b.prefixed = true;
      localeFolders.forEach(add);
    } else if (locale) add(locale);
    else b.unprefixed = true;
  }
  const order = [...bases.keys()].sort((a, b) => Number(b === keptPrefix) - Number(a === keptPrefix));
  const firstWith = (list: string[], first: string) => (list.includes(first) ? [first, ...list.filter((l) => l !== first)] : list);
  for (const base of order) {
    const b = bases.get(base)!;
    if (b.locales.length === 0) continue;
    if (b.prefixed) {
      const def = defaultLocale ?? (b.locales.length === 1 ? b.locales[0] : null);
      if (b.unprefixed) {
        if (!def) continue;
        return { base, locales: folders.includes(def) ? firstWith(b.locales, def) : b.locales, defaultLocale: def, prefixDefaultLocale: false };
      }
      return { base, locales: b.locales, defaultLocale: def ?? '', prefixDefaultLocale: def != null };
    }
    if (b.unprefixed) {
      const others = folders.filter((f) => !b.locales.includes(f));
      let def: string | null = null;
      if (defaultLocale && folders.includes(defaultLocale) && !b.locales.includes(defaultLocale)) def = defaultLocale;
      else if (others.length === 1) def = others[0];
      else if (others.filter(looksLocale).length === 1) def = others.filter(looksLocale)[0];
      if (!def) continue;
      return { base, locales: [def, ...b.locales.filter((l) => l !== def)], defaultLocale: def, prefixDefaultLocale: false };
    }
    return { base, locales: b.locales, defaultLocale: '', prefixDefaultLocale: false };
  }
  return null;
}

const wordsOf = (name: string) =>
  name
    .replace(/(\p{Ll}|\p{Nd})(\p{Lu})/gu, '$1 $2')
    .toLowerCase()
    .split(/[^\p{L}\p{Nd}]+/u)
    .filter((w) => w !== '');
const GENERIC_IMAGE_WORDS = new Set(['image', 'images', 'img', 'src', 'url', 'file', 'path', 'photo', 'picture', 'pic']);

/// The alternative-text field that goes with an image field among the candidate keys, or ''.
export function matchAltField(image: string, candidates: readonly string[], allowUnqualified: boolean): string {
  if (!image) return '';
  const imageWords = wordsOf(image).filter((w) => !GENERIC_IMAGE_WORDS.has(w));
  let best = '';
  let bestScore = -Infinity;
  for (const key of candidates) {
    if (key === image || key.includes('.')) continue;
    const words = wordsOf(key);
    if (!words.includes('alt')) continue;
    const own = words.filter((w) => w !== 'alt' && w !== 'text' && !GENERIC_IMAGE_WORDS.has(w));
    if (!own.every((w) => imageWords.includes(w))) continue;
    if (own.length === 0 && !(imageWords.length === 0 || allowUnqualified)) continue;
    const score = own.length * 100 + (lower(key).startsWith(lower(image)) ? 10 : 0) - key.length / 100;
    if (score > bestScore) {
      best = key;
      bestScore = score;
    }
  }
  return best;
}

const DATE_EXPR = /z\.date\(|z\.coerce\.date\(|\.datetime\(|\.date\(\)/;
const looksModified = (name: string) => MODIFIED.some((m) => eq(m, name)) || /updat|modif|end/i.test(name);

function isDateValue(v: unknown): boolean {
  if (v instanceof Date) return !Number.isNaN(v.getTime());
  return typeof v === 'string' && /\d{4}/.test(v) && !Number.isNaN(Date.parse(v));
}

const blank = (v: unknown) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

// Whether a value is an object that names no image path.
const imagelessObject = (v: unknown) =>
  isObj(v) && !['src', 'url', 'image', 'file', 'path'].some((k) => typeof v[k] === 'string');

function imageValuesUnusable(field: string, notes: readonly EntryNote[]): boolean {
  const values = notes.map((n) => n.frontmatter?.[field]).filter((v) => !blank(v));
  return values.length > 0 && values.every(imagelessObject);
}

function objectMembers(expr: string | undefined): { key: string; value: string }[] | null {
  const m = /^z\s*\.\s*object\s*\(\s*\{/.exec(expr?.trim() ?? '');
  if (!m) return null;
  const text = expr!.trim();
  return topLevelItems(bracketBody(text, m[0].length - 1)).flatMap((piece) => objectEntry(piece) ?? []);
}

function imageFieldOf(names: string[], info: CollectionConfigInfo | undefined, docs: boolean, notes: readonly EntryNote[]): string {
  const values = info?.fieldValues ?? {};
  if (docs) return firstOf(IMAGE, info?.keys ?? []);
  let field = firstOf(IMAGE, names);
  if (field) {
    const members = objectMembers(values[field]);
    if (members && !members.some((m) => ['src', 'url', 'file', 'path', 'alt'].includes(m.key) || /(_alt|-alt|Alt)$/.test(m.key))) {
      const pick = members.find((m) => /^image\s*\(/.test(m.value) || (IMAGE.some((c) => eq(c, m.key)) && m.value.includes('z.string(')));
      if (pick) field = `${field}.${pick.key}`;
    }
  } else {
    const withImage = Object.keys(values).filter((k) => values[k].includes('image()') && !/author|avatar|logo|icon|profile/i.test(k));
    const chosen = withImage.find((k) => /cover|hero|card|feature|thumb|banner|poster|image|img|photo/i.test(k)) ?? withImage[0];
    if (chosen) {
      field = chosen;
      const members = objectMembers(values[chosen])?.filter((m) => m.value.includes('image()'));
      if (members && members.length > 0) {
        const pick = members.find((m) => /card|cover|thumb|hero|feature/i.test(m.key)) ?? members[0];
        field = `${chosen}.${pick.key}`;
      }
    }
  }
  if (field && !field.includes('.') && imageValuesUnusable(field, notes)) return '';
  return field;
}

const keysByUse = (notes: readonly EntryNote[]) => {
  const counts = new Map<string, number>();
  for (const n of notes) for (const k of Object.keys(n.frontmatter ?? {})) counts.set(k, (counts.get(k) ?? 0) + 1);
  return [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([k, c]) => ({ key: k, count: c }));
};

function valueKind(v: unknown): string {
  if (typeof v === 'boolean') return 'boolean';
  if (Array.isArray(v)) return 'list';
  if (v instanceof Date || (typeof v === 'string' && /^\d{4}-\d{2}-\d{2}(?:[T ][\d:.]+(?:Z|[+-]\d{2}:?\d{2})?)?$/.test(v))) return 'date';
  if (typeof v === 'string') return 'text';
  return 'other';
}
const STARTING: Record<string, string> = { boolean: 'false', list: '[]', date: '{{date}}', text: '""' };

/// The front matter that new entries of a definition start with.
export function defaultTemplate(d: Pick<CollectionDefinition, 'titleField' | 'dateField' | 'descriptionField' | 'orderField' | 'tagsField' | 'draftField' | 'hasDraftStatus'>): string {
  const lines = ['---', `${d.titleField || 'title'}: "{{title}}"`];
  if (d.dateField) lines.push(`${d.dateField}: {{date}}`);
  if (d.descriptionField) lines.push(`${d.descriptionField}: ""`);
  if (d.orderField) lines.push(`${d.orderField}: 0`);
  if (d.tagsField) lines.push(`${d.tagsField}: []`);
  if (d.hasDraftStatus && d.draftField) lines.push(`${d.draftField}: true`);
  lines.push('---', '');
  return lines.join('\n');
}

type Entry = { name: string; folder: string; patterns: string[] | null; entriesFrom?: { folder: string } };

function collectionEntries(m: ProjectModel, facts: Map<string, CollectionConfigInfo>, root: string, notes: readonly EntryNote[]): Entry[] {
  const t = configPath(root);
  const entries: Entry[] = [];
  if (facts.size > 0) {
    for (const [name, info] of facts) {
      const base = configPath(info.base);
      let rel: string | null = null;
      if (base === '') rel = null;
      else if (t === '') rel = base;
      else if (base === t) rel = '';
      else if (base.startsWith(t + '/')) rel = base.slice(t.length + 1);
      const entry: Entry = { name, folder: rel ?? name, patterns: rel != null ? info.patterns : null };
      if (base !== '' && rel == null) entry.entriesFrom = { folder: base };
      entries.push(entry);
    }
    if ([...facts.values()].every((f) => f.loader === '')) {
      for (const c of m.collections) {
        const matched = entries.some((e) => eq(e.name, c.name) || eq(e.folder, c.name));
        if (!matched && c.folderNotes + c.fileNotes > 0) entries.push({ name: c.name, folder: c.name, patterns: null });
      }
    }
  } else {
    for (const c of m.collections) {
      const folder = c.folder ?? (eq(c.name, lastSegment(t)) ? '' : c.name);
      entries.push({ name: c.name, folder, patterns: null });
    }
  }
  void notes;
  return entries;
}

/// The collection definitions of a learned project.
export function learnCollections(m: ProjectModel, notes: readonly EntryNote[], contentRoot = 'src/content'): LearnedModel {
  const source = m.contentConfigSource ?? '';
  const facts = source ? collectionConfigInfo(source) : new Map<string, CollectionConfigInfo>();
  const kept = keptRoutes(m.routes);
  const entries = collectionEntries(m, facts, contentRoot, notes);
  const folders = entries.map((e) => e.folder);
  const considered = notes.filter((n) => {
    const f = collectionFolderOf(n.relPath, folders);
    if (f == null) return true;
    return entries.some((e) => e.folder === f && patternAccepts(n.relPath, f, e.patterns ?? undefined));
  });
  const t = configPath(contentRoot);
  const types: CollectionDefinition[] = [];
  for (const entry of entries) {
    const k = entry.name;
    const s = entry.folder;
    const info = facts.get(k);
    const shared = entries.filter((e) => e.folder === s).length > 1;
    const mine = considered.filter(
      (n) => collectionFolderOf(n.relPath, folders) === s && (!shared || patternAccepts(n.relPath, s, entry.patterns ?? undefined)),
    );
    types.push(learnOne(m, entry, info, mine, kept.get(lower(k)) ?? null, t, notes.length > 0));
  }
  let defaultTypeId: string | null = null;
  for (const name of DEFAULT_COLLECTION) {
    const hit = types.find((d) => eq(d.collection || d.folder, name));
    if (hit) {
      defaultTypeId = hit.id;
      break;
    }
  }
  if (defaultTypeId == null) {
    let most = 0;
    for (const d of types) {
      if (!d.routed || !d.dateField) continue;
      const count = entriesOfType(notes, d, types).length;
      if (count > most) {
        most = count;
        defaultTypeId = d.id;
      }
    }
  }
  defaultTypeId ??= types.find((d) => d.folder === 'pages')?.id ?? types[0]?.id ?? null;
  return {
    types,
    defaultTypeId,
    hasMdx: m.hasMdx || types.some((d) => d.extension === 'mdx'),
    themeFamily: m.themeFamily || 'unknown',
    learned: true,
  };
}

function learnOne(
  m: ProjectModel,
  entry: Entry,
  info: CollectionConfigInfo | undefined,
  notes: EntryNote[],
  route: RouteRule | null,
  t: string,
  haveNotes: boolean,
): CollectionDefinition {
  const k = entry.name;
  const s = entry.folder;
  const values = info?.fieldValues ?? {};
  const docs = m.themeFamily === 'starlight' && k === 'docs';

  // Note counts
  let folderNotes = 0;
  let fileNotes = 0;
  let mdx = 0;
  let md = 0;
  if (haveNotes) {
    for (const n of notes) {
      const below = pathBelow(n.relPath, s) ?? n.relPath;
      if (/(^|\/)index\.(md|mdx|markdown)$/i.test(below) && below.includes('/')) folderNotes++;
      else fileNotes++;
      if (/\.mdx$/i.test(n.relPath)) mdx++;
      else md++;
    }
  } else {
    const stats = m.collections.find((c) => eq(c.name, k));
    if (stats) ({ folderNotes, fileNotes, mdxCount: mdx, mdCount: md } = stats);
  }

  const used = keysByUse(notes.slice(0, 40)).map((u) => u.key);
  let names: string[];
  if (info && (info.starlightDocs || !info.complete)) names = [...new Set([...info.keys, ...(docs || info.starlightDocs ? DOCS_BUILTIN_NAMES : []), ...used])];
  else if (info && info.keys.length > 0) names = [...info.keys];
  else names = used;

  const titleField = firstOf(TITLE, names) || 'title';
  const holdsBoolean = (field: string) => notes.some((n) => typeof n.frontmatter?.[field] === 'boolean');
  const published = names.find((n) => n === 'published');
  const publishedIsDate =
    published !== undefined && (values[published] !== undefined ? DATE_EXPR.test(values[published]) : !holdsBoolean(published));
  let dateField = '';
  if (published && publishedIsDate) dateField = published;
  else {
    const pool = names.filter((n) => n !== published || publishedIsDate);
    dateField =
      firstOf(DATE, pool) ||
      pool.find((n) => values[n] !== undefined && DATE_EXPR.test(values[n]) && !looksModified(n)) ||
      pool.find((n) => {
        if (!/date/i.test(n) || looksModified(n)) return false;
        const vs = notes.map((x) => x.frontmatter?.[n]).filter((v) => !blank(v));
        return vs.length > 0 && vs.every(isDateValue);
      }) ||
      '';
  }
  const descriptionField = firstOf(DESCRIPTION, names);
  let tagsField = firstOf(TAGS, names);
  let draft = firstOf(DRAFT, names);
  if (eq(draft, 'published') && eq(dateField, 'published')) draft = names.find((n) => n === 'draft') ?? '';
  const publish = [...names, ...used].find(
    (n) => n === 'publish' && ((values[n] ?? '').includes('boolean(') || holdsBoolean(n)),
  );
  if (publish) draft = publish;

  let draftValues: CollectionDefinition['draftValues'] = null;
  if (!draft) {
    for (const field of [...names, ...(info?.keys ?? [])]) {
      if (!STATUS_NAMES.includes(lower(field))) continue;
      const expr = values[field] ?? '';
      const configured = [...(/enum\s*\(\s*\[([^\]]*)\]/.exec(expr)?.[1] ?? '').matchAll(/["'`]([^"'`]*)["'`]/g)].map((x) => x[1]);
      const seen = [...configured, ...notes.map((n) => n.frontmatter?.[field]).filter((v): v is string => typeof v === 'string')];
      const d = seen.find((v) => DRAFT_WORDS.includes(lower(v)));
      const p = seen.find((v) => PUBLISHED_WORDS.includes(lower(v)));
      if (d === undefined || p === undefined) continue;
      const byDefault = /\.default\(\s*["'`]([^"'`]*)["'`]\s*\)/.exec(expr)?.[1];
      draftValues = { draft: d, published: p, missing: byDefault === d ? 'draft' : 'published' };
      draft = field;
      break;
    }
  }

  const imageField = imageFieldOf(names, info, docs, notes);
  const altField = matchAltField(imageField, names, false);
  const orderField = names.find((n) => n === 'order') ?? firstOf(ORDER, names);
  const categoryField = names.find((n) => n === 'category') ?? firstOf(CATEGORY, names);
  if (tagsField && eq(tagsField, categoryField)) tagsField = '';
  const modifiedField = firstOf(MODIFIED, names);
  const fileOrganization = folderNotes + fileNotes === 0 ? 'file' : folderNotes / (folderNotes + fileNotes) >= 0.5 ? 'folder' : 'file';

  // Locale routing
  const subFolders = [
    ...new Set(
      notes.flatMap((n) => {
        const segs = (pathBelow(n.relPath, s) ?? '').split('/');
        return segs.length > 1 ? [segs[0]] : [];
      }),
    ),
  ];
  const collectionRoutes = m.routes.filter((r) => eq(r.collection, k));
  let routing = localeRouting(collectionRoutes, subFolders, m.defaultLocale, route?.urlPrefix ?? null);
  let localeFolders: string[] | undefined;
  let defaultLocale: string | undefined;
  let prefixDefaultLocale: boolean | undefined;
  if (routing) {
    localeFolders = routing.locales;
    defaultLocale = routing.defaultLocale || undefined;
    prefixDefaultLocale = routing.prefixDefaultLocale || m.prefixDefaultLocale === true;
  } else if (route?.droppedPrefix) {
    const prefix = route.droppedPrefix.replace(/\/+$/, '');
    if (subFolders.includes(prefix) && looksLocale(prefix)) {
      localeFolders = [prefix];
      defaultLocale = prefix;
    }
  }

  // Page files
  let pagePath: string | null = null;
  if (t === 'src/pages' || t.startsWith('src/pages/')) {
    const inside = t === 'src/pages' ? '' : t.slice('src/pages/'.length);
    const tail = s === lastSegment(t) ? '' : s;
    pagePath = [inside, tail].filter((x) => x !== '').join('/');
  }
  const pageFiles = pagePath != null;

  let routePrefix: string | null = null;
  if (m.routes.length === 0)
    routePrefix = m.entryRoutePrefixes.find((p) => eq(lastSegment(p), k) || (s !== '' && eq(lastSegment(p), lastSegment(s)))) ?? null;

  let linkBase =
    routing?.base ??
    route?.urlPrefix ??
    routePrefix ??
    (pageFiles ? (pagePath ? `/${pagePath}/` : '/') : eq(k, 'pages') || (s === '' && eq(k, lastSegment(t))) ? '/' : `/${k}/`);
  linkBase = linkBase.trim().replace(/\\/g, '/');
  if (!linkBase.startsWith('/')) linkBase = '/' + linkBase;
  if (!linkBase.endsWith('/')) linkBase += '/';

  const patterns = entry.patterns ?? undefined;
  const probe = (ext: string) =>
    patterns && patterns.length > 0
      ? globMatch(`wexa-probe.${ext}`, patterns) === true || globMatch(`wexa-probe/index.${ext}`, patterns) === true
      : true;
  const takesMdx = probe('mdx');
  const takesMd = probe('md');
  let extension: 'md' | 'mdx';
  if (takesMdx && !takesMd) extension = 'mdx';
  else if (takesMd && !takesMdx) extension = 'md';
  else extension = (m.hasMdx || mdx > 0) && (mdx > 0 || info?.allowsMdx === true) && mdx >= md ? 'mdx' : 'md';

  const routed =
    pageFiles ||
    route != null ||
    (m.routes.length === 0 &&
      ((m.entryRoutePrefixes.length === 0 && m.astroPageCount === 0) || routePrefix != null || m.entryRoutePrefixes.includes('/')));

  const draftLogic: CollectionDefinition['draftLogic'] =
    draft && /publish|public|visible|listed|live/i.test(draft) && !/^un/i.test(draft) ? 'false-draft' : 'true-draft';
  let draftMissing: CollectionDefinition['draftMissing'] = 'published';
  const configuredDefault = draft ? /\.default\(\s*(true|false)\s*\)/.exec(values[draft] ?? '')?.[1] : undefined;
  if (configuredDefault !== undefined) {
    const meansDraft = draftLogic === 'true-draft' ? configuredDefault === 'true' : configuredDefault === 'false';
    draftMissing = meansDraft ? 'draft' : 'published';
  } else if (publish && draft === publish) draftMissing = 'draft';
  if (draftValues) draftMissing = draftValues.missing;

  const def: CollectionDefinition = {
    id: 'learned-' + noteSlug(k),
    name: k.replace(/-/g, ' ').replace(/^./, (c) => c.toUpperCase()),
    collection: k,
    folder: s,
    fileOrganization,
    indexFileName: route?.indexName || 'index',
    linkBasePath: linkBase,
    enabled: true,
    titleField,
    dateField,
    descriptionField,
    tagsField,
    draftField: draft,
    imageField,
    altField,
    orderField,
    categoryField,
    modifiedField,
    keywordField: '',
    slugField: route?.slugField || '',
    hasDraftStatus: draft !== '',
    draftLogic,
    draftValues,
    draftMissing,
    imageFolder: '',
    imagePathStyle: 'auto',
    useFilenameAsTitle: false,
    extension,
    template: '',
    routed,
  };
  if (docs) def.starlightDocs = true;
  if (info?.customId) def.customId = true;
  if (pageFiles) def.pageFiles = true;
  if (patterns) def.pattern = patterns;
  if (route?.keepsFolders) def.keepFoldersInUrl = true;
  if (route?.localeField && m.defaultLocale) def.localeField = route.localeField;
  if (localeFolders) def.localeFolders = localeFolders;
  if (defaultLocale) def.defaultLocale = defaultLocale;
  else if (def.localeField && m.defaultLocale) def.defaultLocale = m.defaultLocale;
  if (prefixDefaultLocale) def.prefixDefaultLocale = true;
  if (route && route.notPagePrefixes.length > 0) def.notPagePrefixes = route.notPagePrefixes;
  if (info && notes.length >= 2) def.unwrittenFields = info.keys.filter((key) => !notes.some((n) => n.frontmatter && key in n.frontmatter));
  if (entry.entriesFrom) def.entriesFrom = entry.entriesFrom;
  else if (info && !['', 'inline', 'glob', 'docsLoader'].includes(info.loader) && notes.length === 0) def.entriesFrom = { loader: info.loader };
  newEntryFacts(def, info, notes, names);
  def.template = defaultTemplate(def);
  return def;
}

function newEntryFacts(def: CollectionDefinition, info: CollectionConfigInfo | undefined, notes: EntryNote[], names: string[]) {
  const values = info?.fieldValues ?? {};
  if (notes.length >= 2) {
    const half = keysByUse(notes).filter((u) => u.count * 2 >= notes.length);
    const roles = [def.titleField, def.dateField, def.descriptionField, def.tagsField, def.draftField, def.orderField, def.slugField, def.localeField ?? '']
      .filter((r) => r !== '')
      .map(lower);
    const plain = half.filter(
      (u) =>
        !NOT_NEW_FIELDS.includes(lower(u.key)) &&
        !(def.pageFiles && u.key === 'layout') &&
        !/image\(|reference\(/.test(values[u.key] ?? '') &&
        !(info?.complete && info.keys.length > 0 && !info.keys.includes(u.key)),
    );
    def.newEntryFields = plain.filter((u) => !roles.includes(lower(u.key))).map((u) => u.key);
    if (!info) {
      const starting: Record<string, string> = {};
      for (const u of plain) {
        const kinds = new Set(notes.map((n) => n.frontmatter?.[u.key]).filter((v) => v !== undefined).map(valueKind));
        const only = kinds.size === 1 ? [...kinds][0] : null;
        if (only && STARTING[only]) starting[u.key] = STARTING[only];
      }
      def.startingValues = starting;
    }
  } else def.newEntryFields = [];
  if (!info) return;
  const referenceStarts: Record<string, string | string[]> = {};
  const slugEchoes: string[] = [];
  if (notes.length >= 2) {
    for (const key of info.keys) {
      const expr = values[key] ?? '';
      if (expr.includes('reference(')) {
        const seen = notes.map((n) => {
          const v = n.frontmatter?.[key];
          if (typeof v === 'string') return v.trim();
          if (Array.isArray(v)) return v.map((x) => String(x).trim());
          return '';
        });
        const first = JSON.stringify(seen[0]);
        if (seen[0] !== '' && !(Array.isArray(seen[0]) && seen[0].length === 0) && seen.every((v) => JSON.stringify(v) === first))
          referenceStarts[key] = seen[0];
      }
      if (expr.includes('z.string(')) {
        const echoes = notes.filter((n) => {
          const v = n.frontmatter?.[key];
          return typeof v === 'string' && eq(v, ownSlugName(n, def.indexFileName));
        }).length;
        if (echoes >= 2 && echoes * 3 >= notes.length * 2) slugEchoes.push(key);
      }
    }
  }
  def.referenceStarts = referenceStarts;
  def.slugEchoes = slugEchoes;
  void names;
}

function ownSlugName(n: EntryNote, indexName: string): string {
  const segs = n.relPath.split('/');
  const stem = segs[segs.length - 1].replace(/\.(md|mdx|markdown)$/i, '');
  return eq(stem, indexName) && segs.length > 1 ? segs[segs.length - 2] : stem;
}

const SKIPPED_FOLDERS = ['redirects', 'tags', 'bases', 'home', 'assets', 'images', 'public', 'src', 'node_modules', 'dist', '.git', 'components', 'layouts', 'styles', 'utils', 'lib', 'partials', 'templates'];

const POSTS_TEMPLATE = ['---', 'title: "{{title}}"', 'published: {{date}}', 'description: ""', 'tags: []', 'draft: true', '---', ''].join('\n');
const OTHER_TEMPLATE = ['---', 'title: "{{title}}"', 'description: ""', 'draft: true', '---', ''].join('\n');

function fallbackDefinition(id: string, name: string, folder: string, linkBasePath: string, dateField: string, template: string): CollectionDefinition {
  return {
    id,
    name,
    folder,
    fileOrganization: 'file',
    indexFileName: 'index',
    linkBasePath,
    enabled: true,
    titleField: 'title',
    dateField,
    descriptionField: 'description',
    tagsField: 'tags',
    draftField: 'draft',
    imageField: 'image',
    altField: '',
    orderField: '',
    categoryField: '',
    modifiedField: '',
    keywordField: '',
    slugField: '',
    hasDraftStatus: true,
    draftLogic: 'true-draft',
    draftValues: null,
    draftMissing: 'published',
    imageFolder: '',
    imagePathStyle: 'auto',
    useFilenameAsTitle: false,
    extension: 'md',
    template,
    routed: true,
  };
}

/// Definitions from the top-level folder names of a vault that is no learned site.
export function fallbackCollections(folderNames: readonly string[]): CollectionDefinition[] {
  const out: CollectionDefinition[] = [];
  for (const raw of folderNames) {
    const name = trimSlashes(raw.trim());
    if (name === '' || name.startsWith('.') || SKIPPED_FOLDERS.includes(lower(name))) continue;
    const posts = name === 'posts';
    out.push(
      fallbackDefinition(
        name,
        name.charAt(0).toUpperCase() + name.slice(1),
        name,
        name === 'pages' ? '/' : `/${name}/`,
        posts ? 'published' : 'date',
        posts ? POSTS_TEMPLATE : OTHER_TEMPLATE,
      ),
    );
  }
  if (out.length === 0) out.push(fallbackDefinition('posts', 'Posts', '', '/', 'published', POSTS_TEMPLATE));
  return out;
}

// The candidate most notes use (keys compared ignoring case), as the list writes it; '' when none.
function mostUsed(list: readonly string[], notes: readonly EntryNote[]): string {
  let best = '';
  let bestCount = 0;
  for (const candidate of list) {
    let count = 0;
    for (const n of notes) if (Object.keys(n.frontmatter ?? {}).some((k) => eq(k, candidate))) count++;
    if (count > bestCount) {
      best = candidate;
      bestCount = count;
    }
  }
  return best;
}

/// Fills the empty field roles of every definition from its notes.
export function inferCollectionFields(defs: readonly CollectionDefinition[], notes: readonly EntryNote[]): CollectionDefinition[] {
  return defs.map((d) => {
    const mine = entriesOfType(notes, d, defs);
    const out = { ...d };
    out.descriptionField ||= mostUsed(INFER_DESCRIPTION, mine);
    out.keywordField ||= mostUsed(INFER_KEYWORD, mine);
    out.dateField ||= mostUsed(INFER_DATE, mine);
    if (!out.imageField && !out.starlightDocs) {
      const candidate = mostUsed(IMAGE, mine);
      const values = mine.flatMap((n) => Object.entries(n.frontmatter ?? {}).filter(([k]) => eq(k, candidate)).map(([, v]) => v));
      const present = values.filter((v) => !blank(v));
      out.imageField = present.length > 0 && present.every(imagelessObject) ? '' : candidate;
    }
    if (!out.altField && out.imageField) {
      const keys = [...new Set(mine.flatMap((n) => Object.keys(n.frontmatter ?? {})))];
      out.altField = matchAltField(out.imageField, keys, true);
    }
    return out;
  });
}
