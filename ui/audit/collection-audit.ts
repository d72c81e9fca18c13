// The audit of a whole collection: every entry of a content type read through the core one after
// another, audited, and checked for titles, descriptions and page addresses that several entries
// share. Progress is reported per entry and the run stops as soon as its caller moved on.

import { readNote } from '../core/client';
import { splitNoteFrontmatter } from '../core/text/frontmatter-split';
import type { NoteEntry } from '../core/state.svelte';
import { linkIndexFor, type LinkRecord } from '../links/link-cache';
import { entriesOfType, entryTitle, isDraftEntry, noteRoute, type CollectionDefinition } from '../core/project/entries';
import { descriptionFieldOf, entryAuditInput } from './audit-input';
import { auditEntry, type SeoAudit, type SeoThresholds, type TitleParts } from './seo-audit';

export type CrossIssue = 'Duplicate title' | 'Duplicate description' | 'Duplicate URL';

export type CollectionAuditEntry = {
  path: string;
  title: string;
  url: string;
  draft: boolean;
  audit: SeoAudit;
  crossIssues: CrossIssue[];
};

export type CollectionAudit = {
  typeId: string;
  typeName: string;
  score: number;
  entries: CollectionAuditEntry[];
  unreadable: string[];
  skippedDrafts: number;
};

export type CollectionAuditOptions = {
  publishedOnly: boolean;
  thresholds: SeoThresholds;
  titleParts: TitleParts;
  onProgress?: (done: number, total: number) => void;
  cancelled?: () => boolean;
};

export type Band = 'good' | 'ok' | 'bad';

export function scoreBand(score: number): Band {
  return score >= 80 ? 'good' : score >= 60 ? 'ok' : 'bad';
}

/// The comparison form of a title, description or address: trimmed, lower case, spaces collapsed.
export function duplicateKey(text: string): string {
  return text.trim().toLowerCase().replace(/\s+/g, ' ');
}

const textValue = (v: unknown) => (typeof v === 'string' ? v : '');

export async function auditCollection(
  contentRoot: string,
  notes: readonly NoteEntry[],
  type: CollectionDefinition,
  types: readonly CollectionDefinition[],
  opts: CollectionAuditOptions,
): Promise<CollectionAudit> {
  const all = entriesOfType(notes, type, types);
  let links: LinkRecord[] | null = null;
  try {
    links = await linkIndexFor(contentRoot);
  } catch {
    // Without the index the internal-link check stays unchecked.
  }
  const drafts = opts.publishedOnly && type.hasDraftStatus;
  const todo = drafts ? all.filter((n) => !isDraftEntry(n, type)) : all;
  const result: CollectionAudit = {
    typeId: type.id,
    typeName: type.name,
    score: 0,
    entries: [],
    unreadable: [],
    skippedDrafts: all.length - todo.length,
  };
  const titles = new Map<string, number>();
  const descriptions = new Map<string, number>();
  const urls = new Map<string, number>();
  const note = (map: Map<string, number>, text: string) => {
    const key = duplicateKey(text);
    if (key !== '') map.set(key, (map.get(key) ?? 0) + 1);
  };
  const shared = (map: Map<string, number>, text: string) => (map.get(duplicateKey(text)) ?? 0) > 1;
  const descriptionsByPath = new Map<string, string>();

  for (let i = 0; i < todo.length; i++) {
    if (opts.cancelled?.()) break;
    const entry = todo[i];
    let text: string;
    try {
      text = await readNote(contentRoot, entry.path);
    } catch {
      result.unreadable.push(entry.path);
      opts.onProgress?.(i + 1, todo.length);
      continue;
    }
    const frontmatter = entry.frontmatter ?? {};
    const input = entryAuditInput({
      note: entry,
      frontmatter,
      body: splitNoteFrontmatter(text).body,
      type,
      thresholds: opts.thresholds,
      links,
      titleParts: opts.titleParts,
    });
    const title = entryTitle(entry, type);
    const description = textValue(frontmatter[descriptionFieldOf(type, frontmatter)]);
    const url = noteRoute(entry, type);
    note(titles, title);
    note(descriptions, description);
    note(urls, url);
    descriptionsByPath.set(entry.path, description);
    result.entries.push({
      path: entry.path,
      title,
      url,
      draft: type.hasDraftStatus && isDraftEntry(entry, type),
      audit: auditEntry(input),
      crossIssues: [],
    });
    opts.onProgress?.(i + 1, todo.length);
  }

  for (const e of result.entries) {
    if (shared(titles, e.title)) e.crossIssues.push('Duplicate title');
    const description = descriptionsByPath.get(e.path) ?? '';
    if (description.trim() !== '' && shared(descriptions, description)) e.crossIssues.push('Duplicate description');
    if (shared(urls, e.url)) e.crossIssues.push('Duplicate URL');
  }
  const n = result.entries.length;
  result.score = n === 0 ? 0 : Math.floor(result.entries.reduce((s, e) => s + e.audit.score, 0) / n + 0.5);
  return result;
}

export type IssueCount = { label: string; count: number };

const collator = new Intl.Collator();

/// Failing and warning checks and cross issues, counted once per entry each, most frequent first,
/// then alphabetically.
export function issueTally(audit: CollectionAudit): IssueCount[] {
  const counts = new Map<string, number>();
  const add = (label: string) => counts.set(label, (counts.get(label) ?? 0) + 1);
  for (const e of audit.entries) {
    for (const c of e.audit.checks) if (c.status === 'fail' || c.status === 'warn') add(c.label);
    for (const issue of e.crossIssues) add(issue);
  }
  return [...counts]
    .map(([label, count]) => ({ label, count }))
    .sort((a, b) => b.count - a.count || collator.compare(a.label, b.label));
}
