// The marked values of a theme's site configuration as form fields: the built-in field table, an
// optional settings schema written by the theme beside its configuration, and the debounced
// writes of edited values back into the file.

import { parseYamlBounded } from '../core/text/yaml-read';
import { patchSiteConfig, readFileBytes, scanSiteConfig, type JsonObject } from '../core/client';

export type ConfigValue = {
  key: string;
  valueKind: 'string' | 'number' | 'bool';
  value: string;
  quoteStyle?: string;
  placement?: string;
};
export type Control = 'text' | 'number' | 'toggle' | 'select';
export type FieldOption = { value: string; label: string };
export type SiteConfigField = ConfigValue & {
  title: string;
  description: string | null;
  control: Control;
  options: FieldOption[];
  scope: 'basic' | 'advanced';
  group: string | null;
};
export type SchemaEntry = {
  id: string;
  title?: string;
  description?: string;
  type?: Control;
  options?: FieldOption[];
  scope?: 'basic' | 'advanced';
  group?: string;
  order: number;
};

const same = (...values: string[]): FieldOption[] => values.map((value) => ({ value, label: value }));

const COLOR_THEMES = [
  'minimal', 'oxygen', 'atom', 'ayu', 'catppuccin', 'charcoal', 'dracula', 'everforest', 'flexoki', 'gruvbox', 'macos',
  'nord', 'obsidian', 'rose-pine', 'sky', 'solarized', 'things',
];

export function colorThemes(family: string): FieldOption[] {
  return same(...(family === 'tolvo' ? ['tolvo', ...COLOR_THEMES] : [...COLOR_THEMES, 'custom']));
}

export function fontSources(family: string): FieldOption[] {
  const out = [
    { value: 'local', label: 'Local (@fontsource)' },
    { value: 'cdn', label: 'Google Fonts CDN' },
  ];
  if (family === 'tolvo') out.push({ value: 'astro', label: 'Astro Font API' });
  return out;
}

type FieldDef = { title: string; control: Control; options?: (family: string) => FieldOption[]; description?: string };

const text = (title: string): FieldDef => ({ title, control: 'text' });
const toggle = (title: string): FieldDef => ({ title, control: 'toggle' });
const select = (title: string, options: (family: string) => FieldOption[]): FieldDef => ({ title, control: 'select', options });

export const SITE_CONFIG_FIELD_DEFS: Record<string, FieldDef> = {
  SITE_URL: text('Site URL'),
  SITE_TITLE: text('Site title'),
  HOMEPAGE_TITLE: text('Homepage title'),
  SITE_DESCRIPTION: text('Description'),
  SITE_AUTHOR: text('Author'),
  SITE_LANGUAGE: text('Language'),
  LANGUAGE: text('Language'),
  THEME: select('Color theme', colorThemes),
  AVAILABLE_THEMES: { ...text('Available themes'), description: 'Use "all" / "default", or edit as source for a custom list.' },
  LAYOUT_CONTENT_WIDTH: text('Content width'),
  FONTS_SOURCE: select('Font source', fontSources),
  FONT_SOURCE: select('Font source', fontSources),
  FONT_BODY: text('Body font'),
  FONT_HEADING: text('Heading font'),
  FONT_MONO: text('Mono font'),
  FONT_DISPLAY: select('Font display', () => same('swap', 'fallback', 'optional')),
  FAVICON_THEME_ADAPTIVE: toggle('Theme-adaptive favicon'),
  DEFAULT_OG_IMAGE_ALT: text('Default OG image alt'),
  FEATURE_DARK_MODE: toggle('Dark mode toggle'),
  FEATURE_SCROLL_TO_TOP: toggle('Scroll to top'),
  FEATURE_READING_TIME: toggle('Reading time'),
  FEATURE_WORD_COUNT: toggle('Word count'),
  FEATURE_TOC: toggle('Table of contents'),
  FEATURE_TOC_DEPTH: { title: 'TOC depth', control: 'number' },
  FEATURE_POST_NAVIGATION: toggle('Post navigation'),
  FEATURE_RELATED_POSTS: toggle('Related posts'),
  FEATURE_LINKED_MENTIONS: toggle('Linked mentions'),
  FEATURE_SEARCH: toggle('Search'),
  FEATURE_IMAGE_GALLERY: toggle('Image gallery'),
  FEATURE_BUTTON: select('Feature button', () => same('graph', 'search', 'theme', 'none')),
  OPTIONAL_CONTENT_TYPES_PROJECTS: toggle('Projects content type'),
  OPTIONAL_CONTENT_TYPES_DOCS: toggle('Docs content type'),
  FOOTER_ENABLED: toggle('Footer'),
  FOOTER_SHOW_SOCIAL_ICONS: toggle('Footer social icons'),
  NAVIGATION_STYLE: select('Navigation style', () => same('traditional', 'minimal')),
};

const EXCLUDED = new Set([
  'SNIPPETS_HEAD', 'SNIPPETS_BODY_END', 'FOOTER_CONTENT', 'ANALYTICS_GOATCOUNTER_CODE', 'COOKIE_CONSENT_ENABLED',
  'COOKIE_CONSENT_MESSAGE', 'DEPLOYMENT_PLATFORM',
]);

export function isExcludedKey(key: string): boolean {
  return (
    EXCLUDED.has(key) ||
    ['SNIPPETS_', 'DEPLOYMENT_', 'COOKIE_', 'ANALYTICS_'].some((p) => key.startsWith(p)) ||
    key.includes('COMMENTS_') ||
    key.includes('GISCUS')
  );
}

const BASIC_PREFIXES = ['FEATURE_', 'FONT_', 'FONTS_', 'SITE_', 'LAYOUT_', 'OPTIONAL_CONTENT_TYPES_', 'FAVICON_', 'DEFAULT_OG_', 'FOOTER_', 'NAVIGATION_'];
const BASIC_KEYS = new Set(['THEME', 'LANGUAGE', 'HOMEPAGE_TITLE', 'AVAILABLE_THEMES']);
const TITLE_PREFIXES = /^(FEATURE_|FONTS_|FONT_|SITE_|LAYOUT_|OPTIONAL_CONTENT_TYPES_)/;

/// A title made from a marker name: FEATURE_SHOW_TAGS gives "Show Tags".
export function titleFromKey(key: string): string {
  return key
    .replace(TITLE_PREFIXES, '')
    .split('_')
    .filter((w) => w !== '')
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1).toLowerCase())
    .join(' ');
}

function scopeOf(key: string, entry: SchemaEntry | undefined): 'basic' | 'advanced' | 'excluded' {
  if (entry) return entry.scope ?? 'basic';
  if (isExcludedKey(key)) return 'excluded';
  if (key in SITE_CONFIG_FIELD_DEFS) return 'basic';
  if (BASIC_PREFIXES.some((p) => key.startsWith(p)) || BASIC_KEYS.has(key)) return 'basic';
  return 'advanced';
}

/// The fields of the scanned values, in schema order and then file order.
export function buildSiteConfigFields(
  values: readonly ConfigValue[],
  family: string,
  schema: ReadonlyMap<string, SchemaEntry>,
  showAdvanced: boolean,
): SiteConfigField[] {
  const out: { field: SiteConfigField; order: number; at: number }[] = [];
  values.forEach((value, at) => {
    const builtIn = SITE_CONFIG_FIELD_DEFS[value.key];
    const entry = schema.get(value.key);
    const scope = scopeOf(value.key, entry);
    if (scope === 'excluded' || (scope === 'advanced' && !showAdvanced)) return;
    const options = entry?.options ?? builtIn?.options?.(family) ?? [];
    const control: Control =
      entry?.type ?? builtIn?.control ?? (options.length > 0 ? 'select' : undefined) ??
      (value.valueKind === 'bool' ? 'toggle' : value.valueKind === 'number' ? 'number' : 'text');
    out.push({
      field: {
        ...value,
        title: entry?.title ?? builtIn?.title ?? titleFromKey(value.key),
        description: entry?.description ?? builtIn?.description ?? null,
        control,
        options,
        scope,
        group: entry?.group ?? null,
      },
      order: entry?.order ?? Number.POSITIVE_INFINITY,
      at,
    });
  });
  out.sort((a, b) => (a.order === b.order ? a.at - b.at : a.order - b.order));
  return out.map((o) => o.field);
}

/// A select's options with the current value first when it is not among them.
export function optionsWithCurrent(field: Pick<SiteConfigField, 'options' | 'value'>): FieldOption[] {
  if (field.options.some((o) => o.value === field.value)) return field.options;
  return [{ value: field.value, label: field.value }, ...field.options];
}

const CONTROLS = new Set<Control>(['text', 'number', 'toggle', 'select']);
const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

function parseOptions(v: unknown): FieldOption[] | undefined {
  if (!Array.isArray(v)) return undefined;
  const out: FieldOption[] = [];
  for (const o of v) {
    if (typeof o === 'string' || typeof o === 'number' || typeof o === 'boolean') out.push({ value: String(o), label: String(o) });
    else if (isObject(o) && o.value !== undefined)
      out.push({ value: String(o.value), label: typeof o.label === 'string' ? o.label : String(o.value) });
  }
  return out;
}

/// The entries of a parsed settings schema by marker name, with their group and first order.
export function schemaEntries(doc: unknown): Map<string, SchemaEntry> {
  const out = new Map<string, SchemaEntry>();
  if (!isObject(doc)) return out;
  let order = 0;
  const take = (item: unknown, group: unknown) => {
    if (!isObject(item) || typeof item.id !== 'string' || item.id === '') return;
    const before = out.get(item.id);
    const entry: SchemaEntry = { id: item.id, order: before?.order ?? order++ };
    if (typeof item.title === 'string') entry.title = item.title;
    if (typeof item.description === 'string') entry.description = item.description;
    if (typeof item.type === 'string' && CONTROLS.has(item.type as Control)) entry.type = item.type as Control;
    const options = parseOptions(item.options);
    if (options) entry.options = options;
    if (item.scope === 'basic' || item.scope === 'advanced') entry.scope = item.scope;
    if (typeof group === 'string') entry.group = group;
    out.set(item.id, entry);
  };
  if (Array.isArray(doc.settings)) for (const item of doc.settings) take(item, undefined);
  if (Array.isArray(doc.groups))
    for (const g of doc.groups) if (isObject(g) && Array.isArray(g.settings)) for (const item of g.settings) take(item, g.title);
  return out;
}

const dirOf = (path: string) => path.replace(/[\\/][^\\/]*$/, '');
const join = (dir: string, name: string) => `${dir.replace(/[\\/]+$/, '')}/${name}`;

/// The settings schema files to try, in order, each path once.
export function schemaCandidates(siteConfig: string, projectRoot: string): string[] {
  const here = dirOf(siteConfig);
  const all = [
    join(here, 'config.settings.yaml'),
    join(here, 'config.settings.yml'),
    join(here, 'config.settings.json'),
    join(projectRoot, 'src/config.settings.yaml'),
    join(projectRoot, 'src/config.settings.yml'),
    join(projectRoot, 'src/config.settings.json'),
    join(projectRoot, 'config.settings.yaml'),
    join(projectRoot, 'config.settings.json'),
  ];
  return [...new Set(all)];
}

/// The first candidate that reads and parses to an object gives the schema; none gives none.
export async function readSettingsSchema(siteConfig: string, contentRoot: string, projectRoot: string): Promise<Map<string, SchemaEntry>> {
  for (const path of schemaCandidates(siteConfig, projectRoot)) {
    let doc: unknown;
    try {
      const text = new TextDecoder().decode(await readFileBytes(contentRoot, path, projectRoot));
      doc = path.endsWith('.json') ? JSON.parse(text) : parseYamlBounded(text);
    } catch {
      continue;
    }
    if (isObject(doc)) return schemaEntries(doc);
  }
  return new Map();
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export type FieldsAnswer = { fields: SiteConfigField[]; error: string | null };

export async function loadSiteConfigFields(
  path: string,
  showAdvanced: boolean,
  where: { contentRoot: string | null; projectRoot: string | null; family: string },
): Promise<FieldsAnswer> {
  const { contentRoot, projectRoot } = where;
  if (!contentRoot || !projectRoot) return { fields: [], error: 'No project open' };
  try {
    const [values, schema] = await Promise.all([
      scanSiteConfig(path) as Promise<JsonObject[]>,
      readSettingsSchema(path, contentRoot, projectRoot),
    ]);
    return { fields: buildSiteConfigFields(values as unknown as ConfigValue[], where.family || 'unknown', schema, showAdvanced), error: null };
  } catch (e) {
    return { fields: [], error: message(e) };
  }
}

export const PATCH_DELAY_MS = 300;

type Pending = { timer: ReturnType<typeof setTimeout>; settle: (run: boolean) => void };
const pending = new Map<string, Pending>();

/// Writes one field's new value: toggles (and `immediate`) at once, anything else 300 ms after
/// the last edit of the same path and marker. A newer edit cancels the pending one, whose
/// promise then settles with false.
export function queueSiteConfigPatch(
  path: string,
  field: Pick<SiteConfigField, 'key' | 'valueKind' | 'control'>,
  value: string,
  options: { immediate?: boolean } = {},
): Promise<boolean> {
  const key = `${path}::${field.key}`;
  const before = pending.get(key);
  if (before) {
    clearTimeout(before.timer);
    pending.delete(key);
    before.settle(false);
  }
  const write = () => patchSiteConfig(path, field.key, value, field.valueKind).then(() => true);
  if (options.immediate || field.control === 'toggle') return write();
  return new Promise<boolean>((resolve, reject) => {
    const entry: Pending = {
      timer: setTimeout(() => {
        pending.delete(key);
        write().then(resolve, reject);
      }, PATCH_DELAY_MS),
      settle: (run) => resolve(run),
    };
    pending.set(key, entry);
  });
}
