// Pulling and settling a waiting pull from the UI: the calls around the pull and conflict
// commands with the refreshes the UI needs after each, and the pure rules of the conflict
// editor (regions from git's markers, the composed text, when a file is decided).

import {
  gitConflictsCancel,
  gitConflictsFinish,
  gitConflictsStart,
  gitPull,
  type JsonObject,
} from '../core/client';
import * as editor from '../editor/host/host';
import { baseName } from '../core/paths';
import { app, indexedNoteTitle } from '../core/state.svelte';
import { loadContentModel, refreshIndex, refreshTree, saveAllDirty } from '../vault/open';
import { followRepositoryChanges, type MovedPath, type RepositoryChanges } from '../vault/follow-git';
import { unsavedDataForms } from '../data/open-forms';
import { refreshRemote } from './remote.svelte';
import { dataFormatOf, dataTextProblem, repeatedEntryId } from '../data/data-file';
import { isNotePath } from '../core/kinds';
import { frontmatterProblem } from '../core/text/frontmatter-check';

export type ConflictKind = 'none' | 'merge' | 'stash';

export type ConflictFile = {
  path: string;
  mine: string | null;
  theirs: string | null;
  working: string | null;
  text: boolean;
  regions: number;
  hasMine: boolean;
  hasTheirs: boolean;
};

export type ConflictState = {
  kind: ConflictKind;
  files: ConflictFile[];
  message: string;
  changed: string[];
  log: string;
  renamed: MovedPath[];
  prefix: string;
  /// Once the pull is done: the notes it changed whose front matter no longer reads.
  unreadable: string[];
};

export type PullReport = {
  outcome: string;
  ok: boolean;
  message: string;
  files: string[];
  pulled: number;
  rebased: number;
  carried: boolean;
  changed: string[];
  branch: string;
  upstream: string;
  log: string;
  renamed: MovedPath[];
  prefix: string;
  /// The notes the pull changed whose front matter no longer reads.
  unreadable: string[];
};

export type Region = { same: string } | { mine: string; theirs: string };
export type RegionChoice = 'mine' | 'theirs' | 'both' | undefined;
export type FileChoice = 'mine' | 'theirs' | 'edit';

/// What the finish command takes for one file: one side's bytes as they are in git, or a text.
export type Resolution = { path: string; side: 'mine' | 'theirs' } | { path: string; content: string };

const str = (v: unknown) => (typeof v === 'string' ? v : '');
const strOrNull = (v: unknown) => (typeof v === 'string' ? v : null);
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const moves = (v: unknown): MovedPath[] =>
  (Array.isArray(v) ? v : []).flatMap((m) =>
    m && typeof m === 'object' && typeof (m as JsonObject).from === 'string' && typeof (m as JsonObject).to === 'string'
      ? [{ from: (m as JsonObject).from as string, to: (m as JsonObject).to as string }]
      : [],
  );

export function readConflictState(answer: JsonObject): ConflictState {
  const kind = answer.kind === 'merge' || answer.kind === 'stash' ? answer.kind : 'none';
  const files = (Array.isArray(answer.files) ? answer.files : []).flatMap((f): ConflictFile[] => {
    if (!f || typeof f !== 'object' || typeof (f as JsonObject).path !== 'string') return [];
    const o = f as JsonObject;
    return [
      {
        path: o.path as string,
        mine: strOrNull(o.mine),
        theirs: strOrNull(o.theirs),
        working: strOrNull(o.working),
        text: o.text !== false,
        regions: typeof o.regions === 'number' ? o.regions : 1,
        hasMine: o.hasMine === true,
        hasTheirs: o.hasTheirs === true,
      },
    ];
  });
  return {
    kind,
    files,
    message: str(answer.message),
    changed: strings(answer.changed),
    log: str(answer.log),
    renamed: moves(answer.renamed),
    prefix: str(answer.prefix),
    unreadable: strings(answer.unreadable),
  };
}

export function readPullReport(answer: JsonObject): PullReport {
  return {
    outcome: str(answer.outcome),
    ok: answer.ok === true,
    message: str(answer.message),
    files: strings(answer.files),
    pulled: typeof answer.pulled === 'number' ? answer.pulled : 0,
    rebased: typeof answer.rebased === 'number' ? answer.rebased : 0,
    carried: answer.carried === true,
    changed: strings(answer.changed),
    branch: str(answer.branch),
    upstream: str(answer.upstream),
    log: str(answer.log),
    renamed: moves(answer.renamed),
    prefix: str(answer.prefix),
    unreadable: strings(answer.unreadable),
  };
}

export function failedPullReport(outcome: string, message: string): PullReport {
  return {
    outcome,
    ok: false,
    message,
    files: [],
    pulled: 0,
    rebased: 0,
    carried: false,
    changed: [],
    branch: '',
    upstream: '',
    log: '',
    renamed: [],
    prefix: '',
    unreadable: [],
  };
}

// ------------------------------------------------------------------------------------------
// Regions

const isDivider = (line: string) => /^=======\r?\n?$/.test(line);

/// The working text of a conflicted file cut into what both sides share and where they differ,
/// from git's markers. For a "stash" conflict the saved work is the second part. Lines keep their
/// line ends; marker lines and common-ancestor lines belong to no region, nor does a block that
/// never closes.
export function splitConflictRegions(working: string | null, kind: ConflictKind): Region[] {
  const text = working ?? '';
  const lines = text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
  const regions: Region[] = [];
  let same = '';
  let first: string | null = null;
  let second: string | null = null;
  let skip = false;
  for (const line of lines) {
    if (line.startsWith('<<<<<<< ')) {
      if (same !== '') regions.push({ same });
      same = '';
      first = '';
      second = null;
      skip = false;
    } else if (first !== null && second === null && line.startsWith('||||||| ')) {
      skip = true;
    } else if (first !== null && second === null && isDivider(line)) {
      skip = false;
      second = '';
    } else if (second !== null && line.startsWith('>>>>>>> ')) {
      regions.push(kind === 'stash' ? { mine: second, theirs: first! } : { mine: first!, theirs: second });
      first = null;
      second = null;
    } else if (second !== null) second += line;
    else if (first !== null) {
      if (!skip) first += line;
    } else same += line;
  }
  if (same !== '') regions.push({ same });
  return regions;
}

export const choiceRegions = (regions: Region[]) => regions.filter((r) => !('same' in r)).length;

/// "1 place disagrees" for a file with no marked region too.
export function disagreementCount(regions: Region[]): number {
  return Math.max(1, choiceRegions(regions));
}

/// The text of a file put together from the choices, in region order; null while a choice is missing.
/// `both` joins the two sides of a region kept whole, mine first.
export function composeChosenText(
  regions: Region[],
  choices: readonly RegionChoice[],
  both: (mine: string, theirs: string) => string = (mine, theirs) => mine + theirs,
): string | null {
  let out = '';
  let n = 0;
  for (const r of regions) {
    if ('same' in r) {
      out += r.same;
      continue;
    }
    const c = choices[n++];
    if (c === 'mine') out += r.mine;
    else if (c === 'theirs') out += r.theirs;
    else if (c === 'both') out += both(r.mine, r.theirs);
    else return null;
  }
  return out;
}

// Two JSON values or members side by side need a comma between them: each side adding its own
// entry at the end of a list leaves the first without one.
const ENDS_JSON_VALUE = /[}\]"\w][ \t\r\n]*$/;
const STARTS_JSON_VALUE = /^[ \t\r\n]*[{["\w-]/;
function joinJsonSides(mine: string, theirs: string): string {
  const end = ENDS_JSON_VALUE.exec(mine);
  if (!end || !STARTS_JSON_VALUE.test(theirs)) return mine + theirs;
  return mine.slice(0, end.index + 1) + ',' + mine.slice(end.index + 1) + theirs;
}

/// The text of a conflicted file from the choices: in a JSON file, two sides kept whole are
/// joined as two entries of the list or object they stand in.
export function composeFileText(f: ConflictFile, regions: Region[], choices: readonly RegionChoice[]): string | null {
  return composeChosenText(regions, choices, dataFormatOf(f.path) === 'json' ? joinJsonSides : undefined);
}

// Why a text of the file would not read as the site reads it, as the sentence refusing it; null
// when it reads, and for a file that is neither data nor a note. A data file is read strictly as
// its format with each id once in a list of entries, a note's front matter as one YAML mapping.
function readProblem(path: string, text: string): string | null {
  const format = dataFormatOf(path);
  const because = (problem: string) => (problem === '' ? '' : `: ${problem}`);
  if (format !== null) {
    const problem = dataTextProblem(path, text);
    if (problem !== null) return `${path} would not be valid ${format === 'json' ? 'JSON' : 'YAML'} with these choices${because(problem)}.`;
    const id = repeatedEntryId(path, text);
    return id === null ? null : `${path} would hold two entries with the id "${id}" with these choices, and the site keeps only one of them.`;
  }
  if (!isNotePath(path)) return null;
  const problem = frontmatterProblem(text);
  return problem === null ? null : `The front matter of ${path} would not be valid YAML with these choices${because(problem)}.`;
}

// Whether both versions of a conflicted file read, looked at once per file: a conflict's
// versions never change, and the editor asks on every choice.
const bothRead = new WeakMap<ConflictFile, boolean>();
function bothVersionsRead(f: ConflictFile): boolean {
  let both = bothRead.get(f);
  if (both === undefined) {
    both = f.mine !== null && f.theirs !== null && readProblem(f.path, f.mine) === null && readProblem(f.path, f.theirs) === null;
    bothRead.set(f, both);
  }
  return both;
}

/// For a data file or a note whose two versions both read, the sentence refusing a text chosen
/// for it that would not; null when it would, or the file did not read before.
function chosenTextProblem(f: ConflictFile, text: string): string | null {
  return bothVersionsRead(f) ? readProblem(f.path, text) : null;
}

/// Whether "Keep both" is offered for the n-th conflict of a file: not where keeping both sides,
/// the other conflicts as chosen (mine where not yet), leaves a data file or a note's front
/// matter that does not read, as two lines setting one key or two entries with one id do.
export function keepsBothOffered(f: ConflictFile, regions: Region[], choices: readonly RegionChoice[], n: number): boolean {
  if (dataFormatOf(f.path) === null && !isNotePath(f.path)) return true;
  const trial = Array.from({ length: choiceRegions(regions) }, (_, i): RegionChoice => (i === n ? 'both' : (choices[i] ?? 'mine')));
  const text = composeFileText(f, regions, trial);
  return text === null || chosenTextProblem(f, text) === null;
}

/// "Edit" needs a text file with all three texts.
export const canEdit = (f: ConflictFile) => f.text && f.working !== null && f.mine !== null && f.theirs !== null;

export function isDecided(f: ConflictFile, choice: FileChoice | undefined, regionChoices: readonly RegionChoice[], kind: ConflictKind): boolean {
  if (choice === undefined) return false;
  if (choice !== 'edit') return true;
  return composeFileText(f, splitConflictRegions(f.working, kind), regionChoices) !== null;
}

export function canFinish(
  state: ConflictState,
  choices: Readonly<Record<string, FileChoice>>,
  regionChoices: Readonly<Record<string, readonly RegionChoice[]>>,
  busy: boolean,
): boolean {
  if (busy || state.files.length === 0) return false;
  return state.files.every((f) => isDecided(f, choices[f.path], regionChoices[f.path] ?? [], state.kind));
}

/// One resolution per file. A side is sent by name so the core takes that version's bytes from
/// git (binary files, modes and CR LF come back exactly); only an edit sends a text.
export function resolutionsFor(
  state: ConflictState,
  choices: Readonly<Record<string, FileChoice>>,
  regionChoices: Readonly<Record<string, readonly RegionChoice[]>>,
): Resolution[] {
  return state.files.map((f) => {
    const choice = choices[f.path];
    if (choice === 'edit') {
      const text = composeFileText(f, splitConflictRegions(f.working, state.kind), regionChoices[f.path] ?? []);
      return { path: f.path, content: text ?? '' };
    }
    return { path: f.path, side: choice === 'theirs' ? 'theirs' : 'mine' };
  });
}

/// The sentence refusing the first composed text that would leave a data file unreadable, or
/// null: nothing is sent to git while one would.
export function refusedResolution(state: ConflictState, resolutions: readonly Resolution[]): string | null {
  for (const r of resolutions) {
    if (!('content' in r)) continue;
    const f = state.files.find((file) => file.path === r.path);
    const problem = f ? chosenTextProblem(f, r.content) : null;
    if (problem !== null) return problem;
  }
  return null;
}

/// A note's title when the notes index holds the file, else its file name.
export function conflictDisplayName(path: string): string {
  const tail = '/' + path;
  const note = app.notesIndex.find((n) => n.path.endsWith(tail));
  return note ? indexedNoteTitle(note) : baseName(path);
}

// ------------------------------------------------------------------------------------------
// Operations

const CONTENT_CONFIG = /(^|\/)(content\.config|content\/config)\.(js|ts|mjs|mts)$/;
export const isContentConfigPath = (path: string) => CONTENT_CONFIG.test(path) || /(^|\/)\.wexa\//.test(path);
const DATA_FILE = /\.(json|ya?ml|toml)$/i;

const errorText = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));
const ignoring = async (step: () => Promise<unknown>) => {
  try {
    await step();
  } catch {
    /* a refresh that fails leaves the old view; the command's answer still counts */
  }
};

/// Saves what can be saved before git touches the files; a sentence naming the tabs that stay
/// unsaved, or null.
export async function saveForGit(purpose: 'pull' | 'publish'): Promise<string | null> {
  editor.flushAutosave();
  await saveAllDirty();
  // A data editor's form is saved only by its own Save, which checks the entry first: one
  // holding typing is named like a tab that stays unsaved.
  const unsaved = [...app.tabs.filter((t) => t.dirty || editor.isDirty(t.path)).map((t) => t.name), ...unsavedDataForms()];
  if (unsaved.length === 0) return null;
  const names = unsaved.join(', ');
  return purpose === 'pull'
    ? `Save or close ${names} before pulling. Nothing was pulled.`
    : `Save or close ${names} before publishing. Nothing was published.`;
}

async function afterChange(root: string, changes: RepositoryChanges) {
  const paths = [...changes.changed, ...changes.renamed.flatMap((m) => [m.from, m.to])];
  if (paths.length === 0) return;
  await ignoring(() => followRepositoryChanges(root, changes));
  // Data files feed the learned model too, so a changed one relearns it like a config does.
  if (paths.some(isContentConfigPath) || paths.some((p) => DATA_FILE.test(p))) await ignoring(() => loadContentModel());
  await ignoring(() => refreshTree());
  await ignoring(() => refreshIndex());
}

async function afterConflictCommand(root: string, state: ConflictState): Promise<ConflictState> {
  const changed = [...new Set([...state.changed, ...state.files.map((f) => f.path)])];
  await afterChange(root, { prefix: state.prefix, changed, renamed: state.renamed });
  if (state.kind === 'none') await ignoring(() => refreshRemote(false));
  return state;
}

export async function startConflicts(root: string): Promise<ConflictState> {
  const unsaved = await saveForGit('pull');
  if (unsaved !== null) throw new Error(unsaved);
  return afterConflictCommand(root, readConflictState(await gitConflictsStart(root)));
}

export async function finishConflicts(root: string, resolutions: Resolution[]): Promise<ConflictState> {
  return afterConflictCommand(root, readConflictState(await gitConflictsFinish(root, resolutions)));
}

export async function cancelConflicts(root: string): Promise<ConflictState> {
  return afterConflictCommand(root, readConflictState(await gitConflictsCancel(root)));
}

/// A pull that never throws: every way it can end is a report.
export async function pullFromRemote(root: string): Promise<PullReport> {
  const unsaved = await saveForGit('pull');
  if (unsaved !== null) return failedPullReport('unsaved', unsaved);
  let report: PullReport;
  try {
    report = readPullReport(await gitPull(root));
  } catch (e) {
    report = failedPullReport('failed', errorText(e).replaceAll('\\\\?\\', ''));
  }
  await afterChange(root, report);
  await ignoring(() => refreshRemote(false));
  return report;
}
