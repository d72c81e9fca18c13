import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import type { Tree } from '@lezer/common';
import { codePlaceNodes, lineInCodeBlock } from './code-places';
import { findDiagramBlocks, type DiagramBlock } from './diagrams';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { generatedDoc, generatedEdit, seeded } from './testing/generated-edits';

// The plain walks the kept per-subtree spans replaced, as oracles.
function plainFindDiagramBlocks(state: EditorState): DiagramBlock[] {
  const blocks: DiagramBlock[] = [];
  const { doc } = state;
  syntaxTree(state).iterate({
    enter(ref) {
      if (ref.name !== 'FencedCode') return;
      const node = ref.node;
      const info = node.getChild('CodeInfo');
      if (!info || doc.sliceString(info.from, info.to).trim() !== 'mermaid') return false;
      if (node.getChildren('CodeMark').length < 2) return false;
      if (doc.lineAt(node.from).from !== node.from || doc.lineAt(node.to).to !== node.to) return false;
      const text = node.getChild('CodeText');
      const source = text ? doc.sliceString(text.from, text.to).trim() : '';
      if (source !== '') blocks.push({ from: node.from, to: node.to, source });
      return false;
    },
  });
  return blocks;
}

const inline = ['InlineCode', 'CodeText', 'MDXTextExpression', 'MDXJsxTextComponent', 'MDXTagOpen', 'MDXTagClose'];
const blockNames = new Set([...codePlaceNodes].filter((n) => !inline.includes(n)));
function plainCodeLines(state: EditorState, tree: Tree): boolean[] {
  const found: number[] = [];
  const cursor = tree.cursor();
  const walk = () => {
    if (!cursor.firstChild()) return;
    do {
      if (blockNames.has(cursor.name)) found.push(cursor.from, cursor.to);
      else if (['Document', 'MDXJsxBlock', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem'].includes(cursor.name)) walk();
    } while (cursor.nextSibling());
    cursor.parent();
  };
  walk();
  const out: boolean[] = [];
  for (let n = 1; n <= state.doc.lines; n++) {
    const from = state.doc.line(n).from;
    let inside = false;
    for (let i = 0; i < found.length; i += 2) if (found[i] <= from && from <= found[i + 1]) inside = true;
    out.push(inside);
  }
  return out;
}

const extensions = markdown({ base: markdownLanguage });

// The state with its parse finished, so the walks see the whole note.
function parsed(state: EditorState): EditorState {
  ensureSyntaxTree(state, state.doc.length, 10_000);
  return state.update({}).state;
}

function answers(state: EditorState) {
  const lines: boolean[] = [];
  for (let n = 1; n <= state.doc.lines; n++) lines.push(lineInCodeBlock(state, state.doc.line(n).from));
  const frontMatter = state.doc.line(1).text.trim() === '---';
  return { diagrams: findDiagramBlocks(state), lines: frontMatter ? null : lines };
}

function oracle(state: EditorState) {
  const frontMatter = state.doc.line(1).text.trim() === '---';
  return { diagrams: plainFindDiagramBlocks(state), lines: frontMatter ? null : plainCodeLines(state, syntaxTree(state)) };
}

describe('spans kept per subtree', () => {
  it.each([
    ['> ```mermaid\n> graph\n> ```\n\n```mermaid\ngraph\n```', [[28, 48]]],
    ['- a\n\n  ```mermaid\n  graph\n  ```\n\n```mermaid\ngraph\n```', [[33, 53]]],
    ['```mermaid\n\n```\n', []],
  ])('small notes held in one buffer: %j', (text, spans) => {
    const state = parsed(EditorState.create({ doc: text, extensions }));
    expect(findDiagramBlocks(state).map((b) => [b.from, b.to])).toEqual(spans);
    expect(answers(state)).toEqual(oracle(state));
  });

  it('answer as the plain walks on every fixture note', () => {
    const notes = fixtureNotes();
    expect(notes.length).toBeGreaterThan(300);
    for (const { path, text } of notes) {
      const state = parsed(EditorState.create({ doc: text, extensions }));
      expect(syntaxTree(state).length, path).toBe(state.doc.length);
      expect(answers(state), path).toEqual(oracle(state));
    }
  }, 30_000);

  const fragments = [
    'A paragraph with **bold** and `code`.',
    '```mermaid\nflowchart LR\n  A --> B\n```',
    '```js\nconst x = 1;\n```',
    '~~~mermaid\ngraph TD\n~~~',
    '> quoted\n> ```mermaid\n> graph\n> ```',
    '- item\n  ```mermaid\n  graph\n  ```',
    '    indented code',
    '<div>\nhtml block\n</div>',
    '## Heading',
    '',
    '```mermaid\n```',
    '1. one\n2. two',
  ];
  const inserts = ['a', ' ', '\n', '`', '```', '```mermaid\n', '> ', '- ', '    ', '~~~', 'mermaid', '<div>', '\n\n'];
  it('answer as the plain walks after every generated edit, the parse kept incremental', () => {
    for (let seed = 1; seed <= 25; seed++) {
      const r = seeded(seed);
      let state = parsed(EditorState.create({ doc: generatedDoc(r, fragments, 80), extensions }));
      answers(state);
      for (let step = 0; step < 40; step++) {
        state = parsed(state.update(generatedEdit(r, state, inserts)).state);
        expect(answers(state), `seed ${seed} step ${step}`).toEqual(oracle(state));
      }
    }
  }, 30_000);
});
