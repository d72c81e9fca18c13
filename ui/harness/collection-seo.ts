// Test page: the collection SEO view with the dashboard's run store over a scripted bridge. Note
// reads can be held and released one by one, so a test decides when each entry is done.

import '../styles/app.css';
import { mount } from 'svelte';
import CollectionSeoHarness from './CollectionSeoHarness.svelte';
import { CollectionSeoRun } from '../audit/collection-run.svelte';
import { auditCollection } from '../audit/collection-audit';
import { FakeBridge } from '../core/testing/fake-bridge';
import { setTransport } from '../core/bridge';
import { app, type NoteEntry } from '../core/state.svelte';
import { fallbackCollections } from '../project/learn';
import { applyAppearance } from '../core/prefs/settings.svelte';

const fake = new FakeBridge();
setTransport(fake);
applyAppearance();

const types = fallbackCollections(['blog', 'docs']).map((t) => ({
  ...t,
  titleField: 'title',
  descriptionField: 'description',
  hasDraftStatus: t.folder === 'blog',
  draftField: 'draft',
  draftLogic: 'true-draft' as const,
}));
app.contentRoot = '/v';
app.contentTypes = types as never;
app.dashTypeId = types[0].id;

const texts = new Map<string, string>();
const held = new Map<string, () => void>();
const holding = new Set<string>();
const unresolved = (sourceRel: string) => ({ sourceRel, targetRel: 'missing.md', kind: 'markdown', line: 1, raw: '[m](missing.md)', resolved: false });
fake.answer('scan_links', [unresolved('blog/b.md'), unresolved('blog/b.md'), unresolved('blog/c.md')]);
fake.answer('read_note', ({ path }: Record<string, unknown>) => {
  const p = String(path);
  const answer = () => {
    const t = texts.get(p);
    if (t === undefined) throw new Error('No such file or directory (os error 2)');
    return t;
  };
  if (!holding.has(p)) return answer();
  return new Promise((resolve, reject) =>
    held.set(p, () => {
      try {
        resolve(answer());
      } catch (e) {
        reject(e);
      }
    }),
  );
});

let failNext = false;
const run = new CollectionSeoRun(undefined, app, (...args) => {
  if (failNext) {
    failNext = false;
    return Promise.reject(new Error('Permission denied (os error 13)'));
  }
  return auditCollection(...args);
});
const opened: string[] = [];
mount(CollectionSeoHarness, { target: document.getElementById('app')!, props: { run, opened } });

const harness = {
  /// Puts notes in the index: [relPath, front matter, text or null for unreadable].
  notes(list: [string, Record<string, unknown>, string | null][]) {
    texts.clear();
    app.notesIndex = list.map(([rel, frontmatter, text]): NoteEntry => {
      const path = `/v/${rel}`;
      if (text !== null) texts.set(path, text);
      return { path, relPath: rel, name: rel.replace(/^.*\//, '').replace(/\.mdx?$/, ''), frontmatter };
    });
  },
  hold: (rel: string) => holding.add(`/v/${rel}`),
  release(rel: string) {
    const path = `/v/${rel}`;
    holding.delete(path);
    held.get(path)?.();
    held.delete(path);
  },
  selectType(id: string) {
    app.dashTypeId = id;
    run.typeChanged();
  },
  press: () => run.press(),
  failNextRun: () => (failNext = true),
  state: () => ({ running: run.running, publishedOnly: run.publishedOnly, result: run.result?.typeId ?? null, opened: [...opened] }),
  reads: () => fake.callsOf('read_note').map((c) => String(c.args.path)),
};
(window as unknown as { wxCollectionSeo: typeof harness }).wxCollectionSeo = harness;
document.documentElement.dataset.harness = 'ready';
