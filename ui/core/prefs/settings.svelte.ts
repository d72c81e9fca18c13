// The user's settings: one reactive object with defaults, loaded from the preferences file (or
// its local-storage mirror) by per-key rules, saved whole, and applied to the page.

import { appHooks } from '../hooks';
import { hasDateToken } from '../dates';
import { isLinux } from '../messages/platform';
import { prefsGetValue, prefsLoad, prefsLoaded, prefsSetValues, withoutStockKeys } from './prefs';
import { applyPalette, applyWindowDecorations } from './appearance';

export type TextSnippet = { id: string; name: string; body: string };

export const STARTER_SNIPPETS: readonly TextSnippet[] = [
  { id: 'starter-callout', name: 'Callout: note', body: '> [!note]\n> {{selection}}{{cursor}}\n' },
  { id: 'starter-callout-warning', name: 'Callout: warning', body: '> [!warning]\n> {{selection}}{{cursor}}\n' },
  {
    id: 'starter-details',
    name: 'Collapsible section',
    body: '<details>\n<summary>{{cursor}}Summary</summary>\n\n{{selection}}\n\n</details>\n',
  },
];

/// A snippet added in Settings: named by the time it was added, in base 36.
export function newTextSnippet(now = Date.now()): TextSnippet {
  return { id: `s${now.toString(36)}`, name: 'New snippet', body: '{{selection}}{{cursor}}' };
}

export const PALETTE_IDS = [
  'manuscript', 'gilded', 'nord', 'catppuccin', 'gruvbox', 'everforest', 'rosepine', 'solarized',
  'dracula', 'monokai', 'onedark', 'tokyonight', 'github', 'flexoki', 'nightowl', 'highcontrast',
] as const;

const EXPLORER_SORTS = ['name-asc', 'name-desc', 'mtime-desc', 'mtime-asc', 'ctime-desc', 'ctime-asc'] as const;
const RIGHT_TABS = ['preview', 'outline', 'links', 'tags', 'translations', 'seo'] as const;
const FOCUS_LEVELS = ['file', 'parent', 'grandparent', 'great-grandparent', 'custom'] as const;
const ATTACHMENT_MODES = ['auto', 'beside', 'folder'] as const;

/// The version this build writes; older copies are migrated on load, newer ones kept as they are.
export const SETTINGS_VERSION = 2;

function defaults() {
  return {
    // appearance
    scheme: 'system' as 'system' | 'dark' | 'light',
    accent: 'manuscript' as string,
    fontSize: 15.5,
    lineWidth: 44,
    lineHeight: 1.7,
    headingScale: 1,
    uiFontSize: 14,
    editorFont: 'ui' as 'ui' | 'serif' | 'mono' | 'custom',
    customFontFamily: '',
    readableLineLength: true,
    hideBranding: false,
    systemTitleBar: false,
    zoomLevel: 0,
    // editor and writing
    defaultView: 'dashboard' as 'dashboard' | 'editor',
    autosaveMs: 900,
    spellcheck: true,
    pasteHtmlAsMarkdown: true,
    indentWithTabs: true,
    dateFormat: 'YYYY-MM-DD',
    textSnippets: STARTER_SNIPPETS.map((s) => ({ ...s })) as TextSnippet[],
    cssSnippets: {} as Record<string, boolean>,
    // zen and typewriter
    zenExitButton: 'auto-hide' as 'auto-hide' | 'always' | 'never',
    zenFullscreen: false,
    zenHideFrontmatter: false,
    zenTopPadding: 0,
    zenBottomPadding: 0,
    typewriterMode: false,
    typewriterPosition: 50,
    typewriterFocus: 'none' as 'none' | 'line' | 'sentence' | 'paragraph',
    typewriterLine: 'none' as 'none' | 'band' | 'underline',
    typewriterFade: 0.3,
    typewriterOnClick: false,
    typewriterZenOnly: false,
    // files, explorer and images
    autoContentRoot: true,
    openProjectsInNewWindow: false,
    showProjectTree: false,
    showHiddenFolders: false,
    hiddenExplorerTools: [] as string[],
    explorerSort: 'name-asc' as (typeof EXPLORER_SORTS)[number],
    ignoreFilters: [] as string[],
    focusLevel: 'parent' as (typeof FOCUS_LEVELS)[number],
    focusCustomFolder: '',
    attachmentFolder: '',
    attachmentMode: 'auto' as (typeof ATTACHMENT_MODES)[number],
    askAltText: true,
    imageMaxWidth: 2400,
    imageQuality: 85,
    terminalApp: '',
    stockProvider: 'unsplash' as 'unsplash' | 'pexels' | 'pixabay',
    stockOrientation: 'any' as 'any' | 'landscape' | 'portrait' | 'square',
    unsplashProxy: '',
    unsplashKey: '',
    pexelsKey: '',
    pixabayKey: '',
    stockAttribution: false,
    // site and publishing
    devServerPolicy: 'background' as 'manual' | 'on-site-preview' | 'background',
    // Project roots whose dev server may start on its own when the project opens.
    devServerTrustedRoots: [] as string[],
    // Project roots whose question about starting the dev server was answered "Not now".
    devServerDeclinedRoots: [] as string[],
    trailingSlashMode: 'auto' as 'auto' | 'always' | 'never',
    syncDateOnPublish: false,
    stampModifiedOnSave: false,
    redirectField: 'redirects',
    commitTemplate: '',
    underscoreDrafts: false,
    siteShowAdvanced: false,
    wrenchTarget: 'settings' as 'settings' | 'site' | 'astro' | 'content',
    // search
    searchMinChars: 2,
    searchDebounceMs: 200,
    searchLimit: 100,
    // panels and chrome
    rightTab: 'outline' as (typeof RIGHT_TABS)[number],
    rightOpen: false,
    showBanner: false,
    bannerHeight: 180,
    sidebarWidth: 248,
    rightPanelWidth: 320,
    showToolbar: false,
    showTabs: true,
    showPreviewToggle: true,
    showSeo: true,
    showTags: true,
    showOutlineHeadingLabels: false,
    showGit: true,
    showDashboard: true,
    showStatusBar: true,
    showWordCount: true,
    hideFrontmatterInReadingView: false,
    // audit thresholds
    seoTitleMin: 30,
    seoTitleMax: 60,
    seoDescMin: 120,
    seoDescMax: 160,
    seoMinWords: 300,
    seoDensityMin: 1,
    seoDensityMax: 2,
    seoGradeWarnAbove: 12,
    seoImageNameMin: 5,
    seoImageNameMax: 50,
    // bookkeeping
    hasOnboarded: false,
    settingsVersion: SETTINGS_VERSION,
  };
}

export type Settings = ReturnType<typeof defaults>;

export const defaultSettings = (): Settings => defaults();

/// The one settings object of the page.
export const settings: Settings = $state(defaults());

// A load rule answers the value to take, or undefined to keep the current one. Most rules run
// only for keys the stored object holds; the few in ALWAYS_RUN also decide for a missing key.
type Rule = (stored: unknown, loaded: Readonly<Settings>) => unknown;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const clampTo = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));

const bool: Rule = (v) => (typeof v === 'boolean' ? v : undefined);
const text: Rule = (v) => (typeof v === 'string' ? v : undefined);
const choice =
  (...options: readonly string[]): Rule =>
  (v) =>
    typeof v === 'string' && options.includes(v) ? v : undefined;
/// Numbers only; a non-finite number takes the lower bound.
const clamp =
  (lo: number, hi: number): Rule =>
  (v) =>
    typeof v === 'number' ? (Number.isFinite(v) ? clampTo(v, lo, hi) : lo) : undefined;
/// Any stored value: a finite number is clamped, anything else gives the lower bound.
const clampOrMin =
  (lo: number, hi: number): Rule =>
  (v) =>
    typeof v === 'number' && Number.isFinite(v) ? clampTo(v, lo, hi) : lo;
const roundedClamp =
  (lo: number, hi: number): Rule =>
  (v) =>
    typeof v === 'number' && Number.isFinite(v) ? clampTo(Math.round(v), lo, hi) : undefined;
const textList =
  (keep: (s: string) => boolean): Rule =>
  (v) =>
    Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string' && keep(s)) : undefined;

const RULES: { [K in keyof Settings]: Rule } = {
  scheme: choice('dark', 'light', 'system'),
  accent: choice(...PALETTE_IDS),
  fontSize: clampOrMin(12, 22),
  lineWidth: clampOrMin(32, 80),
  lineHeight: clampOrMin(1.3, 2.2),
  headingScale: clampOrMin(0.85, 1.25),
  uiFontSize: clampOrMin(12, 17),
  editorFont: choice('ui', 'serif', 'mono', 'custom'),
  customFontFamily: (v) => (typeof v === 'string' ? v.slice(0, 120) : undefined),
  readableLineLength: bool,
  hideBranding: bool,
  systemTitleBar: bool,
  zoomLevel: clamp(-4, 6),
  defaultView: choice('dashboard', 'editor'),
  autosaveMs: clampOrMin(300, 5000),
  spellcheck: bool,
  pasteHtmlAsMarkdown: bool,
  indentWithTabs: bool,
  dateFormat: (v) => (typeof v === 'string' && hasDateToken(v) ? v : undefined),
  textSnippets: (v) => {
    if (!Array.isArray(v)) return undefined;
    const seen = new Set<string>();
    const out: TextSnippet[] = [];
    for (const item of v) {
      if (!isObject(item)) continue;
      const { id, name, body } = item;
      if (typeof id !== 'string' || id === '' || typeof name !== 'string' || typeof body !== 'string') continue;
      if (seen.has(id)) continue;
      seen.add(id);
      out.push({ id, name, body });
    }
    return out;
  },
  cssSnippets: (v) =>
    isObject(v) ? Object.fromEntries(Object.entries(v).filter(([, on]) => typeof on === 'boolean')) : undefined,
  zenExitButton: choice('auto-hide', 'always', 'never'),
  zenFullscreen: bool,
  zenHideFrontmatter: bool,
  zenTopPadding: clamp(0, 200),
  zenBottomPadding: clamp(0, 200),
  typewriterMode: bool,
  typewriterPosition: clamp(20, 80),
  typewriterFocus: choice('none', 'line', 'sentence', 'paragraph'),
  typewriterLine: choice('none', 'band', 'underline'),
  typewriterFade: clamp(0.1, 0.7),
  typewriterOnClick: bool,
  typewriterZenOnly: bool,
  autoContentRoot: bool,
  openProjectsInNewWindow: bool,
  showProjectTree: bool,
  showHiddenFolders: bool,
  hiddenExplorerTools: textList((s) => s !== ''),
  explorerSort: choice(...EXPLORER_SORTS),
  ignoreFilters: textList((s) => s.trim() !== '' && !s.startsWith('/')),
  focusLevel: choice(...FOCUS_LEVELS),
  focusCustomFolder: text,
  attachmentFolder: text,
  // Copies from before the mode existed chose a folder just by naming one.
  attachmentMode: (v, loaded) =>
    typeof v === 'string' && (ATTACHMENT_MODES as readonly string[]).includes(v)
      ? v
      : loaded.attachmentFolder.trim() !== ''
        ? 'folder'
        : undefined,
  askAltText: bool,
  imageMaxWidth: (v) =>
    typeof v === 'number' && Number.isFinite(v) ? (v <= 0 ? 0 : clampTo(Math.round(v), 640, 8000)) : undefined,
  imageQuality: roundedClamp(50, 100),
  terminalApp: text,
  stockProvider: choice('unsplash', 'pexels', 'pixabay'),
  stockOrientation: choice('any', 'landscape', 'portrait', 'square'),
  unsplashProxy: text,
  unsplashKey: text,
  pexelsKey: text,
  pixabayKey: text,
  stockAttribution: bool,
  devServerPolicy: choice('manual', 'on-site-preview', 'background'),
  devServerTrustedRoots: textList((s) => s !== ''),
  devServerDeclinedRoots: textList((s) => s !== ''),
  trailingSlashMode: choice('auto', 'always', 'never'),
  syncDateOnPublish: bool,
  stampModifiedOnSave: bool,
  redirectField: text,
  commitTemplate: text,
  underscoreDrafts: bool,
  siteShowAdvanced: bool,
  wrenchTarget: choice('settings', 'site', 'astro', 'content'),
  searchMinChars: clamp(1, 6),
  searchDebounceMs: clamp(0, 1000),
  searchLimit: clamp(20, 500),
  rightTab: choice(...RIGHT_TABS),
  rightOpen: bool,
  showBanner: bool,
  bannerHeight: clamp(80, 480),
  sidebarWidth: clampOrMin(180, 480),
  rightPanelWidth: clampOrMin(240, 720),
  showToolbar: bool,
  showTabs: bool,
  showPreviewToggle: bool,
  showSeo: bool,
  showTags: bool,
  showOutlineHeadingLabels: bool,
  showGit: bool,
  showDashboard: bool,
  showStatusBar: bool,
  showWordCount: bool,
  hideFrontmatterInReadingView: bool,
  seoTitleMin: clamp(1, 200),
  seoTitleMax: clamp(1, 200),
  seoDescMin: clamp(1, 400),
  seoDescMax: clamp(1, 400),
  seoMinWords: clamp(0, 5000),
  seoDensityMin: clamp(0, 20),
  seoDensityMax: clamp(0, 20),
  seoGradeWarnAbove: clamp(0, 30),
  seoImageNameMin: clamp(0, 200),
  seoImageNameMax: clamp(1, 200),
  hasOnboarded: bool,
  // A missing or non-numeric version is the first one; a newer one is kept so that a save by
  // this build does not lower it.
  settingsVersion: (v) => {
    const version = typeof v === 'number' ? v : 1;
    return version < SETTINGS_VERSION ? undefined : version;
  },
};

const ALWAYS_RUN = new Set<keyof Settings>(['attachmentMode', 'settingsVersion']);

/// Takes every key of a stored settings object that passes its rule; others keep their value.
/// Answers true when the copy was of an older version and has been migrated (the caller saves).
export function loadSettings(stored: unknown, into: Settings = settings): boolean {
  if (!isObject(stored)) return false;
  const target = into as Record<string, unknown>;
  // Keys load in table order, so a rule may read a key loaded before it.
  for (const key of Object.keys(RULES) as (keyof Settings)[]) {
    if (!(key in stored) && !ALWAYS_RUN.has(key)) continue;
    const value = RULES[key](stored[key], into);
    if (value !== undefined) target[key] = value;
  }
  const version = typeof stored.settingsVersion === 'number' ? stored.settingsVersion : 1;
  if (version >= SETTINGS_VERSION) return false;
  // Version 1 could store spell checking off by accident; version 2 starts with it on.
  into.spellcheck = true;
  into.settingsVersion = SETTINGS_VERSION;
  return true;
}

// Kept by Reset: what the user wrote or entered rather than chose.
const KEPT_BY_RESET = ['hasOnboarded', 'textSnippets', 'unsplashProxy', 'unsplashKey', 'pexelsKey', 'pixabayKey'] as const;

function localSettings(): unknown {
  try {
    const text = localStorage.getItem('wexa.settings');
    return text == null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

// The stock-photo keys stay in the preferences file (readable by the user only) and in memory;
// local storage is readable by anything that runs in the web view's profile.
function mirrorLocal() {
  try {
    localStorage.setItem('wexa.settings', JSON.stringify(withoutStockKeys($state.snapshot(settings))));
  } catch {
    // Storage refused; the preferences file still holds them.
  }
}

/// Applies the local-storage copy before the core has answered, so the first paint has the
/// user's colours.
export function settingsApplyLocal() {
  // A migration is saved by the load that follows, once the preferences file has been read.
  loadSettings(localSettings());
  applyAppearance();
}

/// Loads the preferences file and applies its settings (else the local-storage copy).
export async function settingsLoadAndApply() {
  await prefsLoad();
  const stored = prefsGetValue('settings');
  const migrated = loadSettings(stored !== undefined ? stored : localSettings());
  if (migrated && prefsLoaded()) prefsSetValues({ settings: $state.snapshot(settings) }, true);
  appHooks.loadFieldIcons?.();
  applyAppearance();
  mirrorLocal();
}

/// Stores the whole settings object (local storage, and the preferences file at once) and
/// applies it again.
export function settingsSave() {
  const copy = $state.snapshot(settings);
  mirrorLocal();
  prefsSetValues({ settings: copy }, true);
  applyAppearance();
}

/// Every key back to its default except the user's own snippets, the stock-photo keys and the
/// onboarding mark; then saved.
export function settingsReset() {
  const fresh = defaults() as Record<string, unknown>;
  const current = settings as Record<string, unknown>;
  for (const key of Object.keys(fresh)) {
    if ((KEPT_BY_RESET as readonly string[]).includes(key)) continue;
    current[key] = fresh[key];
  }
  settingsSave();
}

/// "light" or "dark"; "system" follows the web view's preferred scheme.
export function effectiveScheme(s: Settings = settings): 'light' | 'dark' {
  if (s.scheme !== 'system') return s.scheme;
  return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: light)').matches ? 'light' : 'dark';
}

const UI_FONTS =
  "'Segoe UI', -apple-system, BlinkMacSystemFont, 'Inter', system-ui, Cantarell, Ubuntu, 'Noto Sans', 'DejaVu Sans', 'Liberation Sans', sans-serif";

export function editorFontFamily(s: Settings = settings): string {
  switch (s.editorFont) {
    case 'serif':
      return "Georgia, 'Iowan Old Style', 'Palatino Linotype', Palatino, 'Noto Serif', 'DejaVu Serif', 'Liberation Serif', serif";
    case 'mono':
      return "'Cascadia Code', 'JetBrains Mono', Consolas, ui-monospace, 'SF Mono', Menlo, 'Noto Sans Mono', 'DejaVu Sans Mono', 'Ubuntu Mono', 'Liberation Mono', monospace";
    case 'custom': {
      const name = s.customFontFamily.trim().replace(/["\\]/g, '');
      if (name !== '')
        return `"${name}", 'Segoe UI', -apple-system, BlinkMacSystemFont, system-ui, Cantarell, Ubuntu, 'Noto Sans', 'DejaVu Sans', 'Liberation Sans', sans-serif`;
      return UI_FONTS;
    }
    default:
      return UI_FONTS;
  }
}

let schemeQuery: MediaQueryList | null = null;
const onSystemScheme = () => applyAppearance();

/// Sets the page's look from the settings: scheme, palette, sizes and the setting classes.
export function applyAppearance() {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  const scheme = effectiveScheme();
  applyPalette(settings.accent, scheme);
  const vars: Record<string, string> = {
    '--editor-font-size': `${settings.fontSize}px`,
    '--sidebar-w': `${settings.sidebarWidth}px`,
    '--right-w': `${settings.rightPanelWidth}px`,
    '--editor-measure': `${settings.lineWidth}rem`,
    '--editor-line-height': String(settings.lineHeight),
    '--heading-scale': String(settings.headingScale),
    '--zen-pad-top': `${settings.zenTopPadding}px`,
    '--zen-pad-bottom': `${settings.zenBottomPadding}px`,
    '--ui-font-size': `${settings.uiFontSize}px`,
    '--editor-font-family': editorFontFamily(),
    '--tw-fade': String(settings.typewriterFade),
  };
  for (const [name, value] of Object.entries(vars)) root.style.setProperty(name, value);
  root.style.fontSize = `${settings.uiFontSize}px`;
  root.classList.toggle('wx-zen-hide-fm', settings.zenHideFrontmatter);
  root.classList.toggle('wx-spellcheck', settings.spellcheck);
  root.classList.toggle('wx-full-width', !settings.readableLineLength);
  root.classList.toggle('wx-hide-branding', settings.hideBranding);
  if (isLinux) root.classList.toggle('wx-system-titlebar', settings.systemTitleBar);
  applyWindowDecorations(settings.systemTitleBar);
  // Follow the desktop's light/dark switch only while the user asked for "system".
  if (typeof matchMedia === 'function') {
    if (settings.scheme === 'system' && !schemeQuery) {
      schemeQuery = matchMedia('(prefers-color-scheme: light)');
      schemeQuery.addEventListener('change', onSystemScheme);
    } else if (settings.scheme !== 'system' && schemeQuery) {
      schemeQuery.removeEventListener('change', onSystemScheme);
      schemeQuery = null;
    }
  }
}
