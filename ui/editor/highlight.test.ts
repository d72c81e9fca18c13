// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState, RangeSetBuilder } from '@codemirror/state';
import { EditorView, Decoration } from '@codemirror/view';
import { ensureSyntaxTree, foldAll, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { highlightTree } from '@lezer/highlight';
import { headingFolds } from './folds';
import { markdownHighlighter, markdownHighlighting, markdownHighlightStyle } from './highlight';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { generatedDoc, seeded } from './testing/generated-edits';

// What the library's highlighter draws: the whole tree walked once per visible range.
function libraryClasses(view: EditorView): string[] {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges)
    highlightTree(syntaxTree(view.state), markdownHighlightStyle, (a, b, cls) => builder.add(a, b, Decoration.mark({ class: cls })), from, to);
  return listed(builder.finish());
}

function listed(set: import('@codemirror/view').DecorationSet): string[] {
  const out: string[] = [];
  set.between(0, 1e9, (from, to, d) => void out.push(`${from}-${to} ${d.spec.class}`));
  return out;
}

function compare(text: string, fold: boolean) {
  const state = EditorState.create({ doc: text, extensions: [markdown({ base: markdownLanguage }), headingFolds(), markdownHighlighting] });
  ensureSyntaxTree(state, state.doc.length, 10_000);
  const parent = document.createElement('div');
  document.body.appendChild(parent);
  const view = new EditorView({ state: state.update({}).state, parent });
  if (fold) foldAll(view);
  const ours = listed(view.plugin(markdownHighlighter)!.decorations);
  const theirs = libraryClasses(view);
  const ranges = view.visibleRanges.length;
  view.destroy();
  parent.remove();
  return { ours, theirs, ranges };
}

describe('Markdown highlighting per top-level block', () => {
  it('draws the classes of the library highlighter on every fixture note, folded and not', () => {
    let split = 0;
    for (const { path, text } of fixtureNotes()) {
      for (const fold of [false, true]) {
        const { ours, theirs, ranges } = compare(text, fold);
        expect(ours, `${path} folded ${fold}`).toEqual(theirs);
        if (ranges > 1) split++;
      }
    }
    // Folds split the viewport on many notes, so the per-range path is exercised.
    expect(split).toBeGreaterThan(20);
  }, 60_000);

  it('draws the classes of the library highlighter on generated notes', () => {
    const fragments = ['# Title **bold**', '## Section', 'A *paragraph* with `code` and [a link](x.md).', '> quote **b**', '- item\n  - nested *x*', '```js\nlet a = 1;\n```', '<div>html</div>', '', '---', '1. one'];
    for (let seed = 1; seed <= 20; seed++) {
      const r = seeded(seed);
      const text = generatedDoc(r, fragments, 120);
      for (const fold of [false, true]) expect(compare(text, fold).ours, `seed ${seed}`).toEqual(compare(text, fold).theirs);
    }
  }, 60_000);
});

it('mounts the style rules that draw weights, emphasis and strike', () => {
  const state = EditorState.create({ extensions: markdownHighlighting });
  expect(markdownHighlightStyle.module).not.toBeNull();
  expect(state.facet(EditorView.styleModule)).toContain(markdownHighlightStyle.module);
});
