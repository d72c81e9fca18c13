// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import { javascriptLanguage } from '@codemirror/lang-javascript';
import { findDisplayMath, findInlineMath, inlineMathDrawnFrom } from './math';

const texOf = (text: string) => findInlineMath(text).map((s) => s.tex);

describe('findInlineMath', () => {
  it.each([
    ['$x^2$', ['x^2']],
    ['$ x$', []],
    ['$x $', []],
    ['\\$x$', []],
    ['$$x$', []],
    ['costs $5 and $ 10', []],
    ['$a\\$b$', ['a\\$b']],
    ['a $x$ and $y$', ['x', 'y']],
    ['$x\n$', []],
  ])('%j -> %j', (text, tex) => {
    expect(texOf(text)).toEqual(tex);
  });

  it('answers positions relative to the text', () => {
    expect(findInlineMath('ab $x$')).toEqual([{ from: 3, to: 6, tex: 'x' }]);
  });
});

describe('findDisplayMath', () => {
  const spans = (doc: string) => {
    const state = EditorState.create({ doc, extensions: markdown({ base: markdownLanguage }) });
    ensureSyntaxTree(state, state.doc.length, 5000);
    // The finished parse reaches the state's own tree only with a transaction; the first parse
    // works to a time budget a loaded machine can run out of.
    return findDisplayMath(state.update({}).state).map((s) => s.tex);
  };

  it.each([
    ['$$a$$', ['a']],
    ['$$\n\\frac12\n$$', ['\\frac12']],
    ['$$$$ $$b$$', ['b']],
    ['\\$$a$$ $$b$$', []], // the escaped marker is none, so the rest pair up shifted
    ['\\$$ $$a$$', ['a']],
    ['`$$a$$` $$b$$', ['b']],
    ['<!-- $$a$$ -->\n\n$$b$$', ['b']],
    ['$$a$$ $$', ['a']],
  ])('%j -> %j', (doc, tex) => {
    expect(spans(doc)).toEqual(tex);
  });
});

// A fence's text is code whichever language reads it: once the fence's language has loaded, the
// node at a dollar sign is that language's string, not the fence.
describe('formulas in a fence whose language has loaded', () => {
  it('are neither paired nor drawn', () => {
    const doc = "```js\nconst a = '$$', b = '$x$';\n```\n\n$$y$$ and $z$";
    const extensions = markdown({ base: markdownLanguage, codeLanguages: () => javascriptLanguage });
    const first = EditorState.create({ doc, extensions });
    ensureSyntaxTree(first, doc.length, 5000);
    const state = first.update({}).state;
    expect(findDisplayMath(state).map((s) => s.tex)).toEqual(['y']);
    const view = new EditorView({ state, parent: document.body });
    const drawn: string[] = [];
    inlineMathDrawnFrom(view).between(0, doc.length, (from, to) => void drawn.push(doc.slice(from, to)));
    view.destroy();
    expect(drawn).toEqual(['$$y$$', '$z$']);
  });
});
