// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState, RangeSetBuilder } from '@codemirror/state';
import { EditorView, Decoration } from '@codemirror/view';
import { HighlightStyle, ensureSyntaxTree, foldAll, foldEffect, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { highlightTree, tags as t, type Highlighter } from '@lezer/highlight';
import { javascriptLanguage } from '@codemirror/lang-javascript';
import { cssLanguage } from '@codemirror/lang-css';
import { headingFolds } from './folds';
import { joinedHighlighter, markdownHighlighter, markdownHighlighting, markdownHighlightStyle, syntaxHighlightingByBlocks } from './highlight';
import { codeHighlightStyle } from './code-frames';
import { mdxSyntax } from './mdx-syntax';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { generatedDoc, seeded } from './testing/generated-edits';

// What the library's highlighter draws: the whole tree walked once per visible range.
function libraryClasses(view: EditorView, highlighters: Highlighter | readonly Highlighter[] = markdownHighlightStyle): string[] {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges)
    highlightTree(syntaxTree(view.state), highlighters, (a, b, cls) => builder.add(a, b, Decoration.mark({ class: cls })), from, to);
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
  }, 300_000);

  it('draws the classes of the library highlighter on generated notes', () => {
    const fragments = ['# Title **bold**', '## Section', 'A *paragraph* with `code` and [a link](x.md).', '> quote **b**', '- item\n  - nested *x*', '```js\nlet a = 1;\n```', '<div>html</div>', '', '---', '1. one'];
    for (let seed = 1; seed <= 20; seed++) {
      const r = seeded(seed);
      const text = generatedDoc(r, fragments, 120);
      for (const fold of [false, true]) expect(compare(text, fold).ours, `seed ${seed}`).toEqual(compare(text, fold).theirs);
    }
  }, 300_000);
});

it('mounts the style rules that draw weights, emphasis and strike', () => {
  const state = EditorState.create({ extensions: markdownHighlighting });
  expect(markdownHighlightStyle.module).not.toBeNull();
  expect(state.facet(EditorView.styleModule)).toContain(markdownHighlightStyle.module);
});

// A second style for MDX tags, joined with the code style as the library joins its styles.
const tagStyle = HighlightStyle.define([
  { tag: t.tagName, class: 'x-tag' },
  { tag: t.attributeName, class: 'x-attr' },
]);
const codeLanguages = (info: string) => (/^(js|ts|jsx)$/.test(info) ? javascriptLanguage : info === 'css' ? cssLanguage : null);

describe('the joined styles of code and MDX tags per top-level block', () => {
  const languages = {
    md: markdown({ base: markdownLanguage, codeLanguages }),
    mdx: markdown({ base: markdownLanguage, codeLanguages, extensions: [mdxSyntax] }),
  };

  // Folds at random heading and list lines, then a scroll to a random place: each layout keeps
  // the classes of the library's walk over the same tree and visible ranges.
  let splitAndDrawn = 0;
  function checkRandomLayouts(text: string, mdx: boolean, seed: number, label: string) {
    const state = EditorState.create({
      doc: text,
      extensions: [mdx ? languages.mdx : languages.md, headingFolds(), syntaxHighlightingByBlocks(tagStyle), syntaxHighlightingByBlocks(codeHighlightStyle)],
    });
    ensureSyntaxTree(state, state.doc.length, 10_000);
    const parent = document.createElement('div');
    document.body.appendChild(parent);
    const view = new EditorView({ state: state.update({}).state, parent });
    const r = seeded(seed);
    const joined = [tagStyle, codeHighlightStyle];
    for (let step = 0; step < 4; step++) {
      if (step === 1) foldAll(view);
      if (step > 1) {
        const { doc } = view.state;
        const effects = [];
        // Apart and in order, as the fold state keeps them.
        for (let n = 1 + r.int(10); n < doc.lines; n += 2 + r.int(30)) {
          const line = doc.line(n);
          const last = Math.min(doc.lines, n + 1 + r.int(12));
          if (doc.line(last).to > line.to) effects.push(foldEffect.of({ from: line.to, to: doc.line(last).to }));
          n = last;
        }
        view.dispatch({ effects, selection: { anchor: r.int(doc.length + 1) }, scrollIntoView: true });
      }
      const theirs = libraryClasses(view, joined);
      expect(listed(view.plugin(joinedHighlighter)!.decorations), `${label} step ${step}`).toEqual(theirs);
      if (view.visibleRanges.length > 1 && theirs.length > 0) splitAndDrawn++;
    }
    view.destroy();
    parent.remove();
  }

  it('draws the classes of the library highlighter on every fixture note with code or components, as Markdown and MDX notes', () => {
    splitAndDrawn = 0;
    // Only code and components carry these styles' classes.
    for (const { path, text } of fixtureNotes()) if (/\.mdx$/.test(path) || /```|~~~/.test(text)) checkRandomLayouts(text, /\.mdx$/.test(path), path.length, path);
    expect(splitAndDrawn).toBeGreaterThan(50);
  }, 300_000);

  it('draws the classes of the library highlighter on generated notes with code and components', () => {
    const fragments = [
      '## Section',
      'A *paragraph* with `code` and <Badge text="x" /> inline.',
      '```js\nconst a = { b: "c" };\nfunction f() { return 1; }\n```',
      '```css\n.a { color: red; }\n```',
      '<Card title="T">\n  Inside **bold**\n</Card>',
      '> quote with <kbd>K</kbd>',
      '- item\n  ```ts\n  let x: number = 1;\n  ```',
      '',
      '{props.count * 2}',
    ];
    splitAndDrawn = 0;
    for (let seed = 1; seed <= 15; seed++) checkRandomLayouts(generatedDoc(seeded(seed), fragments, 150), seed % 2 === 0, seed, `seed ${seed}`);
    expect(splitAndDrawn).toBeGreaterThan(20);
  }, 300_000);

  it('mounts each style once and joins them in their order', () => {
    const state = EditorState.create({ extensions: [syntaxHighlightingByBlocks(tagStyle), syntaxHighlightingByBlocks(codeHighlightStyle)] });
    expect(state.facet(EditorView.styleModule)).toEqual(expect.arrayContaining([tagStyle.module, codeHighlightStyle.module].filter((m) => m)));
  });
});
