// Link features on a site of 10,000 blog posts: ms to recompute the broken-link marks after one
// keystroke in a 5,000-line note full of links (target under 16 ms), ms for find and replace to
// list its results for a common word over the 10,000 notes' texts (the texts as `read_notes`
// answers them, made here), and the dashboard's build check over the collection: the whole pass
// and its longest stretch between two turns given to the UI (proposed: none over 50 ms).
// Prints figures; nothing here fails on time.
import { EditorState } from '@codemirror/state';
import { it } from 'vitest';
import { brokenLinkMarks } from '../../ui/links/broken-links';
import { knownPageAddressesOf } from '../../ui/links/forms';
import { collectionDefinition } from '../../ui/core/project/definition-fixture';
import { buildPattern, findInNotes, rowBudget, type ReplaceOptions } from '../../ui/search/replace';
import { app } from '../../ui/core/state.svelte';
import { runBuildCheck } from '../../ui/dashboard/build-check';
import { entryRows } from '../../ui/dashboard/model';

const NOTES = 10_000;
const LINES = 5_000;
const RUNS = 100;

const blog = collectionDefinition({ id: 'blog', folder: 'blog', routed: true, linkBasePath: '/blog' });
const notes = Array.from({ length: NOTES }, (_, i) => ({ relPath: `blog/year-${2000 + (i % 20)}/post-${i}.md`, frontmatter: null }));

function longNote(): string {
  const lines = ['# Links', ''];
  for (let i = 0; i < LINES; i++)
    lines.push(
      i % 5 === 0
        ? `See [post ${i}](/blog/post-${i}/) and [gone ${i}](/blog/gone-${i}) and [top](#links).`
        : i % 50 === 1
          ? '```'
          : `Line ${i} of prose with \`code\` in it and a [link](#nowhere-${i % 7}).`,
    );
  return lines.join('\n');
}

const percentile = (times: number[], q: number) => [...times].sort((a, b) => a - b)[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(2);

async function buildCheckFigures(): Promise<string> {
  const def = collectionDefinition({ id: 'blog', folder: 'blog', routed: true, linkBasePath: '/blog', dateField: 'pubDate' });
  const indexed = notes.map((n, i) => ({ path: `/v/${n.relPath}`, relPath: n.relPath, name: `post-${i}.md`, frontmatter: { title: `Post ${i}`, pubDate: '2024-01-01' }, modifiedMs: i }));
  app.contentRoot = '/v';
  app.notesIndex = indexed;
  app.contentTypes = [def] as never;
  const rows = entryRows(indexed, def, [def]);
  // The stretches between the turns the check gives the UI.
  const stretches: number[] = [];
  let last = performance.now();
  const realSetTimeout = globalThis.setTimeout;
  globalThis.setTimeout = ((fn: () => void, ms?: number) => {
    const now = performance.now();
    stretches.push(now - last);
    return realSetTimeout(() => {
      last = performance.now();
      fn();
    }, ms);
  }) as typeof setTimeout;
  const t0 = performance.now();
  last = t0;
  await runBuildCheck(rows, def);
  const total = performance.now() - t0;
  stretches.push(performance.now() - last);
  globalThis.setTimeout = realSetTimeout;
  return `  dashboard build check of ${rows.length} entries      ${total.toFixed(1)} ms in all, longest stretch ${Math.max(...stretches).toFixed(2)} ms (proposed ≤ 50 ms)`;
}

it('prints the figures', async () => {
  const t0 = performance.now();
  const known = knownPageAddressesOf(notes, [blog], (r) => r);
  const knownMs = performance.now() - t0;
  let state = EditorState.create({ doc: longNote(), extensions: brokenLinkMarks(known) });
  const at = state.doc.line(Math.floor(LINES / 2)).to;
  const marks: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t = performance.now();
    state = state.update({ changes: { from: at + i, insert: 'x' } }).state;
    marks.push(performance.now() - t);
  }

  const texts = notes.map((n, i) => ({
    path: `/v/${n.relPath}`,
    relPath: n.relPath,
    text: `---\ntitle: Post ${i}\npubDate: 2024-01-01\n---\n\nThe body of post ${i} says the word often: the cat, the dog, the end.\n`,
  }));
  const options: ReplaceOptions = { matchCase: false, wholeWord: true, regex: false, frontmatter: true };
  const find: number[] = [];
  let count = 0;
  for (let i = 0; i < 5; i++) {
    const t = performance.now();
    const results = findInNotes(texts, buildPattern('the', options) as RegExp, options, (n) => n.relPath);
    rowBudget(results);
    find.push(performance.now() - t);
    count = results.reduce((n, r) => n + r.matches.length, 0);
  }
  console.log(
    [
      `ui-links: ${NOTES} blog notes`,
      `  known page addresses of ${NOTES} notes            ${knownMs.toFixed(1)} ms`,
      `  broken-link marks after a key, ${LINES} lines      p50 ${percentile(marks, 0.5)}  p95 ${percentile(marks, 0.95)} ms (proposed < 16 ms)`,
      `  find and replace results for "the" (${count} matches)  p50 ${percentile(find, 0.5)}  max ${percentile(find, 1)} ms`,
      await buildCheckFigures(),
    ].join('\n'),
  );
});
