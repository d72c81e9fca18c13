// One function per core command, so features never spell command names or argument keys. Keys go
// in the order the core reads them; optionals the caller leaves out travel as null. Nothing is
// caught, cached or retried here: answers and rejections reach the caller as the core gave them.
//
// Called directly by their features instead: prefs_get and prefs_set (the settings store),
// reveal_window (the boot), git_status and git_sync (publish), search_notes (search) and
// check_external_links (the link audit). Never called by the UI: unwatch_vault, read_data_file,
// write_data_file, spell_user_words, spell_remove and reap_orphan_dev_server.

import { invoke, shell, type DialogOptions } from './bridge';

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: unknown };

export type FileKindName = 'markdown' | 'image' | 'audio' | 'video' | 'pdf' | 'text' | 'other';

/// One file or folder of the vault listing; `kind` for files only, `children` for folders only.
export type VaultEntry = {
  name: string;
  path: string;
  isDir: boolean;
  kind?: FileKindName;
  modifiedMs: number;
  createdMs: number;
  children?: VaultEntry[];
  /// A folder deeper than the listing goes: what it holds is not listed.
  pastBound?: boolean;
};

export type NoteSummary = {
  path: string;
  relPath: string;
  folder: string;
  name: string;
  modifiedMs: number;
  frontmatter: Record<string, unknown> | null;
};

export type NoteText = { path: string; relPath: string; text: string };
export type TagCount = { tag: string; count: number };
export type RewriteReport = { changed: string[]; skipped: string[] };
export type TrashResult = { outcome: 'trashed' | 'missing' | 'locked' | 'denied' | 'failed'; [key: string]: unknown };

export type ProjectInfo = {
  root: string;
  hasAstro: boolean;
  packageManager: string;
  packageManagerSource?: string;
  trailingSlash?: string;
  base?: string;
  site?: string;
  buildFormat?: string;
  siteTitle?: string;
  titlePrefix?: string;
  titleSuffix?: string;
  titleTemplate?: string;
};

export type SiteConfigs = {
  siteConfig: string | null;
  astroConfig: string | null;
  contentConfig: string | null;
  hasConfigMarkers: boolean;
};

export type ReadWexaJson = { data: JsonObject | null; problem: string | null };

export type StockSearch = {
  provider: string;
  query: string;
  page: number;
  orientation: string;
  apiKey: string;
  proxy: string;
};

const orNull = <T>(v: T | undefined | null): T | null => (v === undefined ? null : v);

// Subsystem 1: operating-system commands

export const openUrl = (url: string) => invoke<null>('open_url', { url });
export const revealInExplorer = (path: string) => invoke<null>('reveal_in_explorer', { path });
export const openTerminal = (dir: string, app?: string | null) => {
  const name = app?.trim();
  return invoke<null>('open_terminal', { dir, app: name ? name : null });
};
export const openNewInstance = (vault?: string | null) => invoke<null>('open_new_instance', { vault: orNull(vault) });
export const canSelfUpdate = () => invoke<boolean>('can_self_update');

// Subsystem 2: vault, note files and front matter

export const listVault = (path: string, includeHidden = false) =>
  invoke<VaultEntry[]>('list_vault', { path, includeHidden });
/// A folder inside the open project, listed without ever opening it as the project.
export const listProjectFolder = (path: string, includeHidden = false) =>
  invoke<VaultEntry[]>('list_project_folder', { path, includeHidden });
export const startupVault = () => invoke<string | null>('startup_vault');
export const pathExists = (path: string) => invoke<boolean>('path_exists', { path });
export const scanNotes = (vault: string) => invoke<NoteSummary[]>('scan_notes', { vault });
export const readNotes = (vault: string) => invoke<NoteText[]>('read_notes', { vault });
export const watchVault = (vault: string) => invoke<null>('watch_vault', { vault });
export const readNote = (vault: string, path: string) => invoke<string>('read_note', { vault, path });
/// With `expected` (the text last read or written), the file is replaced only while it still
/// holds that text; otherwise the save fails with the changed-on-disk sentence.
export const writeNote = (vault: string, path: string, content: string, expected?: string | null) =>
  invoke<null>('write_note', { vault, path, content, ...(expected != null ? { expected } : {}) });
export const writeTextFile = (vault: string, path: string, content: string, projectRoot?: string | null, expected?: string | null) =>
  invoke<null>('write_text_file', { vault, path, content, projectRoot: orNull(projectRoot), ...(expected != null ? { expected } : {}) });
export const readFileBytes = async (vault: string, path: string, projectRoot?: string | null) =>
  toBytes(await invoke<unknown>('read_file_bytes', { vault, path, projectRoot: orNull(projectRoot) }));
export const createNote = (vault: string, name: string) => invoke<string>('create_note', { vault, name });
/// `bytes` travels as given; callers pass a plain array of numbers.
export const writeBinaryFile = (vault: string, relDir: string, name: string, bytes: number[]) =>
  invoke<string>('write_binary_file', { vault, relDir, name, bytes });
export const createNoteFile = (vault: string, path: string, content: string) =>
  invoke<null>('create_note_file', { vault, path, content });
export const recreateNote = (vault: string, path: string, content: string) =>
  invoke<null>('recreate_note', { vault, path, content });
export const createNoteAt = (
  vault: string,
  folder: string,
  slug: string,
  fileOrganization: string,
  indexFileName: string,
  content: string,
  extension?: string | null,
  collectionFolder?: boolean | null,
  nest?: boolean | null,
  keepName?: boolean | null,
) =>
  invoke<string>('create_note_at', {
    vault,
    folder,
    slug,
    fileOrganization,
    indexFileName,
    content,
    extension: orNull(extension),
    collectionFolder: orNull(collectionFolder),
    nest: orNull(nest),
    keepName: orNull(keepName),
  });
export const createFolder = (vault: string, relDir: string, name: string) =>
  invoke<string>('create_folder', { vault, relDir, name });
export const findFolderNoteRepairs = (vault: string, indexFileName: string) =>
  invoke<JsonObject[]>('find_folder_note_repairs', { vault, indexFileName });
export const repairFolderNote = (vault: string, folder: string, indexFileName: string) =>
  invoke<string>('repair_folder_note', { vault, folder, indexFileName });
export const renameNote = (vault: string, path: string, newSlug: string) =>
  invoke<string>('rename_note', { vault, path, newSlug });
export const renameFolder = (vault: string, path: string, newName: string) =>
  invoke<string>('rename_folder', { vault, path, newName });
export const duplicateNote = (vault: string, path: string) => invoke<string>('duplicate_note', { vault, path });
export const moveNote = (vault: string, path: string, destDir: string) =>
  invoke<string>('move_note', { vault, path, destDir });
export const duplicateFolder = (vault: string, path: string) => invoke<string>('duplicate_folder', { vault, path });
export const moveFolder = (vault: string, path: string, destDir: string) =>
  invoke<string>('move_folder', { vault, path, destDir });
export const moveFile = (vault: string, path: string, destDir: string) =>
  invoke<string>('move_file', { vault, path, destDir });
export const trashPath = (vault: string, path: string) => invoke<TrashResult>('trash_path', { vault, path });
export const updateFrontmatterValue = (vault: string, path: string, key: string, value: unknown) =>
  invoke<null>('update_frontmatter_value', { vault, path, key, value });
export const listTags = (vault: string) => invoke<TagCount[]>('list_tags', { vault });
export const renameTag = (vault: string, from: string, to: string) =>
  invoke<RewriteReport>('rename_tag', { vault, from, to });

// Subsystem 4: recovery, crash reports, project JSON files

export const saveRecoveryData = (value: unknown) => invoke<null>('save_recovery_data', { value });
export const listRecoveryData = () => invoke<JsonObject[]>('list_recovery_data');
export const clearRecoveryData = (originalPath: string) => invoke<null>('clear_recovery_data', { originalPath });
export const saveCrashReport = (value: unknown) => invoke<null>('save_crash_report', { value });
export const readWexaJson = (vault: string, relPath: string) =>
  invoke<ReadWexaJson>('read_wexa_json', { vault, relPath });
export const writeWexaJson = (vault: string, relPath: string, updates: unknown) =>
  invoke<null>('write_wexa_json', { vault, relPath, updates });

// Subsystem 5: links

export type SearchHit = { path: string; relPath: string; line: number; snippet: string; titleHit: boolean };
export const searchNotes = (vault: string, query: string, limit: number) =>
  invoke<SearchHit[]>('search_notes', { vault, query, limit });
/// The vault's links; with the site's pages (address key -> the note's vault-relative path), a
/// link by address resolves to the page that has it.
export function scanLinks(vault: string, pages?: ReadonlyMap<string, string>) {
  if (!pages || pages.size === 0) return invoke<JsonObject[]>('scan_links', { vault });
  return invoke<JsonObject[]>('scan_links', { vault, addresses: [...pages.keys()], addressPaths: [...pages.values()] });
}
/// A moved page's old and new site address, where its collection gives it one.
export type AddressMove = { from: string; to: string };
/// The address moves of the notes: one pair per note ('' for a note that is no page) while no
/// page has more than one, else each pair naming its note by its old path; nothing when no note
/// is a page.
const addressArgs = (notes: readonly string[], moves: readonly (readonly AddressMove[])[]) => {
  const of = (i: number) => moves[i] ?? [];
  if (notes.every((_, i) => of(i).length === 0)) return {};
  if (notes.every((_, i) => of(i).length <= 1))
    return { oldAddresses: notes.map((_, i) => of(i)[0]?.from ?? ''), newAddresses: notes.map((_, i) => of(i)[0]?.to ?? '') };
  const pairs = notes.flatMap((note, i) => of(i).map((m) => ({ note, ...m })));
  return { oldAddresses: pairs.map((p) => p.from), newAddresses: pairs.map((p) => p.to), addressNotes: pairs.map((p) => p.note) };
};
/// The links to a renamed or moved file; `addresses`: its page's address moves (a page may answer
/// to several addresses).
export const rewriteLinks = (vault: string, oldRel: string, newRel: string, addresses: readonly AddressMove[] = []) =>
  invoke<RewriteReport>('rewrite_links', { vault, oldRel, newRel, ...addressArgs([oldRel], [addresses]) });
/// The links to every note that went with a renamed or moved folder, in one pass over the vault;
/// `notes` are their old vault-relative paths, `addresses` their pages' moves in the same order.
export const rewriteFolderLinks = (
  vault: string,
  oldRel: string,
  newRel: string,
  notes: readonly string[],
  addresses: readonly (readonly AddressMove[])[] = [],
) => invoke<RewriteReport>('rewrite_links', { vault, oldRel, newRel, notes, ...addressArgs(notes, addresses) });

// Subsystem 6: Astro project analysis

export const detectProject = (vault: string) => invoke<ProjectInfo | null>('detect_project', { vault });
export const learnProject = (vault: string, projectRoot: string) =>
  invoke<JsonObject>('learn_project', { vault, projectRoot });
export const resolveContentRoot = (dir: string) => invoke<string>('resolve_content_root', { dir });
/// The core looks for the configuration files itself: `configFileRel` always travels as null.
export const resolveSiteConfigs = (vault: string, projectRoot: string, _configFileRel?: string | null) =>
  invoke<SiteConfigs>('resolve_site_configs', { vault, projectRoot, configFileRel: null });
export const scanSiteConfig = (path: string) => invoke<JsonObject[]>('scan_site_config', { path });
export const patchSiteConfig = (path: string, key: string, value: string, valueKind: string) =>
  invoke<null>('patch_site_config', { path, key, value, valueKind });

// Subsystem 7: site tooling and dev server

export const startDevServer = (root: string, packageManager: string) =>
  invoke<number>('start_dev_server', { root, packageManager });
export const stopDevServer = () => invoke<null>('stop_dev_server');
export const devServerStatus = () => invoke<JsonObject>('dev_server_status');
export const devServerLog = () => invoke<string[]>('dev_server_log');
export const probeRoutes = (base: string, routes: string[]) => invoke<JsonObject>('probe_routes', { base, routes });
export const scanComponents = (projectRoot: string, componentsDir?: string | null) =>
  invoke<JsonObject[]>('scan_components', { projectRoot, componentsDir: orNull(componentsDir) });
export const readAstroSchemas = (projectRoot: string) => invoke<JsonObject[]>('read_astro_schemas', { projectRoot });
export const listCssSnippets = (vault: string, overrides: Record<string, boolean>) =>
  invoke<JsonObject[]>('list_css_snippets', { vault, overrides });
export const snippetsDir = (vault: string) => invoke<string>('snippets_dir', { vault });
export const listStylesheets = (vault: string, projectRoot: string) =>
  invoke<string[]>('list_stylesheets', { vault, projectRoot });
export const runAstroSync = (root: string, packageManager: string) =>
  invoke<string>('run_astro_sync', { root, packageManager });

// Subsystem 8: git

export const gitPull = (root: string) => invoke<JsonObject>('git_pull', { root });
export const gitRemoteStatus = (root: string, fetch: boolean) => invoke<JsonObject>('git_remote_status', { root, fetch });
export const gitConflicts = (root: string) => invoke<JsonObject>('git_conflicts', { root });
export const gitConflictsStart = (root: string) => invoke<JsonObject>('git_conflicts_start', { root });
export const gitConflictsFinish = (root: string, resolutions: unknown[]) =>
  invoke<JsonObject>('git_conflicts_finish', { root, resolutions });
export const gitConflictsCancel = (root: string) => invoke<JsonObject>('git_conflicts_cancel', { root });

// Subsystem 9: images and spelling

export const downloadImage = (vault: string, relDir: string, nameHint: string, url: string) =>
  invoke<string>('download_image', { vault, relDir, nameHint, url });
export const importImage = (vault: string, relDir: string, nameHint: string, sourceAbs: string) =>
  invoke<string>('import_image', { vault, relDir, nameHint, sourceAbs });
export const searchStockImages = (q: StockSearch) =>
  invoke<JsonObject[]>('search_stock_images', {
    provider: q.provider,
    query: q.query,
    page: q.page,
    orientation: q.orientation,
    apiKey: q.apiKey,
    proxy: q.proxy,
  });
export const spellCheck = (words: string[]) => invoke<number[]>('spell_check', { words });
export const spellSuggest = (word: string) => invoke<string[]>('spell_suggest', { word });
export const spellAdd = (word: string) => invoke<null>('spell_add', { word });

// Subsystem 10: theme updates. An undefined `choice` or `content` is left out, which the core
// reads as none.

const defined = (o: Record<string, unknown>) =>
  Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined));

export const themeDetect = (root: string, choice?: string | null) =>
  invoke<JsonObject | null>('theme_detect', defined({ root, choice }));
export const themeCheck = (root: string, choice?: string | null) =>
  invoke<JsonObject>('theme_check', defined({ root, choice }));
export const themePrepare = (root: string, choice?: string | null, content?: string | null) =>
  invoke<JsonObject>('theme_prepare', defined({ root, choice, content }));
export const themeApply = (root: string) => invoke<JsonObject>('theme_apply', { root });
export const themeRun = (root: string, packageManager: string, step: string) =>
  invoke<string>('theme_run', { root, packageManager, step });
export const themeFinish = (root: string, touched: string[], added: string[], message: string) =>
  invoke<JsonObject>('theme_finish', { root, touched, added, message });
export const themeUndo = (
  root: string,
  before: string,
  touched: string[],
  added: string[],
  committed: boolean,
  message: string,
) => invoke<null>('theme_undo', { root, before, touched, added, committed, message });

// The native file dialog. A folder picked here is also granted by the core.

/// The picked path, a list of paths when several may be picked, or null when cancelled.
export const openDialog = (options: DialogOptions = {}) => shell.openDialog(options);

function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error('read_file_bytes answered something that is not bytes');
}
