// The find bar's count refresh (run after every key, selection change and edit while the bar is
// open): a word with 5,000 matches in a 10,000-line note, plain, whole word and as a pattern,
// with the selection on a match and off it. Prints figures; nothing here fails on time.
import { EditorState } from '@codemirror/state';
import { SearchQuery } from '@codemirror/search';
import { it } from 'vitest';
import { findCountText } from '../../ui/editor/find-bar';

const RUNS = 200;

function note(): string {
  const lines: string[] = [];
  for (let i = 0; i < 10_000; i++) lines.push(i % 2 === 0 ? `Line ${i} has the needle in it, and more text after.` : `Line ${i} is plain prose without it.`);
  return lines.join('\n');
}

it('prints ms per count refresh', () => {
  const text = note();
  const first = text.indexOf('needle');
  const states = {
    'selection on the first match': EditorState.create({ doc: text, selection: { anchor: first, head: first + 6 } }),
    'selection elsewhere': EditorState.create({ doc: text, selection: { anchor: text.length } }),
  };
  const queries = {
    plain: new SearchQuery({ search: 'needle', literal: true }),
    'whole word': new SearchQuery({ search: 'needle', wholeWord: true, literal: true }),
    pattern: new SearchQuery({ search: 'ne+dle', regexp: true }),
  };
  const rows: string[] = [];
  for (const [sname, state] of Object.entries(states))
    for (const [qname, query] of Object.entries(queries)) {
      let text = '';
      for (let i = 0; i < 20; i++) text = findCountText({ state }, query).text; // warm-up
      const times: number[] = [];
      for (let i = 0; i < RUNS; i++) {
        const t0 = performance.now();
        findCountText({ state }, query);
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      const p = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(2);
      rows.push(`  ${`${qname}, ${sname}`.padEnd(42)} p50 ${p(0.5).padStart(6)}  p95 ${p(0.95).padStart(6)} ms   "${text}"`);
    }
  console.log(['find-count: 5,000 matches in 10,000 lines, ' + RUNS + ' refreshes each (target ≤ 8 ms)', ...rows].join('\n'));
});
