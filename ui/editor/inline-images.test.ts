// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { findOccurrences, inlineImages, type Occurrence } from './inline-images';
import { parseImageSize } from '../core/text/image-size';
import type { ImageContext } from './media/contexts';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { mdxSyntax } from './mdx-syntax';
import { firstDivergence, generatedDoc, generatedEdit, seeded } from './testing/generated-edits';

const context: ImageContext = {
  resolve: (src) => (src.startsWith('http') ? null : `/v/${src}`),
  load: () => Promise.reject(new Error('not in this test')),
  wikiEmbeds: false,
  imageGrids: null,
};

// The plain walk over every node, as the pictures were found before the walk kept its spans.
function walkedOccurrences(state: EditorState): Occurrence[] {
  const out: Occurrence[] = [];
  const { doc } = state;
  syntaxTree(state).iterate({
    enter(ref) {
      if (ref.name !== 'Image') return;
      const node = ref.node;
      const url = node.getChild('URL');
      if (!url || url.from === url.to) return false;
      const marks = node.getChildren('LinkMark');
      const label = marks.length >= 2 ? doc.sliceString(marks[0].to, marks[1].from) : '';
      const { text, size } = parseImageSize(label);
      out.push({ from: node.from, to: node.to, src: doc.sliceString(url.from, url.to), label: text, size, embed: false });
      return false;
    },
  });
  return out;
}

const md = markdown({ base: markdownLanguage });
const mdx = markdown({ base: markdownLanguage, extensions: [mdxSyntax] });
const fragments = [
  '![alt](pic.png)',
  '![a](a.png) ![b](b.png "title")',
  '![sized|200x100](s.png)',
  '[![linked](in.png)](https://example.com)',
  '> ![quoted](q.png)',
  // The same picture text over two lines in a quote, a list and a paragraph: each gets its own marks.
  '> ![two\n> lines](q.png)',
  '- ![two\n  lines](q.png)',
  '![two\nlines](q.png)',
  '- ![listed](l.png)',
  '| a | ![cell](c.png) |\n|---|---|\n| 1 | 2 |',
  '```\n![not](code.png)\n```',
  '`![inline](code.png)`',
  '<div>![html](h.png)</div>',
  '<Card title="x">\n  ![in a card](card.png) and <Inner>\n  ![deeper](deep.png)\n  </Inner>\n</Card>',
  'plain words',
  '',
];
const inserts = ['a', ' ', '\n', '!', '[', ']', '(', ')', '![x](y.png)', '```\n', '`', '> ', '\n\n', '|', '<Card>', '</Card>'];

describe('finding the pictures', () => {
  it('finds what the plain walk finds in every fixture note, MDX notes also as MDX', () => {
    for (const note of fixtureNotes())
      for (const language of /\.mdx$/i.test(note.path) ? [md, mdx] : [md]) {
        const state = EditorState.create({ doc: note.text, extensions: language });
        ensureSyntaxTree(state, state.doc.length, 10_000);
        expect(findOccurrences(state, context), note.path).toEqual(walkedOccurrences(state));
      }
  }, 60_000);

  it('finds the pictures inside components, as many levels deep as they are', () => {
    const doc = '<Card title="x">\n  ![in](in.png)\n  <Inner>\n  ![deeper](deep.png)\n  </Inner>\n</Card>\n\n![out](out.png)\n';
    const state = EditorState.create({ doc, extensions: mdx });
    ensureSyntaxTree(state, doc.length, 10_000);
    expect(findOccurrences(state, context).map((o) => o.src)).toEqual(['in.png', 'deep.png', 'out.png']);
  });

  it('finds what the plain walk finds after each generated edit, on partial and whole trees', () => {
    for (const language of [md, mdx])
      for (let seed = 1; seed <= 20; seed++) {
        const r = seeded(seed);
        let state = EditorState.create({ doc: generatedDoc(r, fragments, 60), extensions: language });
        for (let step = 0; step < 60; step++) {
          state = state.update(generatedEdit(r, state, inserts)).state;
          if (r.int(2) === 0) ensureSyntaxTree(state, state.doc.length, 10_000);
          expect(findOccurrences(state, context), `seed ${seed}, step ${step}`).toEqual(walkedOccurrences(state));
        }
      }
  }, 60_000);

  it('keeps the drawn pictures equal to a fresh build over generated edits', () => {
    installFakeBridge();
    const extensions = [md, inlineImages(() => context)];
    for (let seed = 1; seed <= 15; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 30), extensions, r, 40, inserts), `seed ${seed}`).toBeNull();
    }
  }, 60_000);
});
