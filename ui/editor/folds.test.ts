import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { markdownFoldRange } from './folds';

const md = (text: string) => {
  const state = EditorState.create({ doc: text, extensions: markdown({ base: markdownLanguage }) });
  ensureSyntaxTree(state, state.doc.length, 5000);
  // The finished parse reaches the state's own tree only with a transaction; the first parse
  // works to a time budget a loaded machine can run out of.
  return state.update({}).state;
};
const plain = (text: string) => EditorState.create({ doc: text });

/// The folded text of a 1-based line, or null.
function folds(state: EditorState, line: number): string | null {
  const l = state.doc.line(line);
  const r = markdownFoldRange(state, l.from, l.to);
  return r && state.sliceDoc(r.from, r.to);
}

describe('markdownFoldRange', () => {
  const section = '## A\ntext\n### B\nmore\n\n## C\nend';
  it.each([
    ['"## A" folds through the blank line up to the line before "## C"', section, 1, '\ntext\n### B\nmore\n'],
    ['"### B" folds only its own text and the blank line', section, 3, '\nmore\n'],
    ['a heading on the last line folds nothing', 'x\n# last', 2, null],
    ['a heading right before one of its level folds nothing', '## a\n## b\nx', 1, null],
    ['a deeper heading does not end the section', '# a\n## b\nx\n# c', 1, '\n## b\nx'],
    ['"# x" in the front matter is no heading', '---\n# x\n---\ny', 2, null],
    ['"# x" in a fence is no heading and does not end a section', '# a\n```\n# x\n```\n# b', 1, '\n```\n# x\n```'],
    ['"# x" in a fence folds nothing', '```\n# x\ny\n```', 2, null],
    ['"# x" in an HTML block is no heading', '<div>\n# x\ny\n</div>\n', 2, null],
    ['"#x" without a space is no heading', '#x\ny', 1, null],
    ['an indented heading-like line is no heading', ' # x\ny', 1, null],
    ['a list item folds its deeper lines across a blank one', '- a\n  - b\n\n  - c\nd', 1, '\n  - b\n\n  - c'],
    ['an item followed only by a blank line folds nothing', '- a\n\nb', 1, null],
    ['an item at the same depth ends the item', '- a\n- b\n  - c', 1, null],
    ['a tab is four columns', '   - a\n\t- b\n    - c\n   x', 1, '\n\t- b\n    - c'],
    ['a tab is not deeper than four spaces', '    - a\n\t- b', 1, null],
    ['numbered items fold too', '1. a\n   b\n2. c', 1, '\n   b'],
    ['a heading that looks like an item folds as a heading', '# - a\n  x', 1, '\n  x'],
  ])('%s', (_name, text, line, want) => expect(folds(md(text), line)).toBe(want));

  it('a text file folds "# x" lines as headings and list items by indentation', () => {
    const state = plain('# x\nbody\n# y\n- a\n  b');
    expect([folds(state, 1), folds(state, 3), folds(state, 4)]).toEqual(['\nbody', '\n- a\n  b', '\n  b']);
  });
});
