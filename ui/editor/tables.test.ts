// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { findTables, renderCellInline, splitTableRow, tableAlignments, tableField, type Found } from './tables';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { firstDivergence, generatedDoc, generatedEdit, seeded } from './testing/generated-edits';

describe('table rows', () => {
  it.each<[string, string[]]>([
    ['| a | b |', ['a', 'b']],
    ['a | b', ['a', 'b']],
    ['| a \\| b | c |', ['a \\| b', 'c']],
    ['| a | |', ['a', '']],
    ['| a |  | x', ['a', '', 'x']],
  ])('%s', (row, want) => expect(splitTableRow(row)).toEqual(want));
  it('reads alignments', () => expect(tableAlignments('|:--|:-:|--:|---|')).toEqual([null, 'center', 'right', null]));
});

it('renders the inline subset of a cell', () => {
  const td = document.createElement('td');
  renderCellInline('a \\| b `x*y*` **s** ~~d~~ ==h== *e* ***se*** [t](https://h.org "T") <br> <kbd>K</kbd> <b>x', td);
  expect(td.innerHTML).toBe(
    'a | b <code class="wx-table-code">x*y*</code> <strong>s</strong> <del>d</del> <span class="wx-hl">h</span> <em>e</em> ' +
      '<strong><em>se</em></strong> <span class="wx-table-link" title="https://h.org">t<span class="wx-external-icon" aria-hidden="true"></span></span> ' +
      '<br> <span class="wx-ihtml wx-ihtml-kbd">K</span> &lt;b&gt;x',
  );
});

// The plain walk the kept per-subtree spans replaced, as the oracle.
const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);
function walkedTables(state: EditorState): Found[] {
  const out: Found[] = [];
  syntaxTree(state).iterate({
    enter: (n) => {
      if (n.name !== 'Table') return CONTAINERS.has(n.name) ? undefined : false;
      const first = state.doc.lineAt(n.from);
      const last = state.doc.lineAt(Math.max(n.from, n.to - 1));
      const depth = (state.sliceDoc(first.from, n.from).match(/>/g) ?? []).length;
      let lines = state.sliceDoc(first.from, last.to).split('\n');
      if (depth > 0)
        lines = lines.map((l) => {
          for (let k = 0; k < depth; k++) l = l.replace(/^\s*> ?/, '');
          return l;
        });
      out.push({ from: first.from, to: last.to, source: lines.join('\n') });
      return false;
    },
  });
  return out;
}

describe('the tables, kept per subtree', () => {
  const md = markdown({ base: markdownLanguage });
  it('are what the plain walk finds in every fixture note', () => {
    for (const note of fixtureNotes()) {
      const state = EditorState.create({ doc: note.text, extensions: md });
      ensureSyntaxTree(state, state.doc.length, 10_000);
      expect(findTables(state), note.path).toEqual(walkedTables(state));
    }
  }, 60_000);

  const fragments = [
    '| a | b |\n|---|---|\n| 1 | 2 |',
    '> | q | r |\n> |---|---|\n> | 3 | 4 |',
    '- item\n\n  | l | m |\n  |---|---|\n  | 5 | 6 |',
    '```\n| not | a table |\n|---|---|\n```',
    'A paragraph | with a bar.',
    '## Heading',
    '',
  ];
  const inserts = ['a', ' ', '\n', '|', '|---|', '> ', '- ', '```\n', '\n\n', '| x |'];
  it('are what the plain walk finds after each generated edit, on partial and whole trees', () => {
    for (let seed = 1; seed <= 20; seed++) {
      const r = seeded(seed);
      let state = EditorState.create({ doc: generatedDoc(r, fragments, 60), extensions: md });
      for (let step = 0; step < 60; step++) {
        state = state.update(generatedEdit(r, state, inserts)).state;
        if (r.int(2) === 0) ensureSyntaxTree(state, state.doc.length, 10_000);
        expect(findTables(state), `seed ${seed}, step ${step}`).toEqual(walkedTables(state));
      }
    }
  }, 60_000);

  // The drawn tables keep their last set where an edit only moved them.
  it('draw after each generated edit what a fresh state draws', () => {
    for (let seed = 1; seed <= 20; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 40), [md, tableField], r, 40, inserts), `seed ${seed}`).toBeNull();
    }
  }, 60_000);
});
