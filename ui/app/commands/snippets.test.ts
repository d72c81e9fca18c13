// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { EditorState, EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { history, undo, undoDepth } from '@codemirror/commands';
import { insertSnippet, snippetRows } from './snippets';
import { app } from '../../core/state.svelte';
import { newTextSnippet, settings, STARTER_SNIPPETS } from '../../core/prefs/settings.svelte';

let view: EditorView;

/// A view holding `doc`, where "[" and "]" mark the selection (and are dropped).
function editor(doc: string) {
  const from = doc.indexOf('[');
  const to = doc.indexOf(']') - 1;
  view = new EditorView({
    state: EditorState.create({
      doc: doc.replace('[', '').replace(']', ''),
      selection: EditorSelection.single(from, to),
      extensions: [history()],
    }),
    parent: document.body,
  });
}
/// The text with "|" at the caret.
const withCaret = () => {
  const at = view.state.selection.main.head;
  return view.state.sliceDoc(0, at) + '|' + view.state.sliceDoc(at);
};

beforeEach(() => {
  app.active = '/v/trip.md';
  app.notesIndex = [{ path: '/v/trip.md', relPath: 'trip.md', name: 'trip.md', frontmatter: { title: 'A trip' } }];
  settings.dateFormat = 'DD.MM.YYYY';
});
afterEach(() => view.destroy());

const NOW = new Date(2026, 2, 7, 9, 5);

describe('inserting a snippet', () => {
  it.each([
    ['{{cursor}}x{{cursor}}', 'a[]b', 'a|x{{cursor}}b'],
    ['**{{selection}}**', 'see [docs] now', 'see **docs**| now'],
    ['[{{selection}}]({{cursor}})', 'see [docs] now', 'see [docs](|) now'],
    ['{{date}} {{time}}', '[]', '07.03.2026 09:05|'],
    ['# {{title}}{{cursor}}', '[]', '# A trip|'],
    ['$& {{selection}} $1', '[x]', '$& x $1|'],
    // Tokens in the selected text are text: only the body's own are filled.
    ['{{selection}}{{cursor}}', 'a [{{cursor}} b] c', 'a {{cursor}} b| c'],
    ['<{{selection}}> {{cursor}}', '[{{date}}{{title}}]', '<{{date}}{{title}}> |'],
  ])('%j at %j gives %j', (body, doc, want) => {
    editor(doc);
    insertSnippet(view, body, NOW);
    expect(withCaret()).toBe(want);
  });

  it('is one transaction, taken back by one undo', () => {
    editor('one [two] three');
    insertSnippet(view, STARTER_SNIPPETS[2].body, NOW);
    expect(view.state.doc.toString()).toBe('one <details>\n<summary>Summary</summary>\n\ntwo\n\n</details>\n three');
    expect(withCaret()).toContain('<summary>|Summary');
    expect(undoDepth(view.state)).toBe(1);
    undo(view);
    expect(view.state.doc.toString()).toBe('one two three');
  });
});

describe('snippet rows', () => {
  it('follow the snippets, a new one named by the time in base 36', () => {
    settings.textSnippets = STARTER_SNIPPETS.map((s) => ({ ...s }));
    settings.textSnippets.push(newTextSnippet(1_767_225_600_000));
    expect(snippetRows().map((r) => [r.id, r.name])).toEqual([
      ['snippet:starter-callout', 'Insert: Callout: note'],
      ['snippet:starter-callout-warning', 'Insert: Callout: warning'],
      ['snippet:starter-details', 'Insert: Collapsible section'],
      ['snippet:smjuohs00', 'Insert: New snippet'],
    ]);
    editor('[]');
  });
});
