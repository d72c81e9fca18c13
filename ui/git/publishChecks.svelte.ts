// What the changed posts would bring to the live site unnoticed: frontmatter the build rejects or
// may trip on, links to pages the site does not have, and `%%` comments the site's renderer
// prints. The checks only inform; each run
// replaces the lists, and a newer run's start makes an older run's results count no more.

import { Text } from '@codemirror/state';
import { readFileBytes } from '../core/client';
import { isAtOrInside, joinPath, pathKey, relativeTo } from '../core/paths';
import { app, type NoteEntry } from '../core/state.svelte';
import { findBrokenLinks } from '../links/broken-links';
import { codeMaskedText, findComments } from '../editor/comments';
import { knownPageAddresses } from '../links/forms';
import { collectionName, contentTypeOf, type CollectionDefinition, type EntryNote } from '../core/project/entries';
import { schemaStore } from '../project/schemas.svelte';
import { checkFrontmatterText, frontmatterTextOf } from '../project/schema-check';
import type { Change } from './publishTexts';

export type CheckProblem = { message: string; sure: boolean };
export type ProblemEntry = { path: string; problems: CheckProblem[] };
export type BrokenLinkEntry = { path: string; href: string };
/// A warning as text runs; `code` runs show as code.
export type WarningPart = { text: string; code?: boolean };

/// A matched note with the path the dialog shows for it.
export type MatchedNote = { note: NoteEntry; shown: string };

const isError = (p: CheckProblem) => p.sure !== false;
const READERS = 8;

/// The notes the changes bring along, in index order: a changed note itself, or each note under
/// a changed untracked folder. Deleted files take no part. Paths compare exactly.
export function matchNotes(changes: readonly Change[], notes: readonly NoteEntry[], siteFolder: string): MatchedNote[] {
  const site = pathKey(siteFolder);
  const files = new Map<string, Change>();
  const folders: { key: string; change: Change }[] = [];
  for (const c of changes) {
    if (c.outside || c.status.toLowerCase().startsWith('d')) continue;
    const key = joinPath(site, pathKey(c.path));
    if (c.path.endsWith('/')) folders.push({ key, change: c });
    else if (!files.has(key)) files.set(key, c);
  }
  const out: MatchedNote[] = [];
  for (const note of notes) {
    const key = pathKey(note.path);
    const file = files.get(key);
    if (file) {
      out.push({ note, shown: file.path });
      continue;
    }
    // git lists an untracked folder instead of the files in it, so a note matches one or the other.
    const folder = folders.find((f) => key !== f.key && isAtOrInside(key, f.key));
    if (folder) out.push({ note, shown: relativeTo(note.path, siteFolder) ?? note.path });
  }
  return out;
}

/// The schema problems of notes by their text: notes of no known content type are skipped; a
/// problem that may not break the build is not sure.
export function checkNotesAgainstSchema(notes: readonly { note: NoteEntry; text: string }[]): Map<string, CheckProblem[]> {
  const defs = app.contentTypes as unknown as CollectionDefinition[];
  const out = new Map<string, CheckProblem[]>();
  for (const { note, text } of notes) {
    const def = contentTypeOf(note as unknown as EntryNote, defs);
    if (!def) continue;
    const problems = checkFrontmatterText(frontmatterTextOf(text) ?? '', schemaStore.get(collectionName(def)));
    if (problems.length > 0) out.set(note.path, problems.map((p) => ({ message: p.message, sure: p.uncertain !== true })));
  }
  return out;
}

const commentsRender = () => {
  const d = app.siteDialect as { features?: { comments?: { renders?: unknown } } } | null;
  return d?.features?.comments?.renders === false;
};

class PublishChecks {
  problems = $state.raw<ProblemEntry[]>([]);
  brokenLinks = $state.raw<BrokenLinkEntry[]>([]);
  comments = $state.raw<string[]>([]);
  /// Set when a run has finished all its lists; for the benchmark and tests.
  done = $state(false);
  #run = 0;

  clear() {
    this.#run++;
    this.problems = [];
    this.brokenLinks = [];
    this.comments = [];
    this.done = false;
  }

  /// Runs the checks on a status's changes; failures leave lists empty and say nothing.
  async run(changes: readonly Change[], siteFolder: string): Promise<void> {
    this.clear();
    const mine = this.#run;
    const current = () => mine === this.#run;
    const vault = app.contentRoot;
    if (vault == null) return;
    // The dialog draws its list first; the checks follow.
    await new Promise((r) => setTimeout(r, 0));
    if (!current()) return;
    const matched = matchNotes(changes, app.notesIndex, siteFolder);
    const withComments = commentsRender();
    // A few reads at a time, kept in note order: one by one, each waits out a round trip.
    const texts: (string | null)[] = new Array(matched.length).fill(null);
    let next = 0;
    const reader = async () => {
      while (next < matched.length && current()) {
        const at = next++;
        try {
          texts[at] = new TextDecoder().decode(await readFileBytes(vault, matched[at].note.path));
        } catch {
          /* an unreadable note is left out of the checks */
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(READERS, matched.length) }, reader));
    if (!current()) return;
    const read = matched.flatMap((m, i) => (texts[i] === null ? [] : [{ ...m, text: texts[i]! }]));
    const docs = read.map((r) => Text.of(r.text.split(/\r?\n/)));
    if (withComments) this.comments = read.filter((_, i) => findComments(docs[i]).length > 0).map((r) => r.shown);
    if (app.notesIndex.length > 0) {
      try {
        const known = knownPageAddresses();
        this.brokenLinks = read.flatMap((r, i) =>
          findBrokenLinks(docs[i].toString(), codeMaskedText(docs[i]), known).flatMap((b) => (b.href ? [{ path: r.shown, href: b.href }] : [])),
        );
      } catch {
        this.brokenLinks = [];
      }
    }
    try {
      const found = checkNotesAgainstSchema(read);
      this.problems = read.flatMap((r) => {
        const problems = found.get(r.note.path);
        return problems ? [{ path: r.shown, problems }] : [];
      });
    } catch {
      this.problems = [];
    }
    this.done = true;
  }

  /// The tags after a change's path: a folder row carries those of the notes under it.
  tags(change: Change): { label: string; title?: string }[] {
    const matches = (path: string) => path === change.path || (change.path.endsWith('/') && path.startsWith(change.path));
    const tags: { label: string; title?: string }[] = [];
    const problems = this.problems.filter((p) => matches(p.path)).flatMap((p) => p.problems);
    if (problems.length > 0)
      tags.push({ label: problems.some(isError) ? 'Build error' : 'Build warning', title: problems.map((p) => p.message).join('\n') });
    if (this.brokenLinks.some((b) => matches(b.path))) tags.push({ label: 'Broken link' });
    if (this.comments.some(matches)) tags.push({ label: 'Has comments' });
    return tags;
  }

  /// The warnings to show, in the order problems, broken links, comments.
  warnings(): WarningPart[][] {
    const out: WarningPart[][] = [];
    if (this.problems.length > 0) out.push(problemsWarning(this.problems));
    if (this.brokenLinks.length > 0) out.push(brokenLinksWarning(this.brokenLinks));
    if (this.comments.length > 0) out.push(commentsWarning(this.comments));
    return out;
  }
}

export const publishChecks = new PublishChecks();

const postsHave = (n: number) => (n === 1 ? 'A post you are publishing has' : `${n} posts you are publishing have`);

export function problemsWarning(entries: readonly ProblemEntry[]): WarningPart[] {
  const errored = entries.find((e) => e.problems.some(isError));
  const featured = errored ?? entries[0];
  const problem = errored ? errored.problems.find(isError)! : featured.problems[0];
  const parts: WarningPart[] = [
    {
      text: `${postsHave(entries.length)} ${errored ? "frontmatter your site's build will reject, so the deploy will fail." : "something your site's build may trip on."} In `,
    },
    { text: featured.path, code: true },
    { text: `: ${problem.message}` },
  ];
  const more = featured.problems.length - 1;
  if (more > 0) parts.push({ text: ` It has ${more} more, listed on its tag.` });
  return parts;
}

export function brokenLinksWarning(entries: readonly BrokenLinkEntry[]): WarningPart[] {
  const n = entries.length;
  return [
    { text: `${n === 1 ? 'A link' : `${n} links`} in what you are publishing ${n === 1 ? 'points' : 'point'} to a page your site does not have, such as ` },
    { text: entries[0].href, code: true },
    { text: ' in ' },
    { text: entries[0].path, code: true },
    { text: '. It may have been renamed or deleted.' },
  ];
}

export function commentsWarning(paths: readonly string[]): WarningPart[] {
  const parts: WarningPart[] = [
    { text: `${postsHave(paths.length)} ` },
    { text: '%%comments%%', code: true },
    { text: ' in it, and your site does not remove them, so publishing puts them on the page.' },
  ];
  if (paths.length > 1) parts.push({ text: ' Start with ' }, { text: paths[0], code: true }, { text: '.' });
  return parts;
}

export const warningText = (parts: readonly WarningPart[]) => parts.map((p) => p.text).join('');
