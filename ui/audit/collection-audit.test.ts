import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import type { NoteEntry } from '../core/state.svelte';
import { resetLinkCache } from '../links/link-cache';
import { fallbackCollections } from '../project/learn';
import type { CollectionDefinition } from '../core/project/entries';
import { auditCollection, issueTally, type CollectionAudit } from './collection-audit';
import { DEFAULT_SEO_THRESHOLDS, type SeoAudit } from './seo-audit';

const ROOT = '/v';
const blog = (over: Partial<CollectionDefinition> = {}): CollectionDefinition => ({
  ...fallbackCollections(['blog'])[0],
  titleField: 'title',
  descriptionField: 'description',
  ...over,
});
const note = (name: string, frontmatter: Record<string, unknown> = {}): NoteEntry => ({
  path: `${ROOT}/blog/${name}.md`,
  relPath: `blog/${name}.md`,
  name,
  frontmatter,
});

let fake: FakeBridge;
beforeEach(() => {
  resetLinkCache();
  fake = installFakeBridge()
    .answer('scan_links', [{ sourceRel: 'blog/a.md', targetRel: 'x.md', kind: 'markdown', line: 3, raw: '[x](x.md)', resolved: false }])
    .answer('read_note', ({ path }: Record<string, unknown>) => `---\ntitle: x\n---\nBody of ${path}.\n`);
});

const run = (notes: NoteEntry[], type = blog(), opts: Partial<Parameters<typeof auditCollection>[4]> = {}) =>
  auditCollection(ROOT, notes, type, [type], { publishedOnly: false, thresholds: { ...DEFAULT_SEO_THRESHOLDS }, titleParts: {}, ...opts });
const internal = (r: CollectionAudit) => r.entries.map((e) => e.audit.checks.find((c) => c.id === 'internal-links')!.status);

describe('auditCollection', () => {
  it('flags shared titles, descriptions and addresses, never empty ones', async () => {
    const r = await run([
      note('a', { title: 'Hello  World', description: 'Same words' }),
      note('b', { title: 'hello world', description: ' same   WORDS ' }),
      note('c', { title: 'Other', description: '' }),
      note('d', { title: 'Fourth', description: '' }),
    ]);
    expect(r.entries.map((e) => [e.title, e.crossIssues])).toEqual([
      ['Hello  World', ['Duplicate title', 'Duplicate description']],
      ['hello world', ['Duplicate title', 'Duplicate description']],
      ['Other', []],
      ['Fourth', []],
    ]);
    const pageless = await run([note('a', { title: 'A' }), note('b', { title: 'B' })], blog({ routed: false }));
    expect(pageless.entries.map((e) => e.crossIssues)).toEqual([[], []]);
    expect(internal(r)).toEqual(['warn', 'pass', 'pass', 'pass']);
  });

  it('skips drafts only for a type that tracks them', async () => {
    const notes = [note('a', { title: 'A', draft: true }), note('b', { title: 'B' })];
    const untracked = await run(notes, blog({ hasDraftStatus: false }), { publishedOnly: true });
    expect([untracked.entries.length, untracked.skippedDrafts]).toEqual([2, 0]);
    const tracked = blog({ hasDraftStatus: true, draftField: 'draft', draftLogic: 'true-draft', draftValues: null, draftMissing: 'published' });
    const skipped = await run([notes[0]], tracked, { publishedOnly: true });
    expect([skipped.entries.length, skipped.skippedDrafts, skipped.score]).toEqual([0, 1, 0]);
    expect((await run(notes, tracked)).entries.map((e) => e.draft)).toEqual([true, false]);
  });

  it('records unreadable notes apart and averages the rest', async () => {
    fake.answer('read_note', ({ path }: Record<string, unknown>) => {
      if (String(path).endsWith('b.md')) throw new Error('Permission denied (os error 13)');
      return String(path).endsWith('a.md') ? '# A\n' : 'Text.';
    });
    const progress: string[] = [];
    const r = await run([note('a', { title: 'A' }), note('b', { title: 'B' }), note('c')], blog(), { onProgress: (d, t) => progress.push(`${d}/${t}`) });
    expect(r.entries.map((e) => e.path)).toEqual(['/v/blog/a.md', '/v/blog/c.md']);
    expect(r.unreadable).toEqual(['/v/blog/b.md']);
    expect(progress).toEqual(['1/3', '2/3', '3/3']);
    const [a, c] = r.entries.map((e) => e.audit.score);
    expect(r.score).toBe(Math.floor((a + c) / 2 + 0.5));
    // A note without a title field value is audited under its file-name title.
    expect(r.entries[1].audit.composedTitle).toBe('C');
  });

  it('stops when cancelled and audits without a link index when the scan fails', async () => {
    let asked = 0;
    const r = await run([note('a'), note('b'), note('c')], blog(), { cancelled: () => asked++ > 0 });
    expect(r.entries).toHaveLength(1);
    resetLinkCache();
    fake.fail('scan_links', 'scan failed');
    expect(internal(await run([note('a'), note('b')]))).toEqual(['na', 'na']);
  });

  it('composes titles with the site parts', async () => {
    const r = await run([note('a', { title: 'Post' })], blog(), { titleParts: { suffix: ' | Site' } });
    expect(r.entries[0].audit.checks[0].detail).toBe('Title too short: 11 characters (as "Post | Site"). Aim for 30 to 60.');
  });
});

describe('issueTally', () => {
  const withChecks = (...labels: [string, 'fail' | 'warn' | 'pass'][]) =>
    ({ checks: labels.map(([label, status]) => ({ id: label, label, status, detail: '', weight: 1 })) }) as unknown as SeoAudit;
  it('sorts by count, then alphabetically', () => {
    const audit = {
      entries: [
        { audit: withChecks(['Image alt text', 'fail'], ['Content length', 'warn'], ['Title', 'warn']), crossIssues: ['Duplicate URL'] },
        { audit: withChecks(['Image alt text', 'fail'], ['Content length', 'warn'], ['Title', 'warn'], ['Reading level', 'pass']), crossIssues: [] },
        { audit: withChecks(['Title', 'fail']), crossIssues: [] },
      ],
    } as unknown as CollectionAudit;
    expect(issueTally(audit)).toEqual([
      { label: 'Title', count: 3 },
      { label: 'Content length', count: 2 },
      { label: 'Image alt text', count: 2 },
      { label: 'Duplicate URL', count: 1 },
    ]);
  });
});
