// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { EditorSelection, EditorState } from '@codemirror/state';
import type { EmbedContext } from '../media/contexts';
import { FrameEmbedWidget, MediaEmbedWidget, build_embed_decorations, embed_extension, parse_embed_block, tweet_embed_target } from './placement';
import { drawnDecorations, firstDivergence, generatedDoc, seeded, settled } from '../testing/generated-edits';
import { XPostWidget, YouTubeEmbedWidget } from './players';

const context = (markdownEmbeds = true): (() => EmbedContext) => () => ({
  resolve: (t) => (/\.(mp4|webm|mov|mp3|wav|ogg|m4a|flac|pdf)$/i.test(t.split('|')[0].trim()) ? `/v/${t.split('|')[0].trim()}` : null),
  load: async () => new Uint8Array(),
  markdownEmbeds,
});

function embeds(doc: string, opts: { cursor?: number; markdownEmbeds?: boolean } = {}) {
  const created = EditorState.create({
    doc,
    selection: EditorSelection.cursor(opts.cursor ?? doc.length),
    extensions: [markdown({ base: markdownLanguage })],
  });
  ensureSyntaxTree(created, created.doc.length, 5000);
  // The finished parse reaches the state's own tree only with a transaction; the first parse
  // works to a time budget a loaded machine can run out of.
  const state = created.update({}).state;
  const built = build_embed_decorations(state, context(opts.markdownEmbeds ?? true));
  const out: { lines: string; widget: string; detail: unknown }[] = [];
  built.deco.between(0, state.doc.length, (from, to, d) => {
    const w = d.spec.widget;
    const lines = `${state.doc.lineAt(from).number}-${state.doc.lineAt(to).number}`;
    const detail =
      w instanceof MediaEmbedWidget ? w.path : w instanceof FrameEmbedWidget ? [w.src, w.height] : w instanceof YouTubeEmbedWidget ? w.label : w instanceof XPostWidget ? w.post.url : null;
    out.push({ lines, widget: w.constructor.name, detail });
  });
  return { out, regions: built.regions };
}

// Every case ends with a line of text, where the cursor sits.
const tail = '\n\nend';

describe('embed placement', () => {
  it.each([
    ['a wiki video alone', '![[clip.mp4|400]]', [{ lines: '1-1', widget: 'MediaEmbedWidget', detail: '/v/clip.mp4' }]],
    ['a wiki video with text', 'See ![[clip.mp4]] here', []],
    ['two wiki embeds on a line', '![[a.mp4]] ![[b.mp4]]', []],
    ['a wiki picture', '![[photo.png]]', []],
    ['webm in image syntax', '![clip](talk.webm)', [{ lines: '1-1', widget: 'MediaEmbedWidget', detail: '/v/talk.webm' }]],
    ['an http picture', '![a](https://x.org/a.png)', []],
    ['a YouTube image link', '![Intro](https://youtu.be/dQw4w9WgXcQ)', [{ lines: '1-1', widget: 'YouTubeEmbedWidget', detail: 'Intro' }]],
    ['a wiki embed in code', '`![[clip.mp4]]`', []],
    ['a capital Embed fence', '```Embed\nhttps://vimeo.com/5\n```', []],
    ['an unclosed embed fence', '```embed\nhttps://vimeo.com/5', []],
    ['an iframe line', '<iframe src="//player.example/v" height="2000"></iframe>', [{ lines: '1-1', widget: 'FrameEmbedWidget', detail: ['https://player.example/v', 640] }]],
    ['a two-line iframe', "<iframe src='https://a.example/' height=10>\n</iframe>", [{ lines: '1-2', widget: 'FrameEmbedWidget', detail: ['https://a.example/', 48] }]],
    ['an iframe of our own page', '<iframe src="https://unit.test/x"></iframe>', []],
    ['an iframe with a script scheme', '<iframe src="javascript:alert(1)"></iframe>', []],
    ['an iframe in a code block', '```\n<iframe src="https://a.example/"></iframe>\n```', []],
  ])('%s', (_name, text, want) => expect(embeds(text + tail).out).toEqual(want));

  it('an embed block is claimed whole, and its size read', () => {
    const { out } = embeds('```embed\nhttps://vimeo.com/5\n640x360\n```' + tail);
    expect(out).toEqual([{ lines: '1-4', widget: 'ProviderFrameWidget', detail: null }]);
  });

  it.each([
    ['https://x.org/\n640x360', { link: 'https://x.org/', width: 640, height: 360 }],
    ['https://x.org/\n640X360', { link: 'https://x.org/', width: null, height: null }],
    ['  https://x.org/ \n\n 640 ', { link: 'https://x.org/', width: 640, height: null }],
    ['HTTPS://x.org/', null],
    ['', null],
  ])('parse_embed_block %j', (body, want) => expect(parse_embed_block(body)).toEqual(want));

  it('with embeds off, only X blockquotes and iframe lines render', () => {
    const text = [
      '```embed\nhttps://vimeo.com/5\n```',
      '![[clip.mp4]]',
      '![v](clip.mp4)',
      '<iframe src="https://a.example/"></iframe>',
      '<blockquote class="twitter-tweet"><p>Hi</p><a href="https://twitter.com/ann/status/42">x</a></blockquote>',
    ].join('\n\n');
    const { out } = embeds(text + tail, { markdownEmbeds: false });
    expect(out.map((o) => o.widget)).toEqual(['FrameEmbedWidget', 'XPostWidget']);
  });

  it('a cursor at the line end shows the Markdown; the region stays known', () => {
    const text = '![[clip.mp4]]' + tail;
    const { out, regions } = embeds(text, { cursor: '![[clip.mp4]]'.length });
    expect(out).toEqual([]);
    expect(regions).toEqual([{ from: 0, to: 13 }]);
  });

  it('an X blockquote with its script line becomes one post over its lines', () => {
    const quote = '<blockquote class="twitter-tweet">\n<p>Hi</p>\n<a href="https://x.com/ann/status/1">a</a>\n<a href="https://twitter.com/bob/status/2?s=20">b</a>\n</blockquote>\n<script async src="https://platform.twitter.com/widgets.js"></script>';
    expect(embeds(quote + tail).out).toEqual([{ lines: '1-6', widget: 'XPostWidget', detail: 'https://x.com/bob/status/2' }]);
  });
});

describe('tweet_embed_target', () => {
  const quote = (inner: string) => `<blockquote class="twitter-tweet">${inner}</blockquote>`;
  it.each([
    ['two post links → the last', quote('<a href="https://x.com/a/status/1">1</a><a href=\'https://twitter.com/b/status/2\'>2</a>'), 'https://x.com/b/status/2'],
    ['no post link', quote('<a href="https://example.org/">x</a>'), null],
    ['not a tweet blockquote', '<blockquote><a href="https://x.com/a/status/1">1</a></blockquote>', null],
    ['longer than 6,000 characters', quote(`<a href="https://x.com/a/status/1">1</a>${' '.repeat(6001)}`), null],
    ['any case and a script after a line break', `<BLOCKQUOTE class="twitter-tweet"><a href="https://x.com/a/status/7">x</a></BLOCKQUOTE>\n\n<script async src="x"></script>`, 'https://x.com/a/status/7'],
  ])('%s', (_n, html, want) => expect(tweet_embed_target(html)).toBe(want));
});

describe('embeds over generated edits', () => {
  // Embeds of every kind inside paragraphs and beside them, and paragraphs with pictures that
  // are none: edits there are the ones whose embeds are moved rather than found again.
  const fragments = [
    'plain words\nand more words',
    'A line before\n![clip](talk.webm)\nand a line after',
    '![[clip.mp4]]',
    'text with ![a](a.png) inside\nsecond line',
    'words\n<iframe src="https://a.example/"></iframe>',
    '<blockquote class="twitter-tweet"><a href="https://x.com/b/status/7">y</a></blockquote>',
    '```embed\nhttps://vimeo.com/5\n```',
    '![Intro](https://youtu.be/dQw4w9WgXcQ)',
    '`code ![x](y.mp4)` and text',
    '',
  ];
  const inserts = ['a', ' ', '\n', '!', '`', '![v](v.mp4)', '![[w.mp4]]', '<iframe src="https://b.example/"></iframe>', '\n\n', '</iframe>'];
  it('draw what a fresh build draws', () => {
    const extensions = [markdown({ base: markdownLanguage }), embed_extension(context())];
    for (let seed = 1; seed <= 30; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 40), extensions, r, 60, inserts), `seed ${seed}`).toBeNull();
    }
  }, 60_000);

  it('draw what a fresh build draws as paragraphs gain and lose embeds of their own lines', () => {
    const extensions = [markdown({ base: markdownLanguage }), embed_extension(context())];
    const frame = '<iframe src="https://b.example/"></iframe>';
    // Indented past an HTML block's start, the frame's line is paragraph text.
    const doc = `Intro\n\n![clip](talk.webm)\n\nplain words\nand more\n\nwords\n    ${frame}\n\nend`;
    const at = doc.indexOf('\nand more');
    const frameEnd = doc.indexOf(frame) + frame.length;
    const steps = [
      { changes: { from: at, insert: '\n![[w.mp4]]' }, selection: { anchor: 0 } },
      { changes: { from: at, to: at + '\n![[w.mp4]]'.length } },
      // Text after the frame's closing tag, on its line: no frame then.
      { changes: { from: frameEnd, insert: 'x' } },
      { changes: { from: frameEnd, to: frameEnd + 1 } },
      // A key in the paragraph that also puts the cursor on the video, which then shows its source.
      { changes: { from: at, insert: 'z' }, selection: { anchor: doc.indexOf('talk') } },
    ];
    let state = settled(EditorState.create({ doc, extensions }));
    for (const [n, step] of steps.entries()) {
      state = settled(state.update(step).state);
      const fresh = settled(EditorState.create({ doc: state.doc.toString(), selection: state.selection, extensions }));
      expect(drawnDecorations(state), `step ${n}`).toEqual(drawnDecorations(fresh));
    }
  });
});
