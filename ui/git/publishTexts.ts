// The publish dialog's words: the automatic commit message, why git cannot be used here, the
// outside-content warning and the plurals they share.

import { listed } from '../core/text/listed';

/// `insideSubmodule`: a submodule whose own files changed, which cannot be published from here.
export type Change = { path: string; status: string; origPath?: string; outside: boolean; insideSubmodule?: true };
export type GitStatus = { branch: string; ahead: number; behind: number; changes: Change[]; operation?: string };
export type Unavailable = 'unsafe' | 'not-repo' | 'no-git' | 'other';

const plural = (n: number, word: string, many = word + 's') => (n === 1 ? word : many);
export const commitsPhrase = (n: number) => `${n} ${plural(n, 'commit')}`;
export const filesPhrase = (n: number) => `${n} ${plural(n, 'file')}`;

export function readGitStatus(answer: Record<string, unknown>): GitStatus {
  const changes = (Array.isArray(answer.changes) ? answer.changes : []).flatMap((c): Change[] => {
    if (!c || typeof c !== 'object' || typeof c.path !== 'string') return [];
    const change: Change = { path: c.path, status: typeof c.status === 'string' ? c.status : '', outside: c.outside === true };
    if (typeof c.origPath === 'string') change.origPath = c.origPath;
    if (c.insideSubmodule === true) change.insideSubmodule = true;
    return [change];
  });
  const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  const status: GitStatus = { branch: typeof answer.branch === 'string' ? answer.branch : '', ahead: n(answer.ahead), behind: n(answer.behind), changes };
  if (typeof answer.operation === 'string' && answer.operation !== '') status.operation = answer.operation;
  return status;
}

// What git's status names the head when it is on no branch.
const DETACHED = '(detached)';

/// Why nothing can be published from this status: a merge or rebase under way, or a head on no
/// branch, where a commit would land that no publish can take. Null when publishing can go on.
export function publishBlocked(status: GitStatus | null): string | null {
  if (status?.operation)
    return `Git is in the middle of ${status.operation} in this repository. Finish it or abort it in a terminal, then publish.`;
  if (status?.branch === DETACHED)
    return 'This repository is not on a branch (a detached HEAD), so a commit would belong to no branch. Check out a branch in a terminal first, then publish.';
  return null;
}

export function classifyUnavailable(error: string): Unavailable {
  const t = error.toLowerCase();
  if (t.includes('dubious ownership') || t.includes('safe.directory')) return 'unsafe';
  if (t.includes('not a git repository')) return 'not-repo';
  if (t.includes('failed to run git') && ['not found', 'cannot find', 'os error 2', 'no such file'].some((w) => t.includes(w))) return 'no-git';
  return 'other';
}

export const NO_GIT_HINT = "Install Git with your system's package manager (for example `sudo apt install git`), then restart Wexa.";

const pad = (n: number) => String(n).padStart(2, '0');
export const localDate = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function fileName(path: string): string {
  const trimmed = path.replace(/\/+$/, '');
  return trimmed.slice(trimmed.lastIndexOf('/') + 1);
}

/// The message proposed for `n` files: the user's template when there is one, else the plain
/// sentence. `names` are the changes the message is about.
export function automaticMessage(n: number, template: string, changes: readonly Change[], now = new Date()): string {
  const date = localDate(now);
  const t = template.trim();
  if (t === '') return `Update content: ${filesPhrase(n)} changed (${date})`;
  const names = changes.map((c) => fileName(c.path)).filter((s) => s !== '');
  const list = names.length > 5 ? `${names.slice(0, 5).join(', ')} and ${names.length - 5} more` : names.join(', ');
  return t.replaceAll('{{date}}', date).replaceAll('{{numFiles}}', String(n)).replaceAll('{{files}}', list);
}

const inObsidian = (p: string | undefined) => p !== undefined && p.split('/').some((part) => part.toLowerCase() === '.obsidian');

export function outsidePhrase(outside: readonly Change[]): string {
  return outside.some((c) => inObsidian(c.path) || inObsidian(c.origPath))
    ? "outside the content folder or in Obsidian's settings"
    : 'outside the content folder';
}

/// The outside change the warning names: a site config first, then one that is not hidden.
export function examplePath(outside: readonly Change[]): string {
  const files = outside.filter((c) => !c.path.endsWith('/'));
  const pick =
    files.find((c) => fileName(c.path).startsWith('astro.config.')) ?? files.find((c) => !fileName(c.path).startsWith('.')) ?? outside[0];
  return pick?.path ?? '';
}

/// The warning's words before and after the example path, for changes that are not left out.
export function outsideWarning(total: number, outside: readonly Change[]): { lead: string; tail: string } {
  const n = outside.length;
  const lead = n === 1 && total === 1 ? 'This change is' : n === total ? `All ${total} changes are` : `${n} of these changes ${plural(n, 'is', 'are')}`;
  return {
    lead: `${lead} ${outsidePhrase(outside)}, such as `,
    tail: '. That is site code or settings rather than writing, and publishing sends it live with your changes.',
  };
}

export function leavingOutWarning(outside: readonly Change[]): string {
  const n = outside.length;
  return `Leaving out ${filesPhrase(n)} ${outsidePhrase(outside)}. ${n === 1 ? 'It stays' : 'They stay'} changed on this computer and ${plural(n, 'is', 'are')} not published.`;
}

export function leftOutAfterPublish(outside: readonly Change[]): string {
  const n = outside.length;
  return `${filesPhrase(n)} ${outsidePhrase(outside)} ${plural(n, 'was', 'were')} left out and ${plural(n, 'is', 'are')} still changed on this computer.`;
}

/// What the dialog says of submodules whose own files changed, instead of listing them as going out.
export function submoduleNote(subs: readonly Change[]): string {
  const paths = subs.map((c) => c.path);
  const one = paths.length === 1;
  const named = listed(paths);
  return one
    ? `${named} is a separate repository inside this site (a submodule), and files inside it changed. Those changes cannot be published from here: commit and push them in ${named} itself, then publish.`
    : `${named} are separate repositories inside this site (submodules), and files inside them changed. Those changes cannot be published from here: commit and push them in each of them, then publish.`;
}

export function cleanTitle(ahead: number, behind: number): string {
  if (ahead > 0) return 'Saved, ready to send';
  if (behind > 0) return 'Nothing to publish';
  return 'Everything is published';
}

const unpushed = (n: number) => `${n} unpushed ${plural(n, 'commit')}`;

export function cleanLine(ahead: number, behind: number): string {
  if (ahead > 0 && behind > 0) return `${unpushed(ahead)} and ${commitsPhrase(behind)} to pull.`;
  if (ahead > 0) return `${unpushed(ahead)} waiting to go up.`;
  if (behind > 0) return `${commitsPhrase(behind)} to pull from the remote.`;
  return 'Your working tree is clean and in sync.';
}

export function pullHintText(behind: number, upstream: string): string {
  return `${commitsPhrase(behind)} on ${upstream || 'the remote'} to pull. Click to pull them.`;
}

export const CHANGED_BOTH = 'changed both on this computer and on the remote';

/// A failed publish's first paragraph, what the user reads, and the rest (git's own text) for
/// Details.
export function publishErrorParts(error: string): { lead: string; details: string } {
  const paragraphs = error.split(/\r?\n[ \t]*\r?\n/);
  return { lead: paragraphs[0], details: paragraphs.slice(1).join('\n\n') };
}

/// A publish stopped by changes on both sides: its first paragraph pointed at the editor, and
/// the rest for Details.
export function changedBothParts(error: string): { lead: string; details: string } {
  const { lead, details } = publishErrorParts(error);
  return { lead: lead.replace(' Pull, then Choose versions, to settle it.', ' Choose versions to settle it.'), details };
}

/// Said by a publish that failed after its commit: a Retry only pulls and pushes.
export const COMMITTED_HERE = 'Your change is committed on this computer and not yet published.';

/// The closing note of a publish that linked the branch to one on the remote, from its log.
export function upstreamNote(log: string): string {
  const gone = /^\[upstream\] (.+) was gone from the remote, so it went up again as (.+)$/m.exec(log);
  if (gone) return `The branch ${gone[1]} was gone from the remote, so Wexa published it there again as a new branch, ${gone[2]}.`;
  const m = /^\[upstream\] (.+) now follows (.+)$/m.exec(log);
  return m ? `The branch ${m[1]} had nothing to follow on the remote, so Wexa set it to follow ${m[2]}.` : '';
}

export function pullErrorTitle(outcome: string): string {
  return outcome === 'stash-kept' || outcome === 'stuck' ? 'The pull needs attention' : 'Nothing was pulled';
}

export const CHOOSE_OUTCOMES = ['conflict', 'overlap', 'resolving'];
export const RETRY_OUTCOMES = ['auth', 'access', 'offline', 'failed', 'unsaved', 'not-found'];

export function statusLetter(status: string): string {
  const s = status.toLowerCase();
  if (s.startsWith('a')) return 'A';
  if (s.startsWith('d')) return 'D';
  if (s.startsWith('u')) return 'U';
  if (s.startsWith('r')) return 'R';
  return 'M';
}

/// The line a pull adds when notes it changed hold front matter that does not read; null for none.
export function unreadableAfterPull(paths: readonly string[]): string | null {
  if (paths.length === 0) return null;
  return `After the pull, the front matter of ${listed(paths)} does not read, so your site's build will fail. Fix it in source mode before you publish.`;
}
