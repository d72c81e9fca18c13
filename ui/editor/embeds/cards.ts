// Cards for links to outside services, read from each service's public interface, and a preview
// card from any other page's Open Graph data. Everything a service answers stays inert: only
// text is taken (HTML is parsed by DOMParser, never put into the page), label colours only as
// six hex digits, pictures only over https.

import { WidgetType, type EditorView } from '@codemirror/view';
import { external_link_element, isLightTheme } from '../media';
import { estimatedWidgetHeight, placeCursorOnWidget, remeasureEditor, trackWidgetHeight, untrackWidgetHeight } from '../block-widgets';
import { HOSTS, hostPattern as h } from './hosts';
import { fetch_cached, fetch_html, fetch_json } from './lookups';

export type CardSpec = {
  key: string;
  cls: string;
  url: string;
  fallbackLabel: string;
  fallbackNote: string;
  loadingText: string;
  estHeight: number;
  render: () => Promise<HTMLElement>;
};

const GITHUB_ACCEPT = 'application/vnd.github.v3+json';

export class ProviderCardWidget extends WidgetType {
  constructor(
    readonly spec: CardSpec,
    readonly width: number | null,
  ) {
    super();
  }
  get heightKey() {
    return `card:${this.spec.key}`;
  }
  eq(other: ProviderCardWidget) {
    return other.spec.key === this.spec.key && other.width === this.width;
  }
  get estimatedHeight() {
    return estimatedWidgetHeight(this.heightKey, this.spec.estHeight);
  }
  ignoreEvent() {
    return true;
  }
  toDOM(view: EditorView) {
    const box = document.createElement('div');
    box.className = `wx-embed wx-embed-ee ${this.spec.cls}`;
    trackWidgetHeight(box, this.heightKey);
    placeCursorOnWidget(box, view);
    if (this.width !== null) {
      box.style.width = `${this.width}px`;
      box.style.maxWidth = '100%';
    }
    const loading = el('div', 'wx-ee-card wx-ee-loading', this.spec.loadingText);
    box.append(loading);
    this.spec.render().then(
      (content) => {
        if (!box.isConnected) return;
        box.replaceChildren(content);
        remeasureEditor(view);
      },
      () => {
        if (!box.isConnected) return;
        const card = el('div', 'wx-ee-card wx-ee-fallback');
        const header = el('div', 'wx-ee-card-header');
        const link = external_link_element(this.spec.url, 'wx-ee-title');
        link.textContent = this.spec.fallbackLabel;
        header.append(link, el('span', 'wx-ee-fallback-note', this.spec.fallbackNote));
        card.append(header);
        box.replaceChildren(card);
        remeasureEditor(view);
      },
    );
    return box;
  }
  destroy(dom: HTMLElement) {
    untrackWidgetHeight(dom);
  }
}

function el(tag: string, className: string, text?: string): HTMLElement {
  const e = document.createElement(tag);
  e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// A link from a service's answer is a link only when it is a web address; else plain text.
function link(url: string, className: string, text: string): HTMLElement {
  if (!/^https?:\/\//i.test(url)) return el('span', className, text);
  const a = external_link_element(url, className);
  a.textContent = text;
  return a;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const httpsOnly = (v: unknown): string | null => (typeof v === 'string' && /^https:\/\//i.test(v) ? v : null);

function avatar(src: unknown, className: string, alt: string, size: number): HTMLElement | null {
  const url = httpsOnly(src);
  if (!url) return null;
  const img = document.createElement('img');
  img.className = className;
  img.src = url;
  img.alt = alt;
  img.width = size;
  img.height = size;
  img.loading = 'lazy';
  return img;
}

/// 999, 1k, 1.5k, 12.3k.
export function compact_count(n: number): string {
  if (n < 1000) return String(n);
  return `${(n / 1000).toFixed(1).replace(/\.0$/, '')}k`;
}

const dateFormat = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });

/// "Jan 5, 2024"; "" for a date that does not read.
export function short_date(value: Date | string | number): string {
  const d = value instanceof Date ? value : new Date(value);
  return Number.isNaN(d.getTime()) ? '' : dateFormat.format(d);
}

/// Six hex digits, or null: a service's colour never carries more CSS.
export function hexColour(value: unknown): string | null {
  return typeof value === 'string' && /^[0-9a-fA-F]{6}$/.test(value) ? value : null;
}

function isLightColour(hex: string): boolean {
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.5;
}

const SVG_NS = 'http://www.w3.org/2000/svg';
const MARKS: Record<string, string> = {
  github:
    'M12 .5a11.5 11.5 0 0 0-3.6 22.4c.6.1.8-.3.8-.6v-2c-3.2.7-3.9-1.5-3.9-1.5-.5-1.3-1.3-1.7-1.3-1.7-1-.7.1-.7.1-.7 1.2.1 1.8 1.2 1.8 1.2 1 1.8 2.8 1.3 3.5 1 .1-.8.4-1.3.7-1.6-2.6-.3-5.3-1.3-5.3-5.7 0-1.3.5-2.3 1.2-3.1-.1-.3-.5-1.5.1-3.1 0 0 1-.3 3.2 1.2a11 11 0 0 1 5.8 0C17.3 4.8 18.3 5.1 18.3 5.1c.6 1.6.2 2.8.1 3.1.8.8 1.2 1.8 1.2 3.1 0 4.4-2.7 5.4-5.3 5.7.4.4.8 1.1.8 2.2v3.2c0 .3.2.7.8.6A11.5 11.5 0 0 0 12 .5z',
  reddit: 'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm5.8 11.3c0 2.6-2.6 4.7-5.8 4.7s-5.8-2.1-5.8-4.7c0-.6.2-1.2.5-1.7a1.5 1.5 0 1 1 2-2.1c1-.5 2.1-.8 3.3-.8l.7-3.2 2.3.5a1 1 0 1 1-.1.7l-1.8-.4-.5 2.4c1.2 0 2.3.4 3.2.9a1.5 1.5 0 1 1 2 2.1c.3.5.5 1 .5 1.6z',
  bluesky: 'M5.2 3.4C7.8 5.4 10.6 9.3 12 11.6c1.4-2.3 4.2-6.2 6.8-8.2 1.9-1.4 4.9-2.5 4.9 1 0 .7-.4 5.8-.6 6.6-.8 2.9-3.7 3.6-6.3 3.2 4.5.8 5.7 3.3 3.2 5.9-4.7 4.8-6.8-1.2-7.3-2.8-.1-.3-.1-.4-.1-.3 0-.1 0 0-.1.3-.5 1.6-2.6 7.6-7.3 2.8-2.5-2.6-1.3-5.1 3.2-5.9-2.6.4-5.5-.3-6.3-3.2C1.9 10.2 1.5 5.1 1.5 4.4c0-3.5 3-2.4 4.9-1z',
  mastodon: 'M21.3 8.2c0-4.3-2.8-5.6-2.8-5.6C17 1.9 14.6 1.6 12 1.6h-.1c-2.6 0-5 .3-6.5 1-0 0-2.8 1.3-2.8 5.6 0 1-.1 2.2 0 3.4.1 4.2.8 8.4 4.7 9.4 1.8.5 3.3.6 4.6.5 2.2-.1 3.5-.8 3.5-.8l-.1-1.6s-1.6.5-3.4.4c-1.8-.1-3.7-.2-4-2.4v-.6s1.8.4 4 .5c1.4.1 2.7-.1 4-.2 2.5-.3 4.7-1.8 5-3.3.4-2.3.4-5.6.4-5.6zm-3.4 5.6h-2.1V8.7c0-1.1-.5-1.6-1.4-1.6-1 0-1.5.6-1.5 1.9v2.8h-2.1V9c0-1.3-.5-1.9-1.5-1.9-.9 0-1.4.5-1.4 1.6v5.1H5.8V8.5c0-1.1.3-1.9.8-2.6.6-.6 1.3-.9 2.2-.9 1.1 0 1.9.4 2.4 1.3l.5.9.5-.9c.5-.8 1.3-1.3 2.4-1.3.9 0 1.7.3 2.2.9.6.6.8 1.5.8 2.6v5.3z',
  star: 'M12 2l3 6.3 6.9.9-5 4.8 1.2 6.8L12 17.6 5.9 20.8 7.1 14l-5-4.8 6.9-.9z',
  fork: 'M6 3a3 3 0 0 0-1 5.8v6.4a3 3 0 1 0 2 0V13h7a3 3 0 0 0 3-3V8.8a3 3 0 1 0-2 0V10a1 1 0 0 1-1 1H7V8.8A3 3 0 0 0 6 3z',
};

function icon(name: string, className: string): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', className);
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', MARKS[name]);
  path.setAttribute('fill', 'currentColor');
  svg.append(path);
  return svg;
}

function stat(name: string | null, text: string): HTMLElement {
  const s = el('span', 'wx-ee-stat');
  if (name) s.append(icon(name, 'wx-ee-stat-icon'));
  s.append(document.createTextNode(text));
  return s;
}

const LANGUAGE_COLOURS: Record<string, string> = {
  JavaScript: '#f1e05a', TypeScript: '#3178c6', Python: '#3572A5', Java: '#b07219', Go: '#00ADD8', Rust: '#dea584',
  Ruby: '#701516', PHP: '#4F5D95', 'C#': '#178600', 'C++': '#f34b7d', C: '#555555', Swift: '#F05138', Kotlin: '#A97BFF',
  Dart: '#00B4AB', Shell: '#89e051', HTML: '#e34c26', CSS: '#563d7c', Vue: '#41b883', Svelte: '#ff3e00', Astro: '#ff5a03',
  Lua: '#000080', Zig: '#ec915c',
};

type Json = Record<string, unknown>;
const obj = (v: unknown): Json => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : {});

// ---- GitHub

function repoCard(data: Json): HTMLElement {
  const card = el('div', 'wx-ee-card wx-ee-github-repo');
  const header = el('div', 'wx-ee-card-header');
  const owner = obj(data.owner);
  const pic = avatar(owner.avatar_url, 'wx-ee-avatar', str(owner.login), 20);
  if (pic) header.append(pic);
  header.append(link(str(data.html_url), 'wx-ee-title', str(data.full_name)), icon('github', 'wx-ee-brand-icon'));
  card.append(header);
  if (str(data.description)) card.append(el('p', 'wx-ee-description', str(data.description)));
  const footer = el('div', 'wx-ee-card-footer');
  const language = str(data.language);
  if (language) {
    const lang = el('span', 'wx-ee-language');
    const dot = el('span', 'wx-ee-lang-dot');
    dot.style.background = LANGUAGE_COLOURS[language] ?? '#8b949e';
    lang.append(dot, document.createTextNode(language));
    footer.append(lang);
  }
  if (num(data.stargazers_count) > 0) footer.append(stat('star', compact_count(num(data.stargazers_count))));
  if (num(data.forks_count) > 0) footer.append(stat('fork', compact_count(num(data.forks_count))));
  card.append(footer);
  return card;
}

function issueCard(data: Json, owner: string, repo: string, number: string, pull: boolean): HTMLElement {
  const state = pull && data.merged_at ? 'Merged' : data.state === 'open' ? 'Open' : 'Closed';
  const card = el('div', 'wx-ee-card wx-ee-github-issue');
  const header = el('div', 'wx-ee-card-header');
  header.append(
    el('span', `wx-ee-state-badge wx-ee-state-${state.toLowerCase()}`, state),
    link(str(data.html_url), 'wx-ee-title', str(data.title)),
    icon('github', 'wx-ee-brand-icon'),
  );
  card.append(header, el('p', 'wx-ee-subtitle', `${owner}/${repo} #${number}`));
  const footer = el('div', 'wx-ee-card-footer');
  const labels = Array.isArray(data.labels) ? data.labels.map(obj).slice(0, 3) : [];
  if (labels.length > 0) {
    const box = el('span', 'wx-ee-labels');
    for (const l of labels) {
      const label = el('span', 'wx-ee-label', str(l.name));
      const colour = hexColour(l.color);
      if (colour) {
        label.style.background = `#${colour}`;
        label.style.color = isLightColour(colour) ? '#000' : '#fff';
      }
      box.append(label);
    }
    footer.append(box);
  }
  const user = obj(data.user);
  const meta = el('span', 'wx-ee-meta');
  const pic = avatar(user.avatar_url, 'wx-ee-avatar-sm', str(user.login), 16);
  if (pic) meta.append(pic);
  meta.append(document.createTextNode(`${str(user.login)} on ${short_date(str(data.created_at))}`));
  footer.append(meta);
  card.append(footer);
  return card;
}

function gistCard(data: Json): HTMLElement {
  const card = el('div', 'wx-ee-card wx-ee-gist');
  const header = el('div', 'wx-ee-card-header');
  const owner = obj(data.owner);
  const login = str(owner.login);
  if (login) {
    const pic = avatar(owner.avatar_url, 'wx-ee-avatar', login, 20);
    if (pic) header.append(pic);
    header.append(link(`https://${HOSTS.githubWeb}/${encodeURIComponent(login)}`, 'wx-ee-gist-owner', login));
  }
  header.append(icon('github', 'wx-ee-brand-icon'));
  const files = Object.values(obj(data.files)).map(obj);
  const title = str(data.description) || str(files[0]?.filename) || 'View gist';
  card.append(header, link(str(data.html_url), 'wx-ee-gist-title', title));
  for (const f of files.slice(0, 2)) {
    const file = el('div', 'wx-ee-gist-file');
    const fh = el('div', 'wx-ee-gist-file-header');
    fh.append(el('span', 'wx-ee-gist-filename', str(f.filename)));
    const lines = str(f.content).split('\n');
    const shown = lines.slice(0, 12);
    if (lines.length > 12 || f.truncated === true) shown.push('...');
    const pre = el('pre', 'wx-ee-gist-code');
    pre.append(el('code', '', shown.join('\n')));
    file.append(fh, pre);
    card.append(file);
  }
  const more = files.length - 2;
  if (more > 0) card.append(el('p', 'wx-ee-subtitle', `+${more} more ${more > 1 ? 'files' : 'file'}`));
  return card;
}

type CardProvider = (link: string, width: number | null) => ProviderCardWidget | null;

const ghName = '[A-Za-z0-9._-]+';

const gist: CardProvider = (url, width) => {
  const m = new RegExp(`${h(HOSTS.githubGist)}/[A-Za-z0-9_-]+/([0-9a-f]+)`).exec(url);
  if (!m) return null;
  const key = `gh-gist:${m[1]}`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-gist-wrap',
      url,
      fallbackLabel: 'View gist',
      fallbackNote: 'GitHub Gist',
      loadingText: 'Loading gist...',
      estHeight: 320,
      render: async () => gistCard(obj(await fetch_cached(key, () => fetch_json(`https://${HOSTS.githubApi}/gists/${m[1]}`, GITHUB_ACCEPT)))),
    },
    width,
  );
};

const issue: CardProvider = (url, width) => {
  const m = new RegExp(`^https?://${h(HOSTS.githubWeb)}/(${ghName})/(${ghName})/(issues|pull)/(\\d+)/?$`).exec(url);
  if (!m) return null;
  const [, owner, repo, kind, number] = m;
  const pull = kind === 'pull';
  const path = `${pull ? 'pulls' : 'issues'}/${number}`;
  const key = `gh-issue:${owner}/${repo}/${path}`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-github-issue-wrap',
      url,
      fallbackLabel: `${owner}/${repo} #${number}`,
      fallbackNote: 'View on GitHub',
      loadingText: pull ? 'Loading pull request...' : 'Loading issue...',
      estHeight: 120,
      render: async () =>
        issueCard(obj(await fetch_cached(key, () => fetch_json(`https://${HOSTS.githubApi}/repos/${owner}/${repo}/${path}`, GITHUB_ACCEPT))), owner, repo, number, pull),
    },
    width,
  );
};

const repo: CardProvider = (url, width) => {
  const m = new RegExp(`^https?://${h(HOSTS.githubWeb)}/(${ghName})/(${ghName})/?$`).exec(url);
  if (!m) return null;
  const key = `gh-repo:${m[1]}/${m[2]}`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-github-repo-wrap',
      url,
      fallbackLabel: `${m[1]}/${m[2]}`,
      fallbackNote: 'View on GitHub',
      loadingText: 'Loading repository...',
      estHeight: 130,
      render: async () => repoCard(obj(await fetch_cached(key, () => fetch_json(`https://${HOSTS.githubApi}/repos/${m[1]}/${m[2]}`, GITHUB_ACCEPT)))),
    },
    width,
  );
};

// ---- Reddit, Bluesky, Mastodon

function redditCard(post: Json): HTMLElement {
  const web = `https://www.${HOSTS.reddit}`;
  const card = el('div', 'wx-ee-card wx-ee-reddit');
  const header = el('div', 'wx-ee-card-header');
  const sub = str(post.subreddit_name_prefixed);
  const meta = el('span', 'wx-ee-reddit-meta');
  meta.append(
    document.createTextNode('Posted by '),
    link(`${web}/user/${encodeURIComponent(str(post.author))}/`, 'wx-ee-reddit-author', `u/${str(post.author)}`),
    document.createTextNode(` on ${short_date(num(post.created_utc) * 1000)}`),
  );
  header.append(link(`${web}/${sub}/`, 'wx-ee-reddit-sub', sub), meta, icon('reddit', 'wx-ee-brand-icon'));
  card.append(header);
  if (str(post.link_flair_text)) card.append(el('span', 'wx-ee-reddit-flair', str(post.link_flair_text)));
  const permalink = str(post.permalink);
  card.append(link(permalink.startsWith('/') ? `${web}${permalink}` : web, 'wx-ee-reddit-title', str(post.title)));
  const body = str(post.selftext);
  if (post.is_self === true && body) card.append(el('p', 'wx-ee-post-body', body.length > 300 ? `${body.slice(0, 300)}...` : body));
  const footer = el('div', 'wx-ee-card-footer');
  footer.append(stat(null, `${compact_count(num(post.score))} upvotes`), stat(null, `${compact_count(num(post.num_comments))} comments`));
  card.append(footer);
  return card;
}

const reddit: CardProvider = (url, width) => {
  const m = new RegExp(`^https?://(?:www\\.|old\\.|np\\.)?${h(HOSTS.reddit)}/r/([A-Za-z0-9_]+)/comments/([A-Za-z0-9]+)`).exec(url);
  if (!m) return null;
  const key = `reddit:${m[1]}/${m[2]}`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-reddit-wrap',
      url,
      fallbackLabel: `r/${m[1]}`,
      fallbackNote: 'View on Reddit',
      loadingText: 'Loading post...',
      estHeight: 180,
      render: async () => {
        const post = await fetch_cached(key, async () => {
          const listing = await fetch_json<unknown>(`https://www.${HOSTS.reddit}/r/${m[1]}/comments/${m[2]}.json`);
          const first = Array.isArray(listing) ? obj(obj(listing[0]).data) : {};
          const child = Array.isArray(first.children) ? obj(obj(first.children[0]).data) : null;
          if (!child || Object.keys(child).length === 0) throw new Error('no post');
          return child;
        });
        return redditCard(post);
      },
    },
    width,
  );
};

function socialHeader(pic: HTMLElement | null, displayName: string, handleUrl: string, handle: string, mark: string): HTMLElement {
  const header = el('div', 'wx-ee-card-header');
  if (pic) header.append(pic);
  const author = el('span', 'wx-ee-social-author');
  if (displayName) author.append(el('span', 'wx-ee-social-displayname', displayName));
  author.append(link(handleUrl, 'wx-ee-social-handle', handle));
  header.append(author, icon(mark, 'wx-ee-brand-icon'));
  return header;
}

function socialMedia(src: unknown, alt: unknown): HTMLElement | null {
  const url = httpsOnly(src);
  if (!url) return null;
  const img = document.createElement('img');
  img.className = 'wx-ee-social-media';
  img.src = url;
  img.alt = str(alt);
  img.loading = 'lazy';
  return img;
}

function socialFooter(dateUrl: string, date: string, counts: [number, string][]): HTMLElement {
  const footer = el('div', 'wx-ee-card-footer');
  footer.append(link(dateUrl, 'wx-ee-social-date', short_date(date)));
  for (const [n, word] of counts) if (n > 0) footer.append(stat(null, `${compact_count(n)} ${word}`));
  return footer;
}

const bluesky: CardProvider = (url, width) => {
  const m = new RegExp(`^https?://${h(HOSTS.blueskyApp)}/profile/([A-Za-z0-9._:-]+)/post/([A-Za-z0-9]+)/?$`).exec(url);
  if (!m) return null;
  const [, handle, rkey] = m;
  const key = `bluesky:${handle}/${rkey}`;
  const api = `https://${HOSTS.blueskyApi}/xrpc`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-bluesky-wrap',
      url,
      fallbackLabel: `@${handle}`,
      fallbackNote: 'View on Bluesky',
      loadingText: 'Loading post...',
      estHeight: 170,
      render: async () => {
        const post = await fetch_cached(key, async () => {
          const who = obj(await fetch_json(`${api}/com.atproto.identity.resolveHandle?handle=${encodeURIComponent(handle)}`, ''));
          const address = `at://${str(who.did)}/app.bsky.feed.post/${rkey}`;
          const posts = obj(await fetch_json(`${api}/app.bsky.feed.getPosts?uris=${encodeURIComponent(address)}`, ''));
          const first = Array.isArray(posts.posts) ? obj(posts.posts[0]) : {};
          if (Object.keys(first).length === 0) throw new Error('no post');
          return first;
        });
        const author = obj(post.author);
        const record = obj(post.record);
        const shownHandle = str(author.handle) || handle;
        const card = el('div', 'wx-ee-card wx-ee-bluesky');
        card.append(
          socialHeader(
            avatar(author.avatar, 'wx-ee-avatar-sm', shownHandle, 20),
            str(author.displayName),
            `https://${HOSTS.blueskyApp}/profile/${encodeURIComponent(shownHandle)}`,
            `@${shownHandle}`,
            'bluesky',
          ),
          el('p', 'wx-ee-social-text', str(record.text)),
        );
        const images = obj(post.embed).images;
        const first = Array.isArray(images) ? obj(images[0]) : {};
        const media = socialMedia(first.thumb, first.alt);
        if (media) card.append(media);
        card.append(
          socialFooter(url, str(record.createdAt), [
            [num(post.replyCount), 'replies'],
            [num(post.repostCount), 'reposts'],
            [num(post.likeCount), 'likes'],
          ]),
        );
        return card;
      },
    },
    width,
  );
};

/// The plain text of a status's HTML: line breaks kept, paragraphs a blank line apart.
export function statusText(html: string): string {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  for (const br of doc.body.querySelectorAll('br')) br.replaceWith('\n');
  const paragraphs = [...doc.body.querySelectorAll('p')];
  const text = paragraphs.length > 0 ? paragraphs.map((p) => p.textContent ?? '').join('\n\n') : (doc.body.textContent ?? '');
  return text.trim();
}

const mastodon: CardProvider = (url, width) => {
  const m = /^https?:\/\/([A-Za-z0-9.-]+)\/@([^/\s]+)\/(\d+)\/?$/.exec(url);
  if (!m) return null;
  const [, host, user, id] = m;
  const key = `mastodon:${host}/${id}`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-mastodon-wrap',
      url,
      fallbackLabel: `@${user}@${host}`,
      fallbackNote: 'View on Mastodon',
      loadingText: 'Loading post...',
      estHeight: 170,
      render: async () => {
        const status = obj(await fetch_cached(key, () => fetch_json(`https://${host}/api/v1/statuses/${id}`)));
        const account = obj(status.account);
        const acct = str(account.acct);
        const card = el('div', 'wx-ee-card wx-ee-mastodon');
        card.append(
          socialHeader(avatar(account.avatar, 'wx-ee-avatar-sm', acct, 20), str(account.display_name), str(account.url), `@${acct}@${host}`, 'mastodon'),
          el('p', 'wx-ee-social-text', statusText(str(status.content))),
        );
        const attachments = Array.isArray(status.media_attachments) ? status.media_attachments.map(obj) : [];
        if (attachments[0]?.type === 'image') {
          const media = socialMedia(attachments[0].preview_url, attachments[0].description);
          if (media) card.append(media);
        }
        card.append(
          socialFooter(str(status.url), str(status.created_at), [
            [num(status.replies_count), 'replies'],
            [num(status.reblogs_count), 'boosts'],
            [num(status.favourites_count), 'favorites'],
          ]),
        );
        return card;
      },
    },
    width,
  );
};

/// The card providers in the chooser's order.
export const cardProviders: readonly CardProvider[] = [gist, issue, repo, reddit, bluesky, mastodon];

// ---- Bandcamp

/// The item number a Bandcamp page names, or null.
export function bandcampItemId(page: string): string | null {
  return (
    /"item_id","value":(\d+)/.exec(page)?.[1] ??
    /"item_id"\s*[:,]\s*(\d+)/.exec(page)?.[1] ??
    /data-tralbum-id="(\d+)"/.exec(page)?.[1] ??
    null
  );
}

function accentHex(): string {
  const value = getComputedStyle(document.body).getPropertyValue('--accent').trim();
  return value.startsWith('#') ? value.slice(1) : '0687f5';
}

export function bandcampCard(url: string, width: number | null, height: number | null): ProviderCardWidget | null {
  const m = new RegExp(`[A-Za-z0-9_-]+\\.${h(HOSTS.bandcamp)}/(track|album)/([A-Za-z0-9_-]+)`).exec(url);
  if (!m) return null;
  const [, kind, slug] = m;
  return new ProviderCardWidget(
    {
      key: `bandcamp:${url}#${height ?? ''}`,
      cls: 'wx-ee-bandcamp',
      url,
      fallbackLabel: slug,
      fallbackNote: kind === 'track' ? 'Bandcamp track' : 'Bandcamp album',
      loadingText: 'Loading embed...',
      estHeight: 128,
      render: async () => {
        const id = await fetch_cached(`bandcamp:${url}`, async () => {
          const found = bandcampItemId(await fetch_html(url));
          if (!found) throw new Error('no item id');
          return found;
        });
        const frame = document.createElement('iframe');
        frame.className = 'wx-ee-frame';
        const bg = isLightTheme() ? 'ffffff' : '333333';
        const accent = encodeURIComponent(accentHex());
        frame.src = `https://${HOSTS.bandcamp}/EmbeddedPlayer/${kind}=${id}/size=large/bgcol=${bg}/linkcol=${accent}/tracklist=false/artwork=small/transparent=true/`;
        frame.setAttribute('sandbox', 'allow-scripts allow-same-origin allow-popups allow-forms allow-presentation');
        frame.setAttribute('loading', 'lazy');
        frame.setAttribute('frameborder', '0');
        frame.setAttribute('seamless', '');
        frame.style.height = `${height ?? 120}px`;
        return frame;
      },
    },
    width,
  );
}

// ---- Link preview

type Preview = { title: string; description: string; image: string | null; site: string; favicon: string | null };

/// What a page's head says about it, read as text only.
export function readPreview(html: string, pageUrl: string): Preview {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const meta = (name: string) => {
    for (const m of doc.querySelectorAll('meta')) if (m.getAttribute('property') === name || m.getAttribute('name') === name) return m.getAttribute('content') ?? '';
    return '';
  };
  const host = new URL(pageUrl).hostname;
  let favicon: string | null = null;
  for (const l of doc.querySelectorAll('link[rel]')) {
    if (!/(^|\s)icon(\s|$)/i.test(l.getAttribute('rel') ?? '')) continue;
    try {
      const abs = new URL(l.getAttribute('href') ?? '', pageUrl).href;
      if (abs.startsWith('https://')) favicon = abs;
    } catch {
      favicon = null;
    }
    break;
  }
  return {
    title: meta('og:title') || doc.querySelector('title')?.textContent?.trim() || host,
    description: meta('og:description') || meta('description'),
    image: httpsOnly(meta('og:image')),
    site: meta('og:site_name') || host,
    favicon,
  };
}

export function linkPreviewCard(url: string, width: number | null): ProviderCardWidget | null {
  let host: string;
  try {
    const parsed = new URL(url);
    if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
    host = parsed.hostname;
  } catch {
    return null;
  }
  const key = `og:${url}`;
  return new ProviderCardWidget(
    {
      key,
      cls: 'wx-ee-og',
      url,
      fallbackLabel: host,
      fallbackNote: 'Open link',
      loadingText: 'Loading preview...',
      estHeight: 130,
      render: async () => {
        const p = await fetch_cached(key, async () => readPreview(await fetch_html(url), url));
        const card = el('div', 'wx-ee-card wx-ee-og-card');
        if (p.image) {
          const a = external_link_element(url, 'wx-ee-og-image-link');
          const img = document.createElement('img');
          img.className = 'wx-ee-og-image';
          img.src = p.image;
          img.alt = p.title;
          img.loading = 'lazy';
          a.append(img);
          card.append(a);
        }
        const body = el('div', 'wx-ee-og-body');
        const site = el('div', 'wx-ee-og-site');
        const fav = avatar(p.favicon, 'wx-ee-favicon', '', 16);
        if (fav) site.append(fav);
        site.append(document.createTextNode(p.site));
        body.append(site, link(url, 'wx-ee-og-title', p.title));
        if (p.description) body.append(el('p', 'wx-ee-og-desc', p.description.length > 160 ? `${p.description.slice(0, 160)}...` : p.description));
        card.append(body);
        return card;
      },
    },
    width,
  );
}
