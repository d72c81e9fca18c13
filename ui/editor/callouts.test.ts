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

  // Edits inside one top-level block, the rest of the note left as it was.
  it.each<[string, string, (block: string) => { from: number; to?: number; insert?: string }]>([
    ['a plain quote made a callout', '> a plain quote\n> more', () => ({ from: 2, insert: '[!note] ' })],
    ['a callout head unmade', '> [!note] Title\n> body', () => ({ from: 3, to: 4 })],
    ['a word typed in a list beside a callout', '- item `code`\n- two\n> [!tip] T\n> b', () => ({ from: 2, insert: 'x' })],
    ['a quote line typed in a list item', '- item\n  > [!note] nested', (b) => ({ from: b.indexOf('nested'), insert: 'x' })],
  ])('draw as a fresh build after %s', (_, block, edit) => {
    const text = `${'Plain words.\n\n'.repeat(20)}${block}\n\nafter`;
    let state = parsed(EditorState.create({ doc: text, selection: { anchor: 0 }, extensions }));
    const at = text.indexOf(block);
    const { from, to = from, insert = '' } = edit(block);
    state = parsed(state.update({ changes: { from: at + from, to: at + to, insert }, selection: { anchor: 0 } }).state);
    const fresh = parsed(EditorState.create({ doc: state.doc, selection: state.selection, extensions }));
    expect(drawnDecorations(state)).toEqual(drawnDecorations(fresh));
  });
});
