// The parse of an edited note (MDX, and Markdown with its fenced code and HTML) reuses what it
// can of the previous tree; these tests hold that incremental tree, and the trees of parses
// stopped part way as a busy editor stops them, against a parse of the same text from scratch,
// node by node, mounted trees included.
import { describe, expect, it, beforeAll } from 'vitest';
import { DocInput, ensureSyntaxTree } from '@codemirror/language';
import { markdownLanguage } from '@codemirror/lang-markdown';
import { languages } from '@codemirror/language-data';
import { EditorState, type ChangeSet } from '@codemirror/state';
import { IterMode, NodeProp, TreeFragment, type Parser, type Tree } from '@lezer/common';
import { noSyntaxFolds } from './folds';
import { mdxMarkdown } from './mdx-syntax';
import { markdownStoppingAtBlocks } from './block-stops';
import { generatedDoc, generatedEdit, parseStoppingClock, seeded, type Random } from './testing/generated-edits';
import { parsedTo } from './tree-spans';

// The note languages as the editor builds them for an MDX note and for a Markdown one, fenced
// code parsed as its language.
const noteLanguages = {
  mdx: mdxMarkdown({ base: markdownLanguage, codeLanguages: languages, extensions: [noSyntaxFolds] }),
  md: markdownStoppingAtBlocks({ base: markdownLanguage, codeLanguages: languages, extensions: [noSyntaxFolds] }),
};
const parsers: Record<string, Parser> = { mdx: noteLanguages.mdx.language.parser, md: noteLanguages.md.language.parser };

beforeAll(async () => {
  await languages.find((l) => l.name === 'JavaScript')!.load();
});

// Every node, mounted trees entered, as "Name from-to" with its depth.
function flat(tree: Tree): string[] {
  const out: string[] = [];
  let depth = 0;
  tree.iterate({
    enter: (n) => void out.push(`${' '.repeat(depth++)}${n.name} ${n.from}-${n.to}`),
    leave: () => void depth--,
  });
  return out;
}

// The parse the editor runs after a change: the previous fragments moved over the change, and,
// when `steps` is given, stopped where it stands after that many steps (as a key's time budget
// stops it) and then finished by a second parse over the fragments of the stopped one.
function reparse(parser: Parser, text: string, fragments: readonly TreeFragment[], changes: ChangeSet, steps: number | null) {
  const ranges: { fromA: number; toA: number; fromB: number; toB: number }[] = [];
  changes.iterChangedRanges((fromA, toA, fromB, toB) => void ranges.push({ fromA, toA, fromB, toB }));
  let moved = TreeFragment.applyChanges(fragments, ranges);
  const doc = EditorState.create({ doc: text }).doc;
  if (steps !== null) {
    const parse = parser.startParse(new DocInput(doc), moved);
    let tree: Tree | null = null;
    for (let i = 0; i < steps && !tree; i++) tree = parse.advance();
    if (!tree) {
      parse.stopAt(parse.parsedPos);
      while (!(tree = parse.advance()));
      moved = TreeFragment.addTree(tree, moved, true);
    } else return { tree, fragments: TreeFragment.addTree(tree, moved) };
  }
  const tree = parser.parse(new DocInput(doc), moved);
  return { tree, fragments: TreeFragment.addTree(tree, moved) };
}

// Applies `edits` random edits, and after each compares the incremental tree with a fresh one.
function firstMismatch(parser: Parser, doc: string, r: Random, edits: number, inserts: readonly string[], stops: boolean) {
  let state = EditorState.create({ doc });
  let fragments = TreeFragment.addTree(parser.parse(doc));
  for (let step = 0; step < edits; step++) {
    const edit = generatedEdit(r, state, inserts);
    const tr = state.update(edit);
    state = tr.state;
    const text = state.doc.toString();
    const kept = reparse(parser, text, fragments, tr.changes, stops ? 1 + r.int(40) : null);
    fragments = kept.fragments;
    const a = flat(kept.tree);
    const b = flat(parser.parse(text));
    if (a.join('\n') !== b.join('\n')) {
      const at = a.findIndex((line, i) => line !== b[i]);
      const pos = Number(/ (\d+)-/.exec(b[at] ?? a[at])![1]);
      return {
        step,
        edit: edit.changes,
        around: text.slice(Math.max(0, pos - 120), pos + 120),
        kept: a.slice(Math.max(0, at - 3), at + 3),
        fresh: b.slice(Math.max(0, at - 3), at + 3),
      };
    }
  }
  return null;
}

const fragments = [
  "import { Card, Aside } from '~/components';",
  'import {\n  Tabs,\n  TabItem,\n} from "@astrojs/starlight/components";',
  'export const meta = {\n  title: "x",\n};',
  '## Section {props.n}',
  'A paragraph with **strong**, an expression {props.count * 2} and a [link](page.md).',
  '',
  '',
  '<Card title="Card" open data={{ n: 1 }}>\n  Inside the card with *emphasis* and <Badge label="x" /> inline.\n</Card>',
  '<Tabs>\n<TabItem label="a">\n\n- one\n- two\n\n</TabItem>\n</Tabs>',
  '<Aside>Short *one*</Aside>',
  '<Card\n  title="over lines"\n>\ntext\n</Card>',
  '<Tabs label="never closed">',
  '<Badge src="./pic.png" alt="Picture" />',
  '{/* a comment */}',
  '{\n  props.multi\n}',
  '{ an unbalanced brace',
  '- an item {n}\n- another <Badge /> item',
  '> a quote with {x} and <kbd>k</kbd>',
  '```js\nconst x = {n};\n```',
  '<Card>\n```js\nconst y = "</Card>";\n```\n</Card>',
  'More prose after, long enough to wrap.',
];

const inserts = [
  'x',
  ' ',
  '\n',
  '\n\n',
  '<Card title="t">',
  '</Card>',
  '<Tabs>',
  '</Tabs>',
  '<Badge />',
  '/>',
  '>',
  '<',
  '"',
  '{',
  '}',
  '`',
  '```\n',
  "import a from 'b';\n",
  'export ',
  '- ',
  '> ',
  '*em*',
];

// The trees mounted in `tree` (component contents, fenced code) by where their node starts.
function mounted(tree: Tree): Map<number, Tree> {
  const out = new Map<number, Tree>();
  const c = tree.cursor(IterMode.IgnoreMounts);
  do {
    const mount = c.tree?.prop(NodeProp.mounted);
    if (mount) out.set(c.from, mount.tree);
  } while (c.next());
  return out;
}

describe('incremental parse of a note', () => {
  it.each([
    ['mdx', 'parse after each edit', false],
    ['mdx', 'parses stopped part way', true],
    ['md', 'parse after each edit', false],
    ['md', 'parses stopped part way', true],
  ])('gives the tree of a parse from scratch (%s): %s', (language, _name, stops) => {
    for (let seed = 1; seed <= 24; seed++) {
      const r = seeded(seed);
      const found = firstMismatch(parsers[language], generatedDoc(r, fragments, 150), r, 60, inserts, stops);
      expect(found, `seed ${seed}`).toBeNull();
    }
  }, 300_000);

  // Stopped just past an edit near the start, as the editor stops the parse of a key that came
  // before the last one's parse was done, and finished later: the trees mounted past the edit,
  // by where their node starts, before and after.
  function stoppedPastEdit(parser: Parser, doc: string) {
    const before = parser.parse(doc);
    // Read now: a nested parse run again writes its tree onto the node it shares with `before`.
    const old = mounted(before);
    const at = 2;
    const state = EditorState.create({ doc }).update({ changes: { from: at, insert: 'x' } });
    const moved = TreeFragment.applyChanges(TreeFragment.addTree(before), [{ fromA: at, toA: at, fromB: at, toB: at + 1 }]);
    const parse = parser.startParse(new DocInput(state.state.doc), moved);
    parse.stopAt(at + 20);
    let stopped: Tree | null = null;
    while (!(stopped = parse.advance()));
    const after = parser.parse(new DocInput(state.state.doc), TreeFragment.addTree(stopped, moved, true));
    expect(flat(after)).toEqual(flat(parser.parse(state.state.doc.toString())));
    return { old, now: [...mounted(after)].filter(([from]) => from > at), doc: state.state.doc };
  }

  it('keeps the nested trees past a parse stopped for time', () => {
    const card = (i: number) => `<Card title="${i}">\n  Inside *${i}*\n</Card>\n\n\`\`\`js\nconst a = ${i};\n\`\`\`\n`;
    const fence = '```js\nconst last = 1;\n```';
    const text = `A first paragraph.\n\n<Tabs>\n${Array.from({ length: 40 }, (_, i) => card(i)).join('\n')}</Tabs>\n\n${fence}\n\nWords.\n\nMore words.\n`;
    const { old, now, doc } = stoppedPastEdit(parsers.mdx, text);
    // The component's content and the fence after it keep the trees parsed before the edit.
    expect(now.map(([from]) => doc.sliceString(from, from + 6))).toEqual(['<Card ', '```js\n']);
    for (const [from, tree] of now) expect(tree, `the tree mounted at ${from}`).toBe(old.get(from - 1));
  });

  it('keeps the nested trees of a Markdown note past a parse stopped for time', () => {
    const block = (i: number) => `<div class="c${i}">\n<b>${i}</b>\n</div>\n\n\`\`\`js\nconst a = ${i};\n\`\`\`\n`;
    const text = `A first paragraph.\n\n${Array.from({ length: 40 }, (_, i) => block(i)).join('\n')}\nWords.\n\nMore words.\n`;
    const { old, now, doc } = stoppedPastEdit(parsers.md, text);
    // Every HTML block and fence after the edit keeps the tree parsed before it.
    expect(now.filter(([from]) => doc.sliceString(from, from + 5) === '```js').length).toBe(40);
    expect(now.filter(([from]) => doc.sliceString(from, from + 4) === '<div').length).toBe(40);
    for (const [from, tree] of now) expect(tree, `the tree mounted at ${from}`).toBe(old.get(from - 1));
  });

  // The editor takes a parse it has to leave as far as the parse says it got, and throws it away
  // when that is not past the tree it has: an MDX note's content parses wait for its fenced code,
  // and a parse that answered nothing while the code is parsed lost every block read so far.
  it('answers how far it got while the fenced code of the blocks read is parsed, as a Markdown note does', () => {
    const text = Array.from({ length: 40 }, (_, i) => `Words ${i}.\n\n\`\`\`js\nconst a${i} = ${i};\n\`\`\`\n`).join('\n');
    const positions = (parser: Parser) => {
      const parse = parser.startParse(text);
      const out: number[] = [];
      while (!parse.advance()) out.push(parse.parsedPos);
      return out;
    };
    expect(positions(parsers.md).length).toBeGreaterThan(40);
    expect(positions(parsers.mdx)).toEqual(positions(parsers.md));
  });

  // The editor parses a key's edit up to where the tree before it was parsed, and the
  // background parser reads on ahead of the view. A key whose parse runs out of time once its
  // blocks are read must leave the tree taken as parsed to that point, not to the note's end:
  // the next key would parse the whole rest of a long note within its own time budget.
  it.each(['mdx', 'md'] as const)('a parse stopped for time past its blocks keeps the next one short of the end (%s)', (language) => {
    const doc = generatedDoc(seeded(1), fragments, 400);
    // Every step of the first key's parse, its last ones included, is a place to stop it.
    for (let steps = 1; steps <= 150; steps++) {
      const clock = parseStoppingClock(1e9);
      try {
        let state = EditorState.create({ doc, extensions: noteLanguages[language] });
        ensureSyntaxTree(state, state.doc.length / 2, 1e9);
        state = state.update({}).state;
        const key = { changes: { from: 10, insert: 'x' } };
        clock.allow(steps);
        state = state.update(key).state;
        clock.allow(1e9);
        state = state.update(key).state;
        expect(parsedTo(state), `${steps} steps`).toBeLessThan(state.doc.length);
      } finally {
        clock.restore();
      }
    }
  });
});
