import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { calloutsExtension } from './callouts';
import { drawnDecorations, firstDivergence, generatedDoc, seeded } from './testing/generated-edits';

const extensions = [markdown({ base: markdownLanguage }), calloutsExtension()];

// The finished parse reaches the state's own tree only with a transaction; the first parse works
// to a time budget a loaded machine can run out of.
function parsed(state: EditorState): EditorState {
  ensureSyntaxTree(state, state.doc.length, 5000);
  return state.update({}).state;
}

describe('callout decorations', () => {
  it('show the quote marks of exactly the body lines the cursor is on', () => {
    const text = '> [!note] Title\n> one\n> two\n> three\n\nafter';
    let state = parsed(EditorState.create({ doc: text, selection: { anchor: text.indexOf('one') }, extensions }));
    const hiddenMarks = (s: EditorState) => drawnDecorations(s).filter((d) => d.startsWith(`${s.doc.line(2).from}-`) || /^\d+-\d+ \{\} $/.test(d));
    const before = hiddenMarks(state);
    state = state.update({ selection: { anchor: text.indexOf('two') } }).state;
    const fresh = parsed(EditorState.create({ doc: text, selection: state.selection, extensions }));
    expect(drawnDecorations(state)).toEqual(drawnDecorations(fresh));
    expect(hiddenMarks(state)).not.toEqual(before);
  });

  const fragments = [
    '> [!note] A title\n> body line\n> another',
    '> [!tip]- Folded\n> hidden body',
    '> [!warning]+\n> open',
    '> a plain quote',
    'plain words with *emphasis*',
    '```\n> [!note] in code\n```',
    '',
    '- a list\n  > [!note] nested',
  ];
  const inserts = ['a', ' ', '\n', '>', '> ', '[!note]', '> [!tip]-\n', '```\n', '\n\n', '-', '!'];
  it('the kept set always equals a fresh build over generated edits', () => {
    for (let seed = 1; seed <= 30; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 30), extensions, r, 60, inserts), `seed ${seed}`).toBeNull();
    }
  }, 30_000);
});
