// Where embeds stand in a note: vault video, audio and PDF played in place, provider players and
// cards for fenced `embed` blocks and image-syntax links, X posts pasted as X's blockquote, and
// iframe lines. Each embed replaces whole lines with a widget; the lines show their Markdown
// again as soon as the selection touches them.

import { syntaxTree } from '@codemirror/language';
import { StateField, type EditorState, type Extension, type Range, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, WidgetType, type DecorationSet } from '@codemirror/view';
import type { SyntaxNode, Tree } from '@lezer/common';
import { parse_x_link, parse_youtube_link } from '../link-readers';
import { mediaExtension, mediaFileName, mediaKinds, type MediaKind } from '../media';
import { blockWidgetSources, estimatedWidgetHeight, placeCursorOnWidget, remeasureEditor, trackWidgetHeight, untrackWidgetHeight } from '../block-widgets';
import type { EmbedContext } from '../media/contexts';
import { frame_height, make_sandboxed_frame, safe_frame_src } from './frames';
import { acquire_media_url, park_media, release_media_url, take_parked_media } from './media-urls';
import { XPostWidget, YouTubeEmbedWidget, choose_provider_embed } from './players';
import { injectEmbedStyles } from './styles';
import { parseCatchUpPlugin } from '../parse-catch-up';
import { linesWith, type DocLine } from '../doc-text';
import { namedNodeFinder, type NodeReading } from '../tree-spans';
import { pictureNodes, picturesKeptOver, type PictureNode } from '../picture-nodes';
import { keptIfSame } from '../kept-decorations';

const MEDIA_ESTIMATE: Record<MediaKind, number> = { video: 320, pdf: 460, audio: 56 };

export class MediaEmbedWidget extends WidgetType {
  constructor(
    readonly path: string,
    readonly kind: MediaKind,
    readonly label: string,
    readonly context: () => EmbedContext,
  ) {
    super();
  }
  get heightKey() {
    return `file:${this.kind}:${this.path}`;
  }
  eq(other: MediaEmbedWidget) {
    return other.path === this.path && other.kind === this.kind;
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(this.heightKey, MEDIA_ESTIMATE[this.kind]);
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const box = document.createElement('div');
    box.className = `wx-embed wx-embed-${this.kind}`;
    box.dataset.wxEmbedPath = this.path;
    trackWidgetHeight(box, this.heightKey);
    placeCursorOnWidget(box, view);
    const waiting = take_parked_media(this.path);
    if (waiting) {
      box.append(waiting);
      queueMicrotask(() => remeasureEditor(view));
      return box;
    }
    const placeholder = document.createElement('div');
    placeholder.className = `wx-embed-placeholder wx-embed-placeholder-${this.kind}`;
    box.append(placeholder);
    acquire_media_url(this.context(), this.path).then(
      (url) => {
        if (!box.isConnected) return;
        placeholder.replaceWith(this.mediaElement(url, view));
        remeasureEditor(view);
      },
      () => {
        if (!box.isConnected) return;
        const chip = document.createElement('span');
        chip.className = 'wx-embed-error';
        chip.textContent = `Missing file: ${this.label}`;
        placeholder.replaceWith(chip);
        remeasureEditor(view);
      },
    );
    return box;
  }
  private mediaElement(url: string, view: EditorView): HTMLElement {
    if (this.kind === 'pdf') {
      const frame = document.createElement('iframe');
      frame.className = 'wx-embed-media wx-embed-pdf-el';
      frame.src = url;
      frame.title = this.label;
      return frame;
    }
    const media = document.createElement(this.kind);
    media.className = `wx-embed-media wx-embed-${this.kind}-el`;
    media.controls = true;
    media.preload = 'metadata';
    if (this.kind === 'video') media.addEventListener('loadedmetadata', () => remeasureEditor(view));
    media.src = url;
    return media;
  }
  destroy(dom: HTMLElement) {
    untrackWidgetHeight(dom);
    const path = dom.dataset.wxEmbedPath ?? this.path;
    const media = dom.querySelector<HTMLMediaElement>('video, audio');
    // A playing element keeps its URL reference while it waits in the parking place.
    if (media && !media.paused && !media.ended) park_media(path, media);
    else release_media_url(path);
  }
}

export class FrameEmbedWidget extends WidgetType {
  constructor(
    readonly src: string,
    readonly height: number,
  ) {
    super();
  }
  eq(other: FrameEmbedWidget) {
    return other.src === this.src && other.height === this.height;
  }
  get estimatedHeight() {
    return this.height + 8;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const box = document.createElement('div');
    box.className = 'wx-embed wx-embed-iframe';
    placeCursorOnWidget(box, view);
    box.append(make_sandboxed_frame(this.src, this.height));
    return box;
  }
}

/// The widget of a vault video, audio or PDF a target names, or null.
export function media_embed_widget(target: string, context: () => EmbedContext): MediaEmbedWidget | null {
  const cut = target.indexOf('|');
  const raw = (cut < 0 ? target : target.slice(0, cut)).trim();
  let decoded = raw;
  try {
    decoded = decodeURIComponent(raw);
  } catch {
    decoded = raw;
  }
  const kind = mediaKinds[mediaExtension(decoded)];
  if (!kind) return null;
  const path = context().resolve(raw);
  if (path === null) return null;
  return new MediaEmbedWidget(path, kind, mediaFileName(decoded), context);
}

/// A player for a YouTube or X link written in image syntax, or null.
export function link_embed_widget(link: string, label: string): WidgetType | null {
  const video = parse_youtube_link(link);
  if (video) return new YouTubeEmbedWidget(video.id, video.start, label);
  const post = parse_x_link(link);
  return post ? new XPostWidget(post) : null;
}

/// The link and size of a fenced `embed` block's body, or null.
export function parse_embed_block(body: string): { link: string; width: number | null; height: number | null } | null {
  const lines = body
    .trim()
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '');
  if (lines.length === 0 || !/^https?:\/\//.test(lines[0])) return null;
  const size = lines.length > 1 ? /^(\d+)(?:x(\d+))?$/.exec(lines[1]) : null;
  return { link: lines[0], width: size ? Number(size[1]) : null, height: size?.[2] ? Number(size[2]) : null };
}

const MAX_TWEET_HTML = 6000;

/// The X post a pasted X blockquote names (its last readable post link), or null.
export function tweet_embed_target(html: string): string | null {
  const text = html.trim();
  if (text.length > MAX_TWEET_HTML) return null;
  const m = /^<blockquote\b([^>]*)>[\s\S]*?<\/blockquote\s*>(?:\s*<script\b[^>]*>[ \t]*<\/script\s*>)?$/i.exec(text);
  if (!m || !/\btwitter-tweet\b/.test(m[1])) return null;
  let last: string | null = null;
  for (const h of text.matchAll(/\bhref\s*=\s*(?:"([^"]*)"|'([^']*)')/gi)) {
    const post = parse_x_link(h[1] ?? h[2] ?? '');
    if (post) last = post.url;
  }
  return last;
}

type Region = { from: number; to: number };
type EmbedState = { deco: DecorationSet; regions: Region[]; selKey: string; tree: Tree; markdownEmbeds: boolean };

const touches = (r: { from: number; to: number }, region: Region) => r.from <= region.to && r.to >= region.from;

function selectionKey(state: EditorState, regions: readonly Region[]): string {
  return state.selection.ranges
    .filter((r) => regions.some((g) => touches(r, g)))
    .map((r) => `${r.from}:${r.to}`)
    .join(',');
}

function inCode(tree: Tree, pos: number): boolean {
  for (let node: { name: string; parent: unknown } | null = tree.resolveInner(pos, 1); node; node = node.parent as typeof node)
    if (/code/i.test(node.name)) return true;
  return false;
}

const CLOSING_FENCE = /^[ \t]*(`{3,}|~{3,})[ \t]*$/;
const WIKI_EMBED = /!\[\[([^[\]\n]+?)\]\]/g;
// Line starts as a multi-line pattern finds them: a line's text holds no line feed, but it may
// hold the separators JavaScript also starts a line after.
const TWEET_OPEN = /^[ \t]*<blockquote\b([^>\n]*)>/gm;
const IFRAME_OPEN = /^[ \t]*(<iframe\b[^>\n]*>)/gm;
// What may follow a post's closing tag: X's script tag, on its line or the next, then the line's end.
const TWEET_TAIL = /^(?:[ \t]*\n?[ \t]*<script\b[^>\n]*>[ \t]*<\/script>)?[ \t]*(?=\n|$)/;

// Where an X post's quote ends: after the first closing tag from `from` that only X's script tag
// and the line's end follow; -1 without one. `closings` are the lines holding a closing tag.
function tweetEnd(doc: Text, closings: readonly DocLine[], from: number): number {
  let lo = 0;
  let hi = closings.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (closings[mid].from + closings[mid].text.length < from) lo = mid + 1;
    else hi = mid;
  }
  for (let i = lo; i < closings.length; i++) {
    const line = closings[i];
    for (let c = line.text.indexOf('</blockquote>', Math.max(0, from - line.from)); c >= 0; c = line.text.indexOf('</blockquote>', c + 13)) {
      const rest = line.text.slice(c + 13);
      // The tail reaches no further than the next line.
      const tail = line.number < doc.lines ? `${rest}\n${doc.line(line.number + 1).text}` : rest;
      const after = TWEET_TAIL.exec(tail);
      if (after) return line.from + c + 13 + after[0].length;
    }
  }
  return -1;
}

// Where an iframe's closing tag ends when only white space, line breaks included, comes between
// it and the opening tag that ends at `tagEnd`; else `tagEnd`.
function iframeEnd(doc: Text, tagEnd: number): number {
  let line = doc.lineAt(tagEnd);
  let at = tagEnd;
  for (;;) {
    const rest = doc.sliceString(at, line.to);
    const blank = /^\s*/.exec(rest)![0].length;
    if (blank < rest.length) return rest.startsWith('</iframe>', blank) ? at + blank + 9 : tagEnd;
    if (line.number === doc.lines) return tagEnd;
    line = doc.line(line.number + 1);
    at = line.from;
  }
}

// The fenced blocks that may be embeds: their first line names the kind (a look at it spares
// resolving every other fence of the note).
const embedFences = namedNodeFinder(['FencedCode'], (doc, from) => doc.lineAt(from).text.includes('embed'));

/// The embeds of a document: decorations, the regions they cover and the selection key.
export function build_embed_decorations(state: EditorState, contextOf: () => EmbedContext): EmbedState {
  const { doc } = state;
  const tree = syntaxTree(state);
  const context = contextOf();
  const claimed = new Set<number>();
  const regions: Region[] = [];
  const decos: Range<Decoration>[] = [];
  const claim = (firstLine: number, lastLine: number, widget: WidgetType | null) => {
    if (!widget || claimed.has(firstLine)) return;
    for (let n = firstLine; n <= lastLine; n++) claimed.add(n);
    const region = { from: doc.line(firstLine).from, to: doc.line(lastLine).to };
    regions.push(region);
    if (!state.selection.ranges.some((r) => touches(r, region))) decos.push(Decoration.replace({ widget, block: true }).range(region.from, region.to));
  };
  // A candidate alone on its line: only spaces and tabs around it.
  const single = (from: number, to: number, widget: () => WidgetType | null) => {
    const line = doc.lineAt(from);
    if (to > line.to || doc.sliceString(line.from, from).trim() !== '' || doc.sliceString(to, line.to).trim() !== '') return;
    if (claimed.has(line.number)) return;
    claim(line.number, line.number, widget());
  };

  // Only the lines the parser has reached are read (whether a line is code is known no further):
  // a freshly opened note reads its first screen, each step of the parse the part it added.
  const upTo = tree.length;
  if (context.markdownEmbeds) {
    const fence = (node: SyntaxNode) => {
      const info = node.getChild('CodeInfo');
      if (!info || doc.sliceString(info.from, info.to).trim() !== 'embed') return;
      const first = doc.lineAt(node.from);
      const last = doc.lineAt(node.to);
      if (last.number <= first.number || !CLOSING_FENCE.test(last.text)) return;
      const text = node.getChild('CodeText');
      const block = parse_embed_block(text ? doc.sliceString(text.from, text.to) : '');
      if (block && !claimed.has(first.number)) claim(first.number, last.number, choose_provider_embed(block.link, block.width, block.height));
    };
    const image = ({ from, to, value: { url, label } }: NodeReading<PictureNode>) =>
      single(from, to, () => (/^https?:/i.test(url) ? link_embed_widget(url, label) : media_embed_widget(url, contextOf)));
    // In document order, as the two kinds claim lines.
    const fences = embedFences(tree, doc);
    const images = pictureNodes(tree, doc);
    for (let f = 0, i = 0; f < fences.length || i < images.length; )
      if (i >= images.length || (f < fences.length && fences[f].from < images[i].from)) fence(fences[f++]);
      else image(images[i++]);
    for (const line of linesWith(doc, '![[', upTo))
      for (const m of line.text.matchAll(WIKI_EMBED)) {
        const at = line.from + m.index;
        if (inCode(tree, at + 1)) continue;
        single(at, at + m[0].length, () => media_embed_widget(m[1], contextOf));
      }
  }

  // The post's closing tags, by line: a post's quote may run over many lines.
  const closings = linesWith(doc, '</blockquote>', upTo);
  for (const line of linesWith(doc, '<blockquote', upTo))
    for (const m of line.text.matchAll(TWEET_OPEN)) {
      if (!/\btwitter-tweet\b/.test(m[1])) continue;
      const start = line.from + m.index + m[0].length - m[0].trimStart().length;
      const end = tweetEnd(doc, closings, line.from + m.index + m[0].length);
      if (end < 0 || inCode(tree, start + 1)) continue;
      const post = tweet_embed_target(doc.sliceString(start, end));
      const first = doc.lineAt(start).number;
      if (post && !claimed.has(first)) claim(first, doc.lineAt(end).number, new XPostWidget(parse_x_link(post)!));
    }

  for (const line of linesWith(doc, '<iframe', upTo))
    for (const m of line.text.matchAll(IFRAME_OPEN)) {
      const tagStart = line.from + m.index + m[0].length - m[1].length;
      const tagEnd = line.from + m.index + m[0].length;
      const end = iframeEnd(doc, tagEnd);
      if (!/^[ \t]*$/.test(doc.sliceString(end, doc.lineAt(end).to)) || inCode(tree, tagStart + 1)) continue;
      const tag = m[1];
      const srcAttr = /(?:^|\s)src\s*=\s*(?:"([^"]*)"|'([^']*)')/i.exec(tag);
      const src = srcAttr ? safe_frame_src(srcAttr[1] ?? srcAttr[2] ?? '') : null;
      if (src === null) continue;
      const heightAttr = /(?:^|\s)height\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i.exec(tag);
      const height = frame_height(heightAttr ? (heightAttr[1] ?? heightAttr[2] ?? heightAttr[3]) : null);
      const first = doc.lineAt(tagStart).number;
      if (!claimed.has(first)) claim(first, doc.lineAt(end).number, new FrameEmbedWidget(src, height));
    }

  return { deco: Decoration.set(decos, true), regions, selKey: selectionKey(state, regions), tree, markdownEmbeds: context.markdownEmbeds };
}

// The embeds moved over an edit inside one top-level block that brings and takes no embed: posts
// and frames are found by their tags' text, wiki embeds by theirs, fenced embeds by their info
// word, the others are pictures alone on their line. Null where they must be found again.
function movedEmbeds(value: EmbedState, tr: Transaction, context: EmbedContext): EmbedState | null {
  if (context.markdownEmbeds !== value.markdownEmbeds || !picturesKeptOver(value.tree, tr, ['<', '![[', 'embed'])) return null;
  const regions = value.regions.map((r) => ({ from: tr.changes.mapPos(r.from, 1), to: tr.changes.mapPos(r.to, -1) }));
  const selKey = selectionKey(tr.state, regions);
  if (selKey !== value.selKey) return null;
  return { ...value, deco: value.deco.map(tr.changes), regions, selKey, tree: syntaxTree(tr.state) };
}

/// The embeds of a note whose media `context` finds.
export function embed_extension(context: () => EmbedContext): Extension {
  injectEmbedStyles();
  const field = StateField.define<EmbedState>({
    create: (s) => build_embed_decorations(s, context),
    update(value, tr) {
      const moved = tr.docChanged && !tr.reconfigured ? movedEmbeds(value, tr, context()) : null;
      if (moved) return moved;
      if (tr.docChanged || tr.reconfigured || syntaxTree(tr.state) !== value.tree || selectionKey(tr.state, value.regions) !== value.selKey) {
        const built = build_embed_decorations(tr.state, context);
        return tr.reconfigured ? built : { ...built, deco: keptIfSame(value.deco, tr.changes, built.deco) };
      }
      return value;
    },
    provide: (f) => [EditorView.decorations.from(f, (v) => v.deco), blockWidgetSources.of((s) => s.field(f, false)?.deco)],
  });
  return [field, parseCatchUpPlugin((s) => s.field(field, false)?.tree)];
}
