// @vitest-environment jsdom
// The live-preview scans that read a note's text read only what the parser has reached, each
// piece of text once: once the parse is complete they answer what the whole-note scans they
// replaced answered over the same state (kept below as oracles), on every fixture note and over
// generated notes and edits.
import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { EditorSelection, EditorState, type Range } from '@codemirror/state';
import { Decoration, type WidgetType } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { findDisplayMath, mathExtension, type MathSpan } from './math';
import { directivesExtension, findDirectiveBlocks, findGithubCards, parseDirectiveHead, type DirectiveBlock } from './directives';
import { findOccurrences, inlineImages, type Occurrence } from './inline-images';
import { build_embed_decorations, embed_extension, link_embed_widget, media_embed_widget, parse_embed_block, tweet_embed_target, FrameEmbedWidget } from './embeds/placement';
import { XPostWidget, choose_provider_embed } from './embeds/players';
import { frame_height, safe_frame_src } from './embeds/frames';
import { parse_x_link } from './link-readers';
import { lineInCodeBlock } from './code-places';
import { mdxSyntax } from './mdx-syntax';
import { parseImageSize } from '../core/text/image-size';
import type { EmbedContext, ImageContext } from './media/contexts';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { firstDivergence, generatedDoc, generatedEdit, seeded } from './testing/generated-edits';
import { installFakeBridge } from '../core/testing/fake-bridge';

// ---------------------------------------------------------------------------------------------
// The whole-note scans, as they were

function wholeDisplayMath(state: EditorState): MathSpan[] {
  const tree = syntaxTree(state);
  const text = state.doc.toString();
  const markers: number[] = [];
  for (let at = text.indexOf('$$'); at >= 0; at = text.indexOf('$$', at + 2)) {
    if (at > 0 && text[at - 1] === '\\') continue;
    if (/code|comment/i.test(tree.resolveInner(at + 1, 1).name)) continue;
    markers.push(at);
  }
  const spans: MathSpan[] = [];
  for (let i = 0; i + 1 < markers.length; i += 2) {
    const from = markers[i];
    const to = markers[i + 1] + 2;
    const tex = text.slice(from + 2, to - 2).trim();
    if (tex !== '') spans.push({ from, to, tex });
  }
  return spans;
}

function wholeDirectives(state: EditorState) {
  const fences: { line: number; from: number; text: string }[] = [];
  const cards: { from: number; to: number; repo: string }[] = [];
  for (let n = 1; n <= state.doc.lines; n++) {
    const { from: pos, text } = state.doc.line(n);
    if (!text.includes('::')) continue;
    const trimmed = text.trim();
    if (trimmed.startsWith(':::')) fences.push({ line: n, from: pos, text });
    else if (trimmed.startsWith('::github')) {
      const m = /^::github\{repo="([^"]+)"\}$/.exec(trimmed);
      if (m && !lineInCodeBlock(state, pos)) cards.push({ from: pos, to: pos + text.length, repo: m[1] });
    }
  }
  const blocks: DirectiveBlock[] = [];
  for (let i = 0; i < fences.length; i++) {
    const head = fences[i];
    if (!/^:::\w+(?:$|[ [{])/.test(head.text.trim()) || lineInCodeBlock(state, head.from)) continue;
    const parsed = parseDirectiveHead(head.text, false);
    if (!parsed) continue;
    let close = -1;
    for (let j = i + 1; j < fences.length; j++)
      if (fences[j].text.trim() === ':::' && !lineInCodeBlock(state, fences[j].from)) {
        close = j;
        break;
      }
    if (close < 0) continue;
    blocks.push({ head: head.line, close: fences[close].line, rawType: parsed.rawType, type: parsed.type, parsed });
    i = close;
  }
  return { blocks, cards };
}

// The wiki embeds of the pictures; the image nodes have their own oracle in inline-images.test.
function wholeWikiPictures(state: EditorState): Occurrence[] {
  const tree = syntaxTree(state);
  const out: Occurrence[] = [];
  for (const m of state.doc.toString().matchAll(/!\[\[([^[\]\n]+?)\]\]/g)) {
    const at = m.index;
    if (/code/i.test(tree.resolveInner(at + 1, 1).name)) continue;
    const { text: name, size } = parseImageSize(m[1].trim());
    if (name.trim() === '') continue;
    out.push({ from: at, to: at + m[0].length, src: name.trim(), label: '', size, embed: true });
  }
  return out;
}

function inCode(tree: Tree, pos: number): boolean {
  for (let node: { name: string; parent: unknown } | null = tree.resolveInner(pos, 1); node; node = node.parent as typeof node)
    if (/code/i.test(node.name)) return true;
  return false;
}

function wholeEmbeds(state: EditorState, contextOf: () => EmbedContext) {
  const { doc } = state;
  const tree = syntaxTree(state);
  const context = contextOf();
  const claimed = new Set<number>();
  const regions: { from: number; to: number }[] = [];
  const decos: Range<Decoration>[] = [];
  const touches = (r: { from: number; to: number }, g: { from: number; to: number }) => r.from <= g.to && r.to >= g.from;
  const claim = (firstLine: number, lastLine: number, widget: WidgetType | null) => {
    if (!widget || claimed.has(firstLine)) return;
    for (let n = firstLine; n <= lastLine; n++) claimed.add(n);
    const region = { from: doc.line(firstLine).from, to: doc.line(lastLine).to };
    regions.push(region);
    if (!state.selection.ranges.some((r) => touches(r, region))) decos.push(Decoration.replace({ widget, block: true }).range(region.from, region.to));
  };
  const single = (from: number, to: number, widget: () => WidgetType | null) => {
    const line = doc.lineAt(from);
    if (to > line.to || doc.sliceString(line.from, from).trim() !== '' || doc.sliceString(to, line.to).trim() !== '') return;
    if (claimed.has(line.number)) return;
    claim(line.number, line.number, widget());
  };
  if (context.markdownEmbeds) {
    tree.iterate({
      enter(ref) {
        if (ref.name === 'FencedCode') {
          const node = ref.node;
          const info = node.getChild('CodeInfo');
          if (!info || doc.sliceString(info.from, info.to).trim() !== 'embed') return false;
          const first = doc.lineAt(node.from);
          const last = doc.lineAt(node.to);
          if (last.number <= first.number || !/^[ \t]*(`{3,}|~{3,})[ \t]*$/.test(last.text)) return false;
          const text = node.getChild('CodeText');
          const block = parse_embed_block(text ? doc.sliceString(text.from, text.to) : '');
          if (block && !claimed.has(first.number)) claim(first.number, last.number, choose_provider_embed(block.link, block.width, block.height));
          return false;
        }
        if (ref.name === 'Image') {
          const node = ref.node;
          const url = node.getChild('URL');
          if (!url || url.from === url.to) return false;
          const link = doc.sliceString(url.from, url.to);
          const marks = node.getChildren('LinkMark');
          const label = marks.length >= 2 ? doc.sliceString(marks[0].to, marks[1].from) : '';
          single(node.from, node.to, () => (/^https?:/i.test(link) ? link_embed_widget(link, label) : media_embed_widget(link, contextOf)));
          return false;
        }
      },
    });
    const text = doc.toString();
    for (const m of text.matchAll(/!\[\[([^[\]\n]+?)\]\]/g)) {
      if (inCode(tree, m.index + 1)) continue;
      single(m.index, m.index + m[0].length, () => media_embed_widget(m[1], contextOf));
    }
  }
  const text = doc.toString();
  for (const m of text.matchAll(/^[ \t]*<blockquote\b([^>\n]*)>/gm)) {
    if (!/\btwitter-tweet\b/.test(m[1])) continue;
    const start = m.index + m[0].length - m[0].trimStart().length;
    const closing = /<\/blockquote>/g;
    closing.lastIndex = m.index + m[0].length;
    let end = -1;
    for (let c = closing.exec(text); c; c = closing.exec(text)) {
      const after = /^(?:[ \t]*\n?[ \t]*<script\b[^>\n]*>[ \t]*<\/script>)?[ \t]*(?=\n|$)/.exec(text.slice(c.index + c[0].length));
      if (after) {
        end = c.index + c[0].length + after[0].length;
        break;
      }
    }
    if (end < 0 || inCode(tree, start + 1)) continue;
    const post = tweet_embed_target(text.slice(start, end));
    const first = doc.lineAt(start).number;
    if (post && !claimed.has(first)) claim(first, doc.lineAt(end).number, new XPostWidget(parse_x_link(post)!));
  }
  for (const m of text.matchAll(/^[ \t]*(<iframe\b[^>\n]*>)/gm)) {
    const tagStart = m.index + m[0].length - m[1].length;
    const tagEnd = m.index + m[0].length;
    const closing = /^\s*<\/iframe>/.exec(text.slice(tagEnd));
    const end = tagEnd + (closing ? closing[0].length : 0);
    const rest = /^[ \t]*(?=\n|$)/.exec(text.slice(end));
    if (!rest || inCode(tree, tagStart + 1)) continue;
    const tag = m[1];
    const srcAttr = /(?:^|\s)src\s*=\s*(?:"([^"]*)"|'([^']*)')/i.exec(tag);
    const src = srcAttr ? safe_frame_src(srcAttr[1] ?? srcAttr[2] ?? '') : null;
    if (src === null) continue;
    const heightAttr = /(?:^|\s)height\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i.exec(tag);
    const height = frame_height(heightAttr ? (heightAttr[1] ?? heightAttr[2] ?? heightAttr[3]) : null);
    const first = doc.lineAt(tagStart).number;
    if (!claimed.has(first)) claim(first, doc.lineAt(end).number, new FrameEmbedWidget(src, height));
  }
  return { deco: Decoration.set(decos, true), regions };
}

// ---------------------------------------------------------------------------------------------

const imageContext: ImageContext = {
  resolve: (src) => (src.startsWith('http') ? null : `/v/${src}`),
  load: () => Promise.reject(new Error('not in this test')),
  wikiEmbeds: true,
  imageGrids: null,
};
const embedContext =
  (markdownEmbeds: boolean): (() => EmbedContext) =>
  () => ({
    resolve: (t) => (/\.(mp4|webm|mp3|pdf)$/i.test(t.split('|')[0].trim()) ? `/v/${t.split('|')[0].trim()}` : null),
    load: async () => new Uint8Array(),
    markdownEmbeds,
  });

const drawn = (built: { deco: import('@codemirror/view').DecorationSet; regions: unknown }) => {
  const out: string[] = [];
  built.deco.between(0, 1e9, (from, to, d) => {
    const { widget, ...spec } = d.spec as { widget?: object };
    out.push(`${from}-${to} ${JSON.stringify(spec)} ${widget ? `${widget.constructor.name}${JSON.stringify(widget)}` : ''}`);
  });
  return { drawn: out, regions: built.regions };
};

function answers(state: EditorState) {
  return {
    math: findDisplayMath(state),
    directives: { blocks: findDirectiveBlocks(state), cards: findGithubCards(state) },
    wiki: findOccurrences(state, imageContext).filter((o) => o.embed),
    embeds: [true, false].map((on) => drawn(build_embed_decorations(state, embedContext(on)))),
  };
}

function oracle(state: EditorState) {
  return {
    math: wholeDisplayMath(state),
    directives: wholeDirectives(state),
    wiki: wholeWikiPictures(state),
    embeds: [true, false].map((on) => drawn(wholeEmbeds(state, embedContext(on)))),
  };
}

// The state with its parse finished and handed to it, as the app's catch-up does.
function settled(state: EditorState): EditorState {
  ensureSyntaxTree(state, state.doc.length, 10_000);
  return state.update({}).state;
}

const md = markdown({ base: markdownLanguage });
const mdx = markdown({ base: markdownLanguage, extensions: [mdxSyntax] });

describe('scans of the parsed part of a note', () => {
  it('answer as the whole-note scans on every fixture note once parsed, MDX notes also as MDX', () => {
    const notes = fixtureNotes();
    expect(notes.length).toBeGreaterThan(300);
    for (const note of notes)
      for (const language of /\.mdx$/i.test(note.path) ? [md, mdx] : [md]) {
        const created = EditorState.create({ doc: note.text, extensions: language, selection: EditorSelection.cursor(0) });
        answers(created);
        const state = settled(created);
        expect(syntaxTree(state).length, note.path).toBe(state.doc.length);
        expect(answers(state), note.path).toEqual(oracle(state));
      }
  }, 120_000);

  const fragments = [
    'A paragraph with $$x^2$$ inline and \\$$ escaped.',
    '$$\n\\frac{a}{b}\n$$',
    '$$ $$',
    '`$$code$$` and $$',
    ':::note[Title]{icon="rocket"}\nbody\n:::',
    ':::tip A title\n:::caution\n:::',
    '::github{repo="o/r"}',
    '![[clip.mp4]]',
    '![[photo.png|200]] and ![[ ]]',
    '![v](talk.webm)',
    '![Intro](https://youtu.be/dQw4w9WgXcQ)',
    '```embed\nhttps://vimeo.com/5\n640x360\n```',
    '```\n:::note\n$$\n<iframe src="https://a.example/"></iframe>\n```',
    '<iframe src="https://a.example/" height="200">\n\n </iframe>',
    "<iframe src='https://b.example/'>",
    '<blockquote class="twitter-tweet"><p>Hi</p>\n<a href="https://twitter.com/ann/status/42">x</a></blockquote>\n<script async src="https://platform.twitter.com/widgets.js"></script>',
    '<blockquote class="twitter-tweet"><a href="https://x.com/b/status/7">y</a></blockquote> <script src="w.js"></script>',
    '> quoted ![[q.mp4]]',
    '- ![listed](l.mp3)',
    '<Card title="x">\n  ![in a card](card.mp4)\n\n  ```embed\n  https://vimeo.com/6\n  ```\n</Card>',
    '<!-- $$ in a comment $$ -->',
    'plain words \u2028 <iframe src="https://c.example/"></iframe>',
    '',
  ];
  const inserts = ['a', ' ', '\n', '$', '$$', ':::', '::', '\n:::\n', '![[', ']]', '```\n', '`', '<iframe src="https://d.example/">', '</iframe>', '</blockquote>', '<blockquote class="twitter-tweet">', '\n\n', '<Card>', '</Card>', '\\'];

  it('answer as the whole-note scans after every generated edit once parsed, the parse kept incremental', () => {
    for (const language of [md, mdx])
      for (let seed = 1; seed <= 20; seed++) {
        const r = seeded(seed);
        // Every fourth note is long enough that its first parse stops short of its end.
        let state = EditorState.create({ doc: generatedDoc(r, fragments, seed % 4 ? 80 : 600), extensions: language });
        answers(state);
        state = settled(state);
        expect(answers(state), `seed ${seed}`).toEqual(oracle(state));
        for (let step = 0; step < 40; step++) {
          state = state.update(generatedEdit(r, state, inserts)).state;
          if (r.int(3) === 0) state = state.update({ selection: { anchor: r.int(state.doc.length + 1) } }).state;
          // A partial tree is asked too, as a keystroke's state is before the parse catches up.
          answers(state);
          state = settled(state);
          expect(answers(state), `seed ${seed} step ${step}`).toEqual(oracle(state));
        }
      }
  }, 120_000);

  it('draw after creation, completion and edits what a fresh state of the same note draws', () => {
    installFakeBridge();
    const extensions = [md, mathExtension(), directivesExtension(), inlineImages(() => imageContext), embed_extension(embedContext(true))];
    for (let seed = 1; seed <= 8; seed++) {
      const r = seeded(seed);
      const doc = generatedDoc(r, fragments, 600);
      expect(syntaxTree(EditorState.create({ doc, extensions: md })).length, `seed ${seed}`).toBeLessThan(doc.length);
      expect(firstDivergence(doc, extensions, r, 15, inserts), `seed ${seed}`).toBeNull();
    }
  }, 120_000);
});
