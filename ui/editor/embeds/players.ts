// Players for links to outside services: the frame providers, YouTube and X posts, and the
// chooser a fenced `embed` block asks. Wexa only loads the services' public players in frames;
// nothing is signed in, and no frame may navigate the window.

import { WidgetType, type EditorView } from '@codemirror/view';
import { parse_x_link, parse_youtube_link, type XPost } from '../link-readers';
import { external_link_element, isLightTheme } from '../media';
import { estimatedWidgetHeight, placeCursorOnWidget, remeasureEditor, trackWidgetHeight, untrackWidgetHeight } from '../block-widgets';
import { PROVIDER_FRAME_SANDBOX, frame_sandbox, isLoopbackHost, safe_frame_src } from './frames';
import { HOSTS, hostPattern as h } from './hosts';
import { bandcampCard, cardProviders, linkPreviewCard } from './cards';

export type FrameSpec = {
  src: string;
  cls: string;
  height?: number;
  aspect?: string;
  allow?: string;
  sandbox?: string;
  scrolling?: string;
  referrerPolicy?: string;
  wrapperData?: Record<string, string>;
};

const SPOTIFY_ALLOW = 'autoplay; clipboard-write; encrypted-media; fullscreen; picture-in-picture';

type FrameProvider = (link: string) => FrameSpec | null;

const vimeo: FrameProvider = (link) => {
  const m =
    new RegExp(`^https?://(?:www\\.)?${h(HOSTS.vimeoWeb)}/manage/videos/(\\d+)`).exec(link) ??
    new RegExp(`^https?://(?:www\\.)?${h(HOSTS.vimeoWeb)}/(\\d+)`).exec(link) ??
    new RegExp(`^https?://${h(HOSTS.vimeoPlayer)}/video/(\\d+)`).exec(link);
  if (!m) return null;
  return {
    src: `https://${HOSTS.vimeoPlayer}/video/${m[1]}?badge=0&autopause=0&player_id=0&app_id=58479`,
    cls: 'wx-ee-vimeo',
    aspect: '16 / 9',
    allow: 'autoplay; fullscreen; picture-in-picture; clipboard-write; encrypted-media; web-share',
    referrerPolicy: 'strict-origin-when-cross-origin',
  };
};

const spotifyEpisode: FrameProvider = (link) => {
  const hosts = `(?:${h(HOSTS.spotifyPodcasters)}|${h(HOSTS.spotifyCreators)})`;
  const m = new RegExp(`${hosts}/pod/(?:show|profile)/([^/]+)/(?:embed/)?episodes/([^/]+)/([^/?#]+)`).exec(link);
  if (!m) return null;
  const src = link.includes('/embed/')
    ? link.replace(new RegExp(`^https?://${hosts}`), `https://${HOSTS.spotifyPodcasters}`)
    : `https://${HOSTS.spotifyPodcasters}/pod/show/${m[1]}/embed/episodes/${m[2]}/${m[3]}`;
  return { src, cls: 'wx-ee-spotify', height: 102, scrolling: 'no', allow: SPOTIFY_ALLOW };
};

const spotify: FrameProvider = (link) => {
  const m = new RegExp(`${h(HOSTS.spotifyOpen)}/(track|album|playlist|episode|show)/([A-Za-z0-9]+)`).exec(link);
  if (!m) return null;
  return {
    src: `https://${HOSTS.spotifyOpen}/embed/${m[1]}/${m[2]}?utm_source=generator${isLightTheme() ? '' : '&theme=0'}`,
    cls: 'wx-ee-spotify',
    height: m[1] === 'track' ? 152 : 352,
    allow: SPOTIFY_ALLOW,
  };
};

const appleMusic: FrameProvider = (link) => {
  const m = new RegExp(`${h(HOSTS.appleMusic)}/[a-z]{2}/(album|playlist|song|music-video|station)/[^?#]+`).exec(link);
  if (!m) return null;
  return {
    src: link.replace(HOSTS.appleMusic, HOSTS.appleMusicEmbed),
    cls: 'wx-ee-apple-music',
    height: m[1] === 'song' || link.includes('?i=') ? 175 : 450,
    allow: 'autoplay *; encrypted-media *; fullscreen *; clipboard-write',
    // Its own list, without the top navigation the service asks for.
    sandbox: 'allow-forms allow-popups allow-same-origin allow-scripts allow-storage-access-by-user-activation',
  };
};

const soundcloud: FrameProvider = (link) => {
  if (!new RegExp(`${h(HOSTS.soundcloudWeb)}/[A-Za-z0-9_-]+/[A-Za-z0-9_-]+`).test(link)) return null;
  return {
    src:
      `https://${HOSTS.soundcloudWidget}/player/?url=${encodeURIComponent(link)}&color=%23ff5500&visual=true&show_artwork=true` +
      '&show_comments=false&show_user=true&show_reposts=false&auto_play=false',
    cls: 'wx-ee-soundcloud',
    height: 166,
    scrolling: 'no',
    allow: 'autoplay',
  };
};

const codepen: FrameProvider = (link) => {
  const m = new RegExp(`${h(HOSTS.codepen)}/([A-Za-z0-9_-]+)/(?:pen|full|details)/([A-Za-z0-9]+)`).exec(link);
  if (!m) return null;
  return {
    src: `https://${HOSTS.codepen}/${m[1]}/embed/${m[2]}?default-tab=result&editable=true&theme-id=${isLightTheme() ? 'light' : 'dark'}`,
    cls: 'wx-ee-codepen',
    height: 400,
    scrolling: 'no',
    allow: 'autoplay; clipboard-write; encrypted-media',
  };
};

const figma: FrameProvider = (link) => {
  if (!new RegExp(`${h(HOSTS.figma)}/(?:file|proto|design|board|slides|deck)/[A-Za-z0-9]+`).test(link)) return null;
  return { src: `https://www.${HOSTS.figma}/embed?embed_host=wexa&url=${encodeURIComponent(link)}`, cls: 'wx-ee-figma', height: 450 };
};

const linkedin: FrameProvider = (link) => {
  const m = new RegExp(`${h(HOSTS.linkedin)}/(?:embed/)?(?:posts/.*?activity-(\\d+)|feed/update/urn:li:(share|activity|ugcPost):(\\d+))`).exec(link);
  if (!m) return null;
  const type = m[1] ? 'activity' : m[2];
  const id = m[1] ?? m[3];
  let url: URL | null = null;
  try {
    url = new URL(link);
  } catch {
    url = null;
  }
  const query = url?.search ?? '';
  const src =
    url && url.pathname.includes('/embed/feed/update/')
      ? url.origin + url.pathname + url.search
      : `https://www.${HOSTS.linkedin}/embed/feed/update/urn:li:${type}:${id}${query}`;
  const liMode = query.includes('compact=1') ? 'compact' : query.includes('collapsed=1') ? 'collapsed' : 'full';
  return { src, cls: 'wx-ee-linkedin', wrapperData: { liMode } };
};

const steam: FrameProvider = (link) => {
  const store = h(HOSTS.steamStore);
  const app = new RegExp(`${store}/app/(\\d+)`).exec(link);
  if (app) return { src: `https://${HOSTS.steamStore}/widget/${app[1]}/`, cls: 'wx-ee-steam', height: 190 };
  const bundle = new RegExp(`${store}/bundle/(\\d+)`).exec(link);
  if (bundle) return { src: `https://${HOSTS.steamStore}/widget/bundle/${bundle[1]}/`, cls: 'wx-ee-steam', height: 190 };
  const sub = new RegExp(`${store}/sub/(\\d+)`).exec(link);
  if (sub) return { src: `https://${HOSTS.steamStore}/widget/${sub[1]}/`, cls: 'wx-ee-steam', height: 190 };
  return null;
};

/// The frame providers in the chooser's order.
export const frameProviders: readonly FrameProvider[] = [vimeo, spotifyEpisode, spotify, appleMusic, soundcloud, codepen, figma, linkedin, steam];

// A provider frame never gets more than the provider sandbox, and a loopback page no shared origin.
function sandboxOf(spec: FrameSpec): string {
  let host: string;
  try {
    host = new URL(spec.src).hostname;
  } catch {
    return frame_sandbox(spec.src);
  }
  return isLoopbackHost(host) ? frame_sandbox(spec.src) : (spec.sandbox ?? PROVIDER_FRAME_SANDBOX);
}

export class ProviderFrameWidget extends WidgetType {
  constructor(
    readonly spec: FrameSpec,
    readonly width: number | null,
    readonly heightOverride: number | null,
  ) {
    super();
  }
  eq(other: ProviderFrameWidget) {
    return other.spec.src === this.spec.src && other.width === this.width && other.heightOverride === this.heightOverride;
  }
  get estimatedHeight() {
    return (this.heightOverride ?? this.spec.height ?? 360) + 8;
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const box = document.createElement('div');
    box.className = `wx-embed wx-embed-ee ${this.spec.cls}`;
    placeCursorOnWidget(box, view);
    if (this.width !== null) {
      box.style.width = `${this.width}px`;
      box.style.maxWidth = '100%';
    }
    for (const [k, v] of Object.entries(this.spec.wrapperData ?? {})) box.dataset[k] = v;
    const frame = document.createElement('iframe');
    frame.className = 'wx-ee-frame';
    frame.setAttribute('sandbox', sandboxOf(this.spec));
    frame.src = this.spec.src;
    frame.setAttribute('loading', 'lazy');
    frame.setAttribute('frameborder', '0');
    frame.allowFullscreen = true;
    if (this.spec.allow) frame.setAttribute('allow', this.spec.allow);
    if (this.spec.scrolling) frame.setAttribute('scrolling', this.spec.scrolling);
    if (this.spec.referrerPolicy) frame.setAttribute('referrerpolicy', this.spec.referrerPolicy);
    const height = this.heightOverride ?? this.spec.height;
    if (height != null) frame.style.height = `${height}px`;
    else if (this.spec.aspect) frame.style.aspectRatio = this.spec.aspect;
    box.append(frame);
    return box;
  }
}

export class YouTubeEmbedWidget extends WidgetType {
  constructor(
    readonly id: string,
    readonly start: number,
    readonly label: string,
  ) {
    super();
  }
  eq(other: YouTubeEmbedWidget) {
    return other.id === this.id && other.start === this.start;
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(`youtube:${this.id}`, 360);
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const box = document.createElement('div');
    box.className = 'wx-embed wx-embed-youtube';
    trackWidgetHeight(box, `youtube:${this.id}`);
    placeCursorOnWidget(box, view);
    const frame = document.createElement('iframe');
    frame.className = 'wx-embed-youtube-frame';
    frame.setAttribute('sandbox', PROVIDER_FRAME_SANDBOX);
    frame.src = `https://${HOSTS.youtubePrivacy}/embed/${this.id}${this.start > 0 ? `?start=${this.start}` : ''}`;
    frame.title = this.label || 'YouTube video';
    frame.setAttribute('loading', 'lazy');
    frame.allowFullscreen = true;
    frame.setAttribute('allow', 'accelerometer; clipboard-write; encrypted-media; gyroscope; picture-in-picture');
    frame.setAttribute('referrerpolicy', 'strict-origin-when-cross-origin');
    box.append(frame);
    return box;
  }
  destroy(dom: HTMLElement) {
    untrackWidgetHeight(dom);
  }
}

const SVG_NS = 'http://www.w3.org/2000/svg';
const X_MARK = 'M18.2 2.3h3.3l-7.2 8.3 8.5 11.2h-6.7l-5.2-6.8-6 6.8H1.6l7.7-8.8L1.2 2.3h6.8l4.7 6.2 5.5-6.2zm-1.1 17.5h1.8L7 4.2H5l12.1 15.6z';

type XFrame = { frame: HTMLIFrameElement; box: HTMLElement; card: HTMLElement; view: EditorView };
const xFrames = new Set<XFrame>();
let xListening = false;

function listenForXSizes() {
  if (xListening) return;
  xListening = true;
  window.addEventListener('message', (e) => {
    if (e.origin !== `https://${HOSTS.xPlatform}`) return;
    const entry = [...xFrames].find((x) => x.frame.contentWindow === e.source);
    if (!entry || !entry.box.isConnected) return;
    let data: unknown = e.data;
    if (typeof data === 'string') {
      try {
        data = JSON.parse(data);
      } catch {
        return;
      }
    }
    const embed = (data as { 'twttr.embed'?: { method?: string; params?: { height?: unknown }[] } } | null)?.['twttr.embed'];
    if (embed?.method !== 'twttr.private.resize') return;
    const height = embed.params?.[0]?.height;
    if (typeof height !== 'number' || !(height > 0)) return;
    entry.frame.style.height = `${Math.ceil(height)}px`;
    entry.card.remove();
    entry.box.classList.add('wx-embed-x-loaded');
    remeasureEditor(entry.view);
  });
}

const xEntries = new WeakMap<HTMLElement, { entry: XFrame; observer: ResizeObserver | null }>();

export class XPostWidget extends WidgetType {
  constructor(readonly post: XPost) {
    super();
  }
  eq(other: XPostWidget) {
    return other.post.url === this.post.url;
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(`x:${this.post.url}`, 250);
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    listenForXSizes();
    const box = document.createElement('div');
    box.className = 'wx-embed wx-embed-x';
    trackWidgetHeight(box, `x:${this.post.url}`);
    placeCursorOnWidget(box, view);
    const card = document.createElement('div');
    card.className = 'wx-embed-x-card';
    const glyph = document.createElementNS(SVG_NS, 'svg');
    glyph.setAttribute('class', 'wx-embed-x-glyph');
    glyph.setAttribute('viewBox', '0 0 24 24');
    glyph.setAttribute('aria-hidden', 'true');
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', X_MARK);
    path.setAttribute('fill', 'currentColor');
    glyph.append(path);
    const body = document.createElement('div');
    body.className = 'wx-embed-x-body';
    const handle = document.createElement('span');
    handle.className = 'wx-embed-x-handle';
    handle.textContent = `@${this.post.handle}`;
    const link = external_link_element(this.post.url, 'wx-embed-x-link');
    link.textContent = 'View post on X';
    body.append(handle, link);
    card.append(glyph, body);
    const holder = document.createElement('div');
    holder.className = 'wx-embed-x-widget';
    const frame = document.createElement('iframe');
    const query = new URLSearchParams({
      id: this.post.statusId,
      theme: isLightTheme() ? 'light' : 'dark',
      dnt: 'true',
      hideThread: 'true',
      lang: 'en',
      origin: location.origin,
    });
    frame.src = `https://${HOSTS.xPlatform}/embed/Tweet.html?${query}`;
    frame.title = `Post by @${this.post.handle} on X`;
    frame.setAttribute('loading', 'lazy');
    frame.setAttribute('sandbox', 'allow-scripts allow-same-origin allow-popups allow-popups-to-escape-sandbox');
    frame.setAttribute('scrolling', 'no');
    frame.style.height = '0px';
    holder.append(frame);
    box.append(card, holder);
    const entry = { frame, box, card, view };
    xFrames.add(entry);
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(() => remeasureEditor(view)) : null;
    observer?.observe(box);
    xEntries.set(box, { entry, observer });
    return box;
  }
  destroy(dom: HTMLElement) {
    const held = xEntries.get(dom);
    if (held) {
      xFrames.delete(held.entry);
      held.observer?.disconnect();
    }
    untrackWidgetHeight(dom);
  }
}

/// The widget of a fenced `embed` block's link, or null when it is no http(s) address.
export function choose_provider_embed(link: string, width: number | null, height: number | null): WidgetType | null {
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  for (const provider of frameProviders) {
    const spec = provider(link);
    if (spec) return safe_frame_src(spec.src) === null ? null : new ProviderFrameWidget(spec, width, height);
  }
  const band = bandcampCard(link, width, height);
  if (band) return band;
  for (const card of cardProviders) {
    const widget = card(link, width);
    if (widget) return widget;
  }
  const video = parse_youtube_link(link);
  if (video) return new YouTubeEmbedWidget(video.id, video.start, '');
  const post = parse_x_link(link);
  if (post) return new XPostWidget(post);
  return linkPreviewCard(link, width);
}
