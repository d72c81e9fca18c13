import { describe, expect, it } from 'vitest';
import { EditorState, type Text } from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { IterMode, NodeType, Tree, type SyntaxNode } from '@lezer/common';
import { codePlaceNodes, lineInCodeBlock } from './code-places';
import { editedParagraph, keptNodeReader, treeSpans, type SpanWalk } from './tree-spans';
import { mdxSyntax } from './mdx-syntax';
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

// The plain walk over every node of the same tree: what the kept spans must answer.
function plainSpans(tree: Tree, walk: SpanWalk): number[] {
  const out: number[] = [];
  const cursor = tree.cursor(IterMode.IgnoreMounts);
  const visit = () => {
    if (!cursor.firstChild()) return;
    do {
      if (walk.take(cursor.type)) {
        out.push(cursor.from, cursor.to);
        if (walk.kind) out.push(walk.kind(cursor.type));
      } else if (walk.enter(cursor.type)) visit();
    } while (cursor.nextSibling());
    cursor.parent();
  };
  visit();
  return out;
}

const named = (...names: string[]) => {
  const set = new Set(names);
  return (t: NodeType) => set.has(t.name);
};
const containers = named('Document', 'MDXJsxBlock', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem');
const inlineNames = ['Emphasis', 'StrongEmphasis', 'InlineCode', 'Link', 'Image', 'HTMLTag', 'Entity', 'URL', 'MDXTextExpression'];
// Walks of every shape the editor's features use: blocks among containers, inline nodes
// anywhere, the top level only, and spans that carry their node's kind.
const walks: [string, SpanWalk][] = [
  ['tables among containers', { take: named('Table'), enter: containers }],
  ['images outside component content', { take: named('Image'), enter: (t) => t.name !== 'MDXJsxContent' }],
  ['component content', { take: named('MDXJsxContent'), enter: () => true }],
  ['top-level quotes', { take: named('Blockquote'), enter: () => false }],
  ['fences outside leaf blocks', { take: named('FencedCode'), enter: (t) => !['Paragraph', 'HTMLBlock', 'Table', 'CodeBlock'].includes(t.name) }],
  ['inline nodes everywhere', { take: named(...inlineNames), enter: () => true }],
  ['every list item and heading', { take: (t) => t.name === 'ListItem' || /Heading/.test(t.name), enter: () => true }],
  [
    'kinds of HTML and code nodes',
    { take: named('FencedCode', 'CodeBlock', 'HTMLBlock', 'HTMLTag', 'Entity'), enter: (t) => !t.name.includes('Code'), kind: (t) => t.id * 7 + 1 },
  ],
];

const mdParser = markdown({ base: markdownLanguage });
const mdxParser = markdown({ base: markdownLanguage, extensions: [mdxSyntax] });

function expectPlain(tree: Tree, where: string) {
  for (const [name, walk] of walks) {
    const kept = treeSpans(tree, walk);
    const plain = plainSpans(tree, walk);
    if (kept.length !== plain.length || kept.some((v, i) => v !== plain[i])) expect([...kept], `${where}: ${name}`).toEqual(plain);
  }
}

describe('kept spans against the plain walk of the same tree', () => {
  it('on every fixture note', () => {
    for (const { path, text } of fixtureNotes()) {
      const state = parsed(EditorState.create({ doc: text, extensions: path.endsWith('.mdx') ? mdxParser : mdParser }));
      expectPlain(syntaxTree(state), path);
    }
  }, 60_000);

  const blocks = [
    '## Heading',
    'A paragraph with *emphasis*, `code`, <kbd>K</kbd> &amp; a [link](x.md) and ![img](p.png).',
    '',
    '> quoted with **strong**\n> - a list in it\n>   - nested',
    '- item\n- item with `code`\n  1. inner\n  2. inner',
    '```js\nconst x = 1;\n```',
    '    indented code',
    '| a | b |\n|---|---|\n| 1 | ![c](c.png) |',
    '<div>\n<p>html</p>\n</div>',
    '<Card title="x">\n  Inside with ![in](card.png) and {props.n}\n</Card>',
    '{/* an expression */}',
    '***',
  ];
  const inserts = ['a', ' ', '\n', '\n\n', '*', '`', '```\n', '> ', '- ', '1. ', '    ', '|', '<div>', '</div>', '<Card>', '</Card>', '![x](y.png)', '&amp;', '## '];

  it.each([
    ['Markdown', mdParser],
    ['MDX', mdxParser],
  ])('after every generated edit of %s, on partial and whole trees, between two notes, and for older trees again', (_, parser) => {
    for (let seed = 1; seed <= 12; seed++) {
      const r = seeded(seed);
      // Long enough that the parser groups the top-level blocks.
      // A new state's parse stops after 3,000 characters; edits keep it there until it is finished.
      const notes = [0, 1].map(() => EditorState.create({ doc: generatedDoc(r, blocks, 400), extensions: parser }));
      const older: Tree[] = [];
      for (let step = 0; step < 60; step++) {
        const which = r.int(4) === 0 ? 1 : 0;
        // Now and then a cut or paste of many blocks.
        const big = r.int(10) === 0;
        const len = notes[which].doc.length;
        const from = r.int(len);
        const edit = big
          ? { changes: r.int(2) ? { from, to: Math.min(len, from + 2000) } : { from, insert: notes[which].doc.sliceString(0, 2000) } }
          : generatedEdit(r, notes[which], inserts);
        notes[which] = notes[which].update(edit).state;
        if (r.int(3) > 0) notes[which] = parsed(notes[which]);
        const tree = syntaxTree(notes[which]);
        expectPlain(tree, `seed ${seed} step ${step}`);
        older.push(tree);
        if (r.int(5) === 0) expectPlain(r.pick(older), `seed ${seed} step ${step}, an older tree`);
      }
    }
  }, 60_000);
});

describe('kept spans over hand-made trees', () => {
  // Trees the parser does not make: the same blocks with the space between them changed.
  it('move each shared block by its own distance', () => {
    const types = ['Document', 'Paragraph', 'Mark'].map((name, i) => NodeType.define({ id: i + 1, name, top: i === 0 }));
    const [doc, para, mark] = types;
    const block = () => new Tree(para, [new Tree(mark, [], [], 2)], [1], 5);
    const blocks = Array.from({ length: 40 }, block);
    // Grouped in eights, as the parser groups them.
    const tree = (gaps: number[]) => {
      const groups: Tree[] = [];
      const groupAt: number[] = [];
      let at = 0;
      for (let g = 0; g < blocks.length; g += 8) {
        const children = blocks.slice(g, g + 8);
        const positions: number[] = [];
        const start = at;
        for (let i = g; i < g + children.length; i++) {
          positions.push(at - start);
          at += 5 + gaps[i];
        }
        groups.push(new Tree(NodeType.none, children, positions, at - start));
        groupAt.push(start);
      }
      return new Tree(doc, groups, groupAt, at);
    };
    const walk: SpanWalk = { take: (t) => t.name === 'Mark', enter: () => true };
    const gaps = blocks.map(() => 1);
    for (const change of [[], [20], [20, 21], [3, 30], [0], [39]]) {
      for (const i of change) gaps[i] += 2;
      const t = tree(gaps);
      expect([...treeSpans(t, walk)], `gaps widened after ${change.join(', ')}`).toEqual(plainSpans(t, walk));
    }
  });
});

describe('kept node readings', () => {
  it('read again only the nodes of the blocks the parser read anew, answering as a fresh read', () => {
    const md = markdown({ base: markdownLanguage });
    let reads = 0;
    const readUrl = (node: SyntaxNode, doc: Text) => {
      const url = node.getChild('URL');
      return url ? doc.sliceString(url.from, url.to) : null;
    };
    const reader = keptNodeReader<string>('Image', (node, doc) => (reads++, readUrl(node, doc)));
    const fresh = () => keptNodeReader<string>('Image', readUrl);
    const urls = (read: typeof reader, state: EditorState) =>
      read(ensureSyntaxTree(state, state.doc.length, 10_000)!, state.doc).map((r) => `${r.from}:${r.value}`);
    const pictures = Array.from({ length: 40 }, (_, i) => `Para ${i} ![p${i}](p${i}.png) and ![ref][r${i}].`);
    let state = EditorState.create({ doc: pictures.join('\n\n'), extensions: md });
    expect(urls(reader, state)).toEqual(urls(fresh(), state));
    expect(reads).toBe(80);
    const edits = [
      { from: state.doc.toString().indexOf('p7.png'), insert: 'x' },
      { from: 0, insert: '> ' },
      { from: state.doc.toString().indexOf('Para 20'), insert: '![new](n.png)\n\n' },
    ];
    for (const edit of edits) {
      reads = 0;
      state = state.update({ changes: edit }).state;
      expect(urls(reader, state)).toEqual(urls(fresh(), state));
      // The blocks around the edit that the parser read again, not the note's 80 nodes.
      expect(reads).toBeLessThanOrEqual(6);
    }
  });
});

describe('edits inside one paragraph', () => {
  const md = markdown({ base: markdownLanguage });
  const doc = '# Title\n\nSome words here\nand more.\n\n> [!note] A callout\n\na b\n|---|---|\n\nLast words\n---\n';
  // The edited paragraph's text before and after the edit, or null where the edit is no such one.
  it.each<[string, string, string, [string, string] | null]>([
    ['a letter in a paragraph', 'words', 'wor ds', ['Some words here\nand more.', 'Some wor ds here\nand more.']],
    ['a line added to a paragraph', 'more.', 'more.\nline', ['Some words here\nand more.', 'Some words here\nand more.\nline']],
    ['a new paragraph', 'words', 'words\n\nnew', null],
    ['a heading made of a paragraph', 'Some', '# Some', null],
    ['a table made of a paragraph', 'a b', 'a | b', null],
    ['a letter in a heading', 'Title', 'Titles', null],
    ['a letter in a setext heading', 'Last', 'Lost', null],
    ['a letter in a callout', 'callout', 'callouts', null],
  ])('%s: %s', (_name, find, replace, want) => {
    const before = EditorState.create({ doc, extensions: md });
    const old = ensureSyntaxTree(before, doc.length, 10_000)!;
    const at = doc.indexOf(find);
    const tr = before.update({ changes: { from: at, to: at + find.length, insert: replace } });
    const tree = ensureSyntaxTree(tr.state, tr.state.doc.length, 10_000)!;
    const edited = editedParagraph(old, tree, tr.changes);
    expect(edited && [doc.slice(edited.from, edited.toBefore), tr.state.sliceDoc(edited.from, edited.to)]).toEqual(want);
  });
});
