// The publish dialog's state and actions: loading the status, publishing, pulling and handing a
// waiting pull to the conflict editor. Every action runs in the "syncing" stage, which ignores
// a second action and keeps the dialog open until the running one ends.

import { invoke } from '../core/bridge';
import { gitConflicts } from '../core/client';
import { settings } from '../core/prefs/settings.svelte';
import { forgetThemeUndo } from '../theme_update/themeUpdate.svelte';
import { pullFromRemote, readConflictState, saveForGit, startConflicts, type ConflictState, type PullReport } from './conflicts';
import { publishChecks } from './publishChecks.svelte';
import {
  automaticMessage,
  classifyUnavailable,
  COMMITTED_HERE,
  publishBlocked,
  readGitStatus,
  type Change,
  type GitStatus,
  type Unavailable,
  unreadableAfterPull,
} from './publishTexts';
import { refreshRemote } from './remote.svelte';

export type Stage = 'loading' | 'unavailable' | 'ready' | 'syncing' | 'success' | 'pull-error' | 'error' | 'conflicts';

// The dialog is the one caller of these two, so they are spelled here.
const gitStatus = (root: string, content: string | null) => invoke<Record<string, unknown>>('git_status', { root, content });
const gitSync = (root: string, message: string, only: string[] | null) => invoke<string>('git_sync', { root, message, only });

const errorText = (e: unknown) => (e instanceof Error ? e.message : e == null ? '' : String(e));

export class PublishSession {
  stage = $state<Stage>('loading');
  status = $state.raw<GitStatus | null>(null);
  unavailable = $state<Unavailable>('other');
  unavailableText = $state('');
  pulling = $state(false);
  pullReport = $state.raw<PullReport | null>(null);
  waiting = $state.raw<ConflictState | null>(null);
  startError = $state('');
  note = $state('');
  /// What the note warns of: the notes a pull left with front matter that does not read.
  noteWarning = $state('');
  message = $state('');
  lastAutomatic = $state('');
  log = $state('');
  publishError = $state('');
  detailsOpen = $state(false);
  onlyContent = $state(false);

  readonly root: string;
  readonly content: string | null;

  constructor(root: string, content: string | null) {
    this.root = root;
    this.content = content;
  }

  /// Every change git lists, the submodules' own included.
  get listed(): Change[] {
    return this.status?.changes ?? [];
  }
  /// What a publish can send: not the changes inside a submodule.
  get changes(): Change[] {
    return this.listed.filter((c) => !c.insideSubmodule);
  }
  get submoduleChanges(): Change[] {
    return this.listed.filter((c) => c.insideSubmodule);
  }
  get contentChanges(): Change[] {
    return this.changes.filter((c) => !c.outside);
  }
  get outsideChanges(): Change[] {
    return this.changes.filter((c) => c.outside);
  }
  get leavingOut(): boolean {
    return this.onlyContent && this.outsideChanges.length > 0;
  }
  get countToPublish(): number {
    return this.leavingOut ? this.contentChanges.length : this.changes.length;
  }
  get ahead(): number {
    return this.status?.ahead ?? 0;
  }
  get behind(): number {
    return this.status?.behind ?? 0;
  }
  get nothingLeft(): boolean {
    return this.countToPublish === 0 && this.ahead === 0;
  }
  /// The sentence that says why nothing can be published now, or null.
  get blocked(): string | null {
    return publishBlocked(this.status);
  }
  get canPublish(): boolean {
    return (this.changes.length > 0 || this.ahead > 0) && this.blocked === null;
  }

  private automatic(): string {
    return automaticMessage(this.countToPublish, settings.commitTemplate, this.leavingOut ? this.contentChanges : this.changes);
  }

  private followCount() {
    const text = this.automatic();
    this.message = text;
    this.lastAutomatic = text;
  }

  async open(pullOnOpen: boolean): Promise<void> {
    try {
      const state = readConflictState(await gitConflicts(this.root));
      if (state.kind !== 'none') {
        this.waiting = state;
        this.stage = 'conflicts';
        return;
      }
    } catch {
      /* no waiting pull known: go on as usual */
    }
    if (pullOnOpen) return this.pull();
    await saveForGit('publish');
    await this.loadStatus();
  }

  async loadStatus(): Promise<void> {
    this.stage = 'loading';
    let status: GitStatus;
    try {
      status = readGitStatus(await gitStatus(this.root, this.content));
    } catch (e) {
      this.unavailableText = errorText(e).replaceAll('\\\\?\\', '');
      this.unavailable = classifyUnavailable(this.unavailableText);
      this.stage = 'unavailable';
      return;
    }
    this.status = status;
    void publishChecks.run(this.changes, this.root).catch(() => {});
    if (this.message.trim() === '' || this.message === this.lastAutomatic) this.followCount();
    this.stage = 'ready';
    const answer = await refreshRemote(true);
    if (answer && answer.upstream !== '' && answer.branch === status.branch && this.stage === 'ready' && this.status === status)
      this.status = { ...status, ahead: answer.ahead, behind: answer.behind };
  }

  toggleOnlyContent() {
    const following = this.message === this.lastAutomatic;
    this.onlyContent = !this.onlyContent;
    if (following) this.followCount();
  }

  async publish(): Promise<void> {
    if (this.stage === 'syncing' || !this.canPublish) return;
    if (this.changes.length > 0 && (this.message.trim() === '' || this.nothingLeft)) return;
    // The last try committed before it failed: this one only brings in and sends up.
    const committed = this.stage === 'error' && !this.pulling && this.publishError.includes(COMMITTED_HERE);
    this.pulling = false;
    this.note = '';
    this.noteWarning = '';
    this.stage = 'syncing';
    this.publishError = '';
    const unsaved = await saveForGit('publish');
    if (unsaved !== null) {
      this.publishError = unsaved;
      this.stage = 'error';
      return;
    }
    try {
      let only: string[] | null = committed ? [] : null;
      if (this.leavingOut && !committed) {
        const again = readGitStatus(await gitStatus(this.root, this.content));
        only = again.changes.filter((c) => !c.outside && !c.insideSubmodule).flatMap((c) => (c.origPath !== undefined ? [c.path, c.origPath] : [c.path]));
      }
      this.log = await gitSync(this.root, this.message, only);
      forgetThemeUndo();
      this.detailsOpen = false;
      this.stage = 'success';
    } catch (e) {
      this.publishError = errorText(e);
      this.detailsOpen = false;
      this.stage = 'error';
    }
  }

  async pull(): Promise<void> {
    if (this.stage === 'syncing') return;
    this.pulling = true;
    this.note = '';
    this.noteWarning = '';
    this.stage = 'syncing';
    const report = await pullFromRemote(this.root);
    this.pullReport = report;
    this.detailsOpen = false;
    if (!report.ok) {
      this.stage = 'pull-error';
      return;
    }
    this.note = report.message;
    this.noteWarning = unreadableAfterPull(report.unreadable) ?? '';
    await this.loadStatus();
  }

  async chooseVersions(): Promise<void> {
    if (this.stage === 'syncing') return;
    this.pulling = true;
    this.startError = '';
    this.stage = 'syncing';
    try {
      const state = await startConflicts(this.root);
      this.pullReport = null;
      if (state.kind === 'none') {
        this.note = state.message;
        this.noteWarning = unreadableAfterPull(state.unreadable) ?? '';
        await this.loadStatus();
        return;
      }
      this.waiting = state;
      this.stage = 'conflicts';
    } catch (e) {
      this.startError = errorText(e).replace(/^Error:\s*/, '');
      if (this.pullReport) this.stage = 'pull-error';
      else {
        this.publishError = this.startError;
        this.stage = 'error';
      }
    }
  }

  /// Back from a failed pull to the status.
  back(): Promise<void> {
    this.pullReport = null;
    return this.loadStatus();
  }

  /// The conflict editor handed control back.
  conflictsDone(message: string, unreadable: readonly string[] = []): Promise<void> {
    this.waiting = null;
    this.note = message;
    this.noteWarning = unreadableAfterPull(unreadable) ?? '';
    return this.loadStatus();
  }

  get closable(): boolean {
    return this.stage !== 'syncing';
  }
}
