// The properties panel of notes with 20, 200 and 1,000 front-matter keys: building the panel
// (the editor state, the block's parse and the rows drawn) and merging an outside change (one
// value changed, one key added) while a field has the focus. Runs in jsdom with the UI's own
// code, so the figures show the panel's work without a browser's layout. Prints figures; nothing
// here fails on time.
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { flushSync } from 'svelte';
import { it } from 'vitest';
import { propertiesBlock } from '../../ui/properties/properties-block';
import type { PropertiesContext } from '../../ui/properties/panel-state.svelte';

const ctx: PropertiesContext = {
  path: '/v/note.md',
  schemaField: () => null,
  registry: () => ({}),
  setType: () => true,
  knownKeys: () => [],
  knownValues: () => [],
  knownTags: () => [],
  dangling: () => [],
  valueProblem: () => null,
  slugInfo: () => ({ slug: 'note', address: '/note/', field: null }),
  renameBySlug: null,
  confirm: async () => true,
  dateFormat: () => 'YYYY-MM-DD',
  imageSaver: () => null,
};

// A mix of the kinds a real block holds.
function note(keys: number): string {
  const lines = ['---'];
  for (let i = 0; i < keys; i++) {
    switch (i % 5) {
      case 0:
        lines.push(`title${i}: A line of text number ${i}`);
        break;
      case 1:
        lines.push(`count${i}: ${i}`);
        break;
      case 2:
        lines.push(`tags${i}: [a, b, c]`);
        break;
      case 3:
        lines.push(`draft${i}: false`);
        break;
      default:
        lines.push(`date${i}: 2024-03-04`);
    }
  }
  lines.push('---', '', 'Body text.', '');
  return lines.join('\n');
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

it('prints ms to build the panel and to merge an outside change', () => {
  const rows: string[] = [];
  for (const keys of (process.env.BENCH_KEYS ?? "20,200,1000").split(",").map(Number)) {
    const doc = note(keys);
    const runs = keys >= 1000 ? 5 : 15;
    const build: number[] = [];
    const merge: number[] = [];
    for (let r = 0; r < runs + 2; r++) {
      const parent = document.createElement('div');
      document.body.append(parent);
      const t0 = performance.now();
      const view = new EditorView({ parent, state: EditorState.create({ doc, extensions: [propertiesBlock(ctx, { isCurrent: () => true, writeParked: () => {} })] }) });
      flushSync();
      const t1 = performance.now();
      const area = parent.querySelector<HTMLTextAreaElement>('.wx-fm-field textarea');
      area?.focus();
      const line = view.state.doc.line(3);
      const t2 = performance.now();
      view.dispatch({ changes: [{ from: line.from, to: line.to, insert: 'count1: 99' }, { from: line.to + 1, insert: 'added: 1\n' }] });
      flushSync();
      const t3 = performance.now();
      if (r >= 2) {
        build.push(t1 - t0);
        merge.push(t3 - t2);
      }
      view.destroy();
      parent.remove();
    }
    rows.push(`  ${String(keys).padStart(5)} keys   build ${median(build).toFixed(1).padStart(7)} ms   merge ${median(merge).toFixed(1).padStart(7)} ms`);
  }
  console.log(['properties: median of runs, jsdom (targets: build ≤ 16 ms at 20 keys, ≤ 100 ms at 200; merge ≤ 16 ms at 200)', ...rows].join('\n'));
});
