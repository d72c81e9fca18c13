// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { renderCellInline, splitTableRow, tableAlignments } from './tables';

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
