// The UI's one global reactive state. Views read it and re-render when a field they read changes;
// most actions are changes of its fields. Nothing here is saved: what must survive a restart
// lives in the settings and is copied in at boot.

import type { ProjectInfo, SiteConfigs, VaultEntry } from './client';
import { appHooks } from './hooks';
import type { NoteEntry } from './note-entry';
import { baseName, pathKey, relativeTo, samePath } from './paths';

/// The theme a site is built on, as project learning recognises it from its files.
const THEME_FAMILIES = ['starlight', 'tolvo', 'lurio', 'custom'] as const;
export type ThemeFamily = (typeof THEME_FAMILIES)[number] | 'unknown';
/// A learned family name as the UI keeps it; anything it does not know is "unknown".
export const themeFamilyOf = (name: unknown): ThemeFamily =>
  THEME_FAMILIES.includes(name as (typeof THEME_FAMILIES)[number]) ? (name as ThemeFamily) : 'unknown';

export type FileKind = 'markdown' | 'text' | 'image' | 'audio' | 'video' | 'pdf' | 'other';

export type Tab = {
  path: string;
  name: string;
  kind: FileKind;
  dirty: boolean;
  /// The file was deleted outside Wexa.
  missing: boolean;
  saveFailed: boolean;
};

// The hooks table names a note as well, and the state calls its hooks: the type has a file of its
// own so that neither imports the other.
export type { NoteEntry };

export type NavEntry = { path: string; kind: FileKind };
export type ContentType = { id: string; name: string; folder: string; enabled?: boolean; [key: string]: unknown };
export type DataCollection = { name: string; loader: unknown; enabled: boolean };
export type RecoveryEntry = {
  timestamp: string;
  originalPath: string;
  vault: string;
  content: string;
  fileName: string;
  reason: 'save-failed' | 'backup' | 'crashed';
};
export type Conflict = { path: string; name: string; mine: string; theirs: string };
export type EditorMode = 'live' | 'source' | 'reading';
export type RightTab = 'outline' | 'links' | 'tags' | 'translations' | 'seo' | 'preview';
export type DevStatus = 'off' | 'starting' | 'running' | 'failed';

export const DEFAULT_DEV_URL = 'http://localhost:4321';

export class AppState {
  // Vault and project
  contentRoot = $state<string | null>(null);
  vaultName = $state('');
  tree = $state.raw<VaultEntry[]>([]);
  vaultEpoch = $state(0);
  vaultLoading = $state(false);
  /// The loading vault's tree is in `tree` and its path in `contentRoot`: the shell can show it
  /// while the rest of the load goes on.
  vaultListed = $state(false);
  project = $state.raw<ProjectInfo | null>(null);
  siteConfigs = $state.raw<SiteConfigs | null>(null);
  hasMdx = $state(false);
  themeFamily = $state<ThemeFamily>('unknown');
  starlightSidebar = $state.raw<unknown>(null);
  learnedModel = $state(false);
  contentTypes = $state.raw<ContentType[]>([]);
  defaultTypeId = $state<string | null>(null);
  dataCollections = $state.raw<DataCollection[]>([]);
  typesRegistry = $state.raw<Record<string, unknown>>({});
  components = $state.raw<unknown[]>([]);
  schemasSynced = $state(false);
  schemasStale = $state(false);
  notesIndex = $state.raw<NoteEntry[]>([]);
  hiddenPaths = $state.raw<string[]>([]);
  shownPaths = $state.raw<string[]>([]);
  linkFormDetected = $state<string | null>(null);
  linkFormSetting = $state<string | null>(null);
  siteSetting = $state<string | null>(null);
  buildFormatSetting = $state<string | null>(null);
  redirectsSetting = $state<boolean | null>(null);
  titleTemplateSetting = $state<string | null>(null);
  mermaidRendererSetting = $state<string | null>(null);
  themeSetting = $state<string | null>(null);
  siteDialect = $state.raw<unknown>(null);
  siteDialectDetected = $state.raw<unknown>(null);

  // Tabs and editor
  tabs = $state<Tab[]>([]);
  active = $state<string | null>(null);
  editorMode = $state<EditorMode>('live');
  /// True exactly when the editor shows the source.
  sourceMode = $derived(this.editorMode === 'source');
  words = $state(0);
  chars = $state(0);
  selectedWords = $state(0);
  selectedChars = $state(0);
  navBack = $state<NavEntry[]>([]);
  navFwd = $state<NavEntry[]>([]);

  // View and panels
  view = $state<'editor' | 'dashboard'>('editor');
  sidebarOpen = $state(true);
  rightOpen = $state(false);
  rightTab = $state<RightTab>('outline');
  zen = $state(false);
  fullscreen = $state(false);
  focusFolder = $state<string | null>(null);
  revealPath = $state<string | null>(null);
  revealNonce = $state(0);
  dashTypeId = $state('');
  dashSection = $state({ typeId: '', path: '' });
  dashTagFilter = $state<string[]>([]);
  seoOpen = $state(false);
  seoAudit = $state.raw<unknown>(null);

  // Dialogs and their inputs
  paletteOpen = $state(false);
  cmdPaletteOpen = $state(false);
  newNoteOpen = $state(false);
  newNoteTypeId = $state<string | null>(null);
  newNoteSection = $state<string | null>(null);
  newNoteTitle = $state<string | null>(null);
  publishOpen = $state(false);
  publishPull = $state(false);
  searchOpen = $state(false);
  searchQuery = $state('');
  replaceOpen = $state(false);
  replaceQuery = $state('');
  linkPickerOpen = $state(false);
  linkSelText = $state('');
  insertImageOpen = $state(false);
  insertImageDest = $state<'body' | 'field'>('body');
  componentBuilderOpen = $state(false);
  componentEdit = $state.raw<unknown>(null);
  settingsOpen = $state(false);
  settingsGroup = $state<string | null>(null);
  settingsSection = $state<string | null>(null);
  recovery = $state.raw<RecoveryEntry[]>([]);
  conflicts = $state.raw<Conflict[]>([]);

  // Status and development server
  /// The one-line status; every new non-empty text is also raised as a notice.
  status = $state('');
  devStatus = $state<DevStatus>('off');
  devUrl = $state(DEFAULT_DEV_URL);
  devError = $state('');
  devProgress = $state('');
}

export const app = new AppState();

/// Empties the status after `ms` if it still holds the text it holds now; a newer message stays.
export function clearStatusAfter(ms: number, state: AppState = app) {
  const text = state.status;
  setTimeout(() => {
    if (state.status === text) state.status = '';
  }, ms);
}

/// The comparison form of a note path. Linux paths compare as given (README.md and readme.md are
/// two notes), so this is the path itself.
export function noteKey(path: string): string {
  return path;
}

// The index by path key, built once per index array: the index is only ever replaced whole,
// and every tree row and title looks a note up in it.
const notesByKey = new WeakMap<readonly NoteEntry[], Map<string, NoteEntry>>();

export function findNote(path: string, state: AppState = app): NoteEntry | undefined {
  const notes = state.notesIndex;
  let byKey = notesByKey.get(notes);
  if (!byKey) {
    byKey = new Map();
    for (const n of notes) {
      const key = pathKey(n.path);
      if (!byKey.has(key)) byKey.set(key, n);
    }
    notesByKey.set(notes, byKey);
  }
  return byKey.get(pathKey(path));
}

/// The comparison form of a tab path; as given on Linux.
export function tabKey(path: string): string {
  return path;
}

/// The tab of exactly this path, else the first whose path is the same one written differently.
export function findTab(path: string, state: AppState = app): Tab | undefined {
  return state.tabs.find((t) => t.path === path) ?? state.tabs.find((t) => samePath(t.path, path));
}

/// The path inside the content folder ("blog/post.md"), or the whole path when it lies outside.
export function contentRelative(path: string, state: AppState = app): string {
  if (state.contentRoot == null) return path;
  const rel = relativeTo(path, state.contentRoot);
  return rel ?? path;
}

const NOTE_EXT = /\.(md|mdx|markdown)$/i;

/// The title shown for a note: its type's title rule, else a non-blank front-matter title, else
/// the name (or the file name) without a Markdown extension.
export function noteTitle(path: string, name?: string, state: AppState = app): string {
  const note = findNote(path, state);
  return note ? indexedNoteTitle(note, name) : (name ?? baseName(path)).replace(NOTE_EXT, '');
}

/// `noteTitle` of a note already taken from the index, without looking it up again (lists of
/// every note would otherwise search the index once per note).
export function indexedNoteTitle(note: NoteEntry, name?: string): string {
  const typed = appHooks.typeTitle?.(note);
  if (typed != null) return typed;
  const title = note.frontmatter?.title;
  if (typeof title === 'string' && title.trim() !== '') return title;
  return (name ?? baseName(note.path)).replace(NOTE_EXT, '');
}
