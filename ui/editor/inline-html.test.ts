// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { htmlDecorationsFrom, htmlNodes, htmlTagDepth, inlineHtmlField, type HtmlNodes } from './inline-html';
import type { DecorationSet } from '@codemirror/view';
import { mdxSyntax } from './mdx-syntax';
import { build_embed_decorations } from './embeds/placement';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { generatedDoc, generatedEdit, parseStoppingClock, seeded, settled } from './testing/generated-edits';

describe('htmlTagDepth', () => {
  it.each<[string, string, number, string]>([
    ['<div><p>a</p>', '', 1, ''],
    ['<br><img src="a"><hr/>', '', 0, ''],
    ['</div>', '', -1, ''],
    ['<!-- <div> --><div', '', 0, '<div'],
    ['a <!-- open', '', 0, '<!-- open'],
    [' class="x">', '<div', 1, ''],
    ['<span title="a>b">t', '', 1, ''],
  ])('%s (carry %s)', (text, carry, depth, next) => expect(htmlTagDepth(text, carry)).toEqual({ depth, carry: next }));
  it('drops a carry over 2,000 characters', () => expect(htmlTagDepth('<div ' + 'a'.repeat(2100)).carry).toBe(''));
});

function blocks(doc: string, cursor = doc.length) {
  let state = EditorState.create({ doc, selection: { anchor: cursor }, extensions: [markdown({ base: markdownLanguage }), inlineHtmlField] });
  ensureSyntaxTree(state, doc.length, 5000);
  state = state.update({}).state;
  const out: string[] = [];
  state.field(inlineHtmlField).decorations.between(0, doc.length, (from, to, d) => {
    if ((d.spec as { block?: boolean }).block) out.push(doc.slice(from, to));
  });
  return out;
}

describe('HTML blocks', () => {
  it('spans the lines an open tag reaches, with blank lines and tags between', () => {
    const between = Array.from({ length: 38 }, (_, i) => (i % 5 === 0 ? `<p>p${i}</p>` : `t${i}`)).join('\n');
    const text = `<div>\n${between}\n\n</div>`;
    expect(blocks(text + '\n\nafter')).toEqual([text]);
  });
  it('stops after 21 added lines without a "<"', () => {
    const plain = Array.from({ length: 30 }, (_, i) => `plain ${i}`);
    // The blank line ends the parser's HTML block, so the lines after it are added one by one.
    const got = blocks(`<div>\n\n${plain.join('\n')}\n</div>\n\nafter`);
    expect(got).toEqual([`<div>\n\n${plain.slice(0, 20).join('\n')}`]);
  });
  it.each([['<!-- just a comment -->'], ['<iframe src="https://h.org/x"></iframe>'], ['<iframe\n  src="javascript:x">\n</iframe>'], ['</div>']])('leaves %s as source', (html) =>
    expect(blocks(`${html}\n\nafter`)).toEqual([]),
  );
  it('draws a frame spanning lines whose source is allowed', () =>
    expect(blocks('<iframe\n  src="https://h.org/x">\n</iframe>\n\nafter')).toEqual(['<iframe\n  src="https://h.org/x">\n</iframe>']));
  it('shows the source while the cursor touches it', () => expect(blocks('<div>\nx\n</div>\n\nafter', 3)).toEqual([]));
});

// A pasted X post is claimed by both features; the embed draws it and the HTML stays undrawn,
// while a blockquote the embeds cannot read is the HTML's to draw.
describe('X posts beside the embeds', () => {
  const post = '<a href="https://twitter.com/ann/status/42">May 1, 2024</a>';
  const quote = (inner: string, cls = 'twitter-tweet') => `<blockquote class="${cls}"><p>Hi</p>${inner}</blockquote>`;
  const script = '<script async src="https://platform.twitter.com/widgets.js"></script>';
  const embedContext = () => ({ resolve: () => null, load: async () => new Uint8Array(), markdownEmbeds: true });
  function drawn(doc: string) {
    let state = EditorState.create({ doc, selection: { anchor: doc.length }, extensions: [markdown({ base: markdownLanguage }), inlineHtmlField] });
    ensureSyntaxTree(state, doc.length, 5000);
    state = state.update({}).state;
    const widgets: string[] = [];
    build_embed_decorations(state, embedContext).deco.between(0, doc.length, (_f, _t, d) => void widgets.push(d.spec.widget.constructor.name));
    return { html: blocks(doc).length, embeds: widgets };
  }
  it.each([
    ['one line', quote(post), 0, ['XPostWidget']],
    ['with its script line', `${quote(post)}\n${script}`, 0, ['XPostWidget']],
    ['over several lines', `<blockquote class="twitter-tweet">\n<p>Hi</p>\n${post}\n</blockquote>`, 0, ['XPostWidget']],
    ['without a post link', quote('<a href="https://example.org/">x</a>'), 1, []],
    ['a plain blockquote', quote(post, 'note'), 1, []],
  ])('%s', (_name, html, htmlBlocks, embeds) => expect(drawn(`${html}\n\nafter`)).toEqual({ html: htmlBlocks, embeds }));
});

// The plain walk over every node the HTML nodes were found by before the walk kept its spans.
const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);
const WHOLE_TAG = /^<(\/)?([A-Za-z][A-Za-z0-9-]*)((?:\s+[^\s"'>/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*)\s*(\/)?>$/;
function walkedHtmlNodes(state: EditorState): HtmlNodes {
  const doc = state.doc;
  const found: HtmlNodes = { code: [], blockLines: [], tags: [], entities: [] };
  syntaxTree(state).iterate({
    enter: (n) => {
      switch (n.name) {
        case 'FencedCode':
        case 'CodeBlock':
          found.code.push({ from: n.from, to: n.to });
          return false;
        case 'HTMLBlock':
          found.blockLines.push({ from: doc.lineAt(n.from).from, to: doc.lineAt(n.to).to });
          return false;
        case 'HTMLTag': {
          const m = WHOLE_TAG.exec(state.sliceDoc(n.from, n.to));
          if (m && !m[4]) found.tags.push({ from: n.from, to: n.to, name: m[2].toLowerCase(), closing: !!m[1], attrs: m[3] });
          return false;
        }
        case 'Entity':
          found.entities.push({ from: n.from, to: n.to });
          return false;
      }
      if (n.name.includes('Code')) return false;
      if (!CONTAINERS.has(n.name) && n.to - n.from > 0 && !/[<&]/.test(state.sliceDoc(n.from, n.to))) return false;
      return undefined;
    },
  });
  return found;
}

const md = markdown({ base: markdownLanguage });
const mdx = markdown({ base: markdownLanguage, extensions: [mdxSyntax] });
const fragments = [
  '<div class="box">\n<p>A block with <kbd>K</kbd> &amp; more.</p>\n</div>',
  '<details>\n<summary>More</summary>\n\nMarkdown **inside**.\n\n</details>',
  'Press <kbd>Ctrl</kbd> and <mark>this</mark> &copy; &#169; &nbsp;.',
  '## Heading <a name="here"></a>',
  '<!-- a comment -->',
  '<iframe src="https://example.com/x"></iframe>',
  '```html\n<div>not html</div> &amp;\n```',
  '    <div>indented code</div>',
  '`<kbd>code</kbd>` and &lt;',
  '> <span style="color: red">quoted</span> &amp;',
  '- <sub>listed</sub> &gt;',
  '<Card title="x">\n  Inside *the* card &amp; <kbd>K</kbd>.\n  ```js\n  x\n  ```\n</Card>',
  'plain words',
  '',
];
const inserts = ['a', ' ', '\n', '<', '>', '</div>', '<div>', '&amp;', '&', ';', '`', '```\n', '> ', '\n\n', '<kbd>', '</kbd>', '-->', '<!--'];

describe('the HTML nodes, kept per subtree', () => {
  it('are what the plain walk finds in every fixture note, as Markdown and as MDX', () => {
    const notes = fixtureNotes();
    expect(notes.length).toBeGreaterThan(300);
    for (const note of notes)
      for (const language of /\.mdx$/i.test(note.path) ? [md, mdx] : [md]) {
        const state = EditorState.create({ doc: note.text, extensions: language });
        ensureSyntaxTree(state, state.doc.length, 10_000);
        expect(htmlNodes(state), note.path).toEqual(walkedHtmlNodes(state));
      }
  }, 60_000);

  it('are what the plain walk finds after each generated edit, on partial and whole trees', () => {
    for (const language of [md, mdx])
      for (let seed = 1; seed <= 20; seed++) {
        const r = seeded(seed);
        let state = EditorState.create({ doc: generatedDoc(r, fragments, 80), extensions: language });
        for (let step = 0; step < 60; step++) {
          state = state.update(generatedEdit(r, state, inserts)).state;
          if (r.int(2) === 0) ensureSyntaxTree(state, state.doc.length, 10_000);
          expect(htmlNodes(state), `seed ${seed}, step ${step}`).toEqual(walkedHtmlNodes(state));
        }
      }
  }, 60_000);

  const drawn = (set: DecorationSet, length: number) => {
    const out: string[] = [];
    set.between(0, length, (from, to, d) => {
      const { widget, ...spec } = d.spec as { widget?: object };
      out.push(`${from}-${to} ${JSON.stringify(spec)} ${widget ? `${widget.constructor.name}${JSON.stringify(widget)}` : ''}`);
    });
    return out;
  };

  // The parse of a new state stops after its first 3,000 characters; finishing it in place hands
  // the next transaction a tree that reaches further than the one the field last read.
  it('draw the HTML past the end of the tree the field last read when typing in a plain line', () => {
    const text = `${'A plain line of words.\n\n'.repeat(200)}Press <kbd>K</kbd> &amp; more.`;
    const start = EditorState.create({ doc: text, extensions: [md, inlineHtmlField] });
    expect(syntaxTree(start).length).toBeLessThan(text.length);
    ensureSyntaxTree(start, text.length, 10_000);
    const state = start.update({ changes: { from: 5, insert: 'x' } }).state;
    expect(syntaxTree(state).length).toBe(state.doc.length);
    const length = state.doc.length;
    expect(drawn(state.field(inlineHtmlField).decorations, length)).toEqual(drawn(htmlDecorationsFrom(state, walkedHtmlNodes(state)), length));
    expect(drawn(state.field(inlineHtmlField).decorations, length)).toHaveLength(4);
  });

  it('draw the HTML the parser reaches later, handed over without a change of text', () => {
    const text = `${'A plain line of words.\n\n'.repeat(200)}Press <kbd>K</kbd> &amp; more.`;
    const start = EditorState.create({ doc: text, extensions: [md, inlineHtmlField] });
    ensureSyntaxTree(start, text.length, 10_000);
    const state = start.update({}).state;
    expect(syntaxTree(state).length).toBe(text.length);
    expect(drawn(state.field(inlineHtmlField).decorations, text.length)).toEqual(drawn(htmlDecorationsFrom(state, walkedHtmlNodes(state)), text.length));
    expect(drawn(state.field(inlineHtmlField).decorations, text.length)).toHaveLength(4);
  });

  // Edits on or beside the lines of tags, entities and blocks, in a note long enough to be grouped.
  it.each<[string, (text: string) => { from: number; to?: number; insert?: string }]>([
    ['a line left with only its tags', (t) => ({ from: t.indexOf(' now'), to: t.indexOf(' now') + 4 })],
    ['a word typed after a line of only tags', (t) => ({ from: t.indexOf('</sub>') + 6, insert: ' x' })],
    ['a word typed after an entity', (t) => ({ from: t.indexOf('&amp;') + 5, insert: 'y' })],
    ['a line joined to a block', (t) => ({ from: t.indexOf('\n<div>') - 1, to: t.indexOf('\n<div>') + 1 })],
    ['a plain line typed in after a block', (t) => ({ from: t.indexOf('</div>') + 6, insert: '\nplain' })],
    ['a word typed on a plain line', (t) => ({ from: t.indexOf('plain words') + 5, insert: 'er' })],
  ])('draw as a fresh build after %s', (_, edit) => {
    const text = `${'A line with `code` and ~marks~.\n\n'.repeat(30)}<kbd>K</kbd> now\n\n<sub>s</sub>\n\nAn &amp; here\n\n<div>\nx\n</div>\n\nplain words\n`;
    let state = EditorState.create({ doc: text, selection: { anchor: 0 }, extensions: [md, inlineHtmlField] });
    ensureSyntaxTree(state, text.length, 10_000);
    state = state.update({}).state;
    state = state.update({ changes: edit(text), selection: { anchor: 0 } }).state;
    ensureSyntaxTree(state, state.doc.length, 10_000);
    const length = state.doc.length;
    expect(drawn(state.field(inlineHtmlField).decorations, length)).toEqual(drawn(htmlDecorationsFrom(state, walkedHtmlNodes(state)), length));
  });

  // A busy machine stops a parse for time: the first tree then reaches the end of the text while
  // holding no nodes for its last part, components' content included. A clock that runs out
  // after a set number of the parser's steps makes that stop happen on every run.
  it('keep the drawn HTML equal to the plain walk after a first parse stopped for time', () => {
    for (const language of [md, mdx])
      for (const steps of [5, 19, 30])
        for (let seed = 1; seed <= 3; seed++) {
          const r = seeded(seed);
          const clock = parseStoppingClock(steps);
          let state: EditorState;
          try {
            state = EditorState.create({ doc: generatedDoc(r, fragments, 40), extensions: [language, inlineHtmlField] });
          } finally {
            clock.restore();
          }
          for (let step = 0; step < 10; step++) {
            state = state.update(generatedEdit(r, state, inserts)).state;
            if (r.int(2) === 0) state = settled(state);
            const length = state.doc.length;
            expect(drawn(state.field(inlineHtmlField).decorations, length), `seed ${seed}, ${steps} parse steps, step ${step}`).toEqual(
              drawn(htmlDecorationsFrom(state, walkedHtmlNodes(state)), length),
            );
          }
        }
  });

  // The kept state's own tree, not a fresh parse: an incremental parse may differ from a fresh one.
  it('keep the drawn HTML equal to a build from the plain walk over generated edits and cursor moves', () => {
    for (const language of [md, mdx])
      for (let seed = 1; seed <= 15; seed++) {
        const r = seeded(seed);
        let state = EditorState.create({ doc: generatedDoc(r, fragments, 40), extensions: [language, inlineHtmlField] });
        for (let step = 0; step < 40; step++) {
          state = state.update(generatedEdit(r, state, inserts)).state;
          if (r.int(2) === 0) {
            const tree = ensureSyntaxTree(state, state.doc.length, 10_000);
            if (tree !== syntaxTree(state)) state = state.update({}).state;
          }
          if (r.int(3) === 0) state = state.update({ selection: { anchor: r.int(state.doc.length + 1) } }).state;
          const length = state.doc.length;
          expect(drawn(state.field(inlineHtmlField).decorations, length), `seed ${seed}, step ${step}`).toEqual(
            drawn(htmlDecorationsFrom(state, walkedHtmlNodes(state)), length),
          );
        }
      }
  }, 60_000);
});
