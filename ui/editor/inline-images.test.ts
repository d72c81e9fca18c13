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
import { drawnDecorations, firstDivergence, generatedDoc, generatedEdit, seeded, settled } from './testing/generated-edits';
import { imageRowsOf, rowsAt } from './image-picking';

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

  // With the positions picking reads.
  const drawnRows = (state: EditorState) => {
    const out = drawnDecorations(state);
    imageRowsOf(state)?.deco.between(0, state.doc.length, (from, to) => {
      for (const at of [from, to]) out.push(`${at}: ${JSON.stringify(rowsAt(state, at).map((r) => r.items.map((i) => [i.from, i.to])))}`);
    });
    return out;
  };

  it('keeps the drawn pictures, and the positions picking reads, equal to a fresh build over generated edits', () => {
    installFakeBridge();
    const extensions = [md, inlineImages(() => context)];
    for (let seed = 1; seed <= 15; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 30), extensions, r, 40, inserts, drawnRows), `seed ${seed}`).toBeNull();
    }
  }, 60_000);

  it('draws a picture typed or pasted into a paragraph, and drops one deleted from it, key by key', () => {
    installFakeBridge();
    const extensions = [md, inlineImages(() => context)];
    const doc = '# Pictures\n\n![a](a.png)\n\nplain words\nand more\n\n![b](b.png) ![c](c.png)\n\ntext before\n![in](in.png) with words ` and\n![row](row.png)\n\nend';
    let state = settled(EditorState.create({ doc, extensions }));
    const at = doc.indexOf(' words');
    const keys = [...'![x](y.png)'].map((insert, i) => ({ changes: { from: at + i, insert } }));
    const deletions = [...'![x](y.png)'].map(() => ({ changes: { from: at, to: at + 1 } }));
    const paste = { changes: { from: at, insert: '![x](y.png)' } };
    // A key in the paragraph whose transaction also puts the cursor on a row, which then shows its source.
    const onRow = { changes: { from: at, insert: 'z' }, selection: { anchor: doc.indexOf('![b]') + 2 } };
    // Keys on a line of a paragraph with pictures on other lines; a backtick that makes code of
    // them with the one further down.
    const before = doc.indexOf('before');
    const beside = [{ changes: { from: before, insert: 'x' } }, { changes: { from: before, insert: '\n' } }, { changes: { from: before, insert: '`' } }];
    const steps = [...keys, { changes: { from: at, insert: '\n' } }, { changes: { from: at, to: at + 1 } }, ...deletions, onRow, paste, ...beside];
    for (const [n, step] of steps.entries()) {
      state = settled(state.update(step).state);
      const fresh = settled(EditorState.create({ doc: state.doc.toString(), selection: state.selection, extensions }));
      expect(drawnRows(state), `key ${n}`).toEqual(drawnRows(fresh));
      // Picking finds each picture's own text.
      imageRowsOf(state)?.deco.between(0, state.doc.length, (_from, to) => {
        for (const row of rowsAt(state, to)) for (const item of row.items) expect(state.sliceDoc(item.from, item.to), `key ${n}`).toMatch(/^!\[.*\)$/);
      });
    }
  });
});
