// Whether a link or an image target in a note becomes an embed: the YouTube and X link readers
// and the test the live preview asks before it treats an image as an embed.

import { mediaExtension, mediaKinds } from './media';

export type YoutubeVideo = { id: string; start: number };
export type XPost = { url: string; handle: string; statusId: string };

const VIDEO_ID = /^[A-Za-z0-9_-]{6,20}$/;
// youtu.be is the short-link host; youtube-nocookie.com the privacy-enhanced one.
const YOUTUBE_SHORT = 'youtu.be';
const YOUTUBE_WEB = new Set(['youtube.com', 'youtube-nocookie.com']);
const X_WEB = new Set(['x.com', 'twitter.com']);

function webUrl(link: string): URL | null {
  let url: URL;
  try {
    url = new URL(link.trim());
  } catch {
    return null;
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
}

const withoutPrefix = (host: string, prefixes: string[]) => {
  const h = host.toLowerCase();
  for (const p of prefixes) if (h.startsWith(p)) return h.slice(p.length);
  return h;
};

/// Seconds from a start time: digits alone, or hours, minutes and seconds as "1h2m3s"; 0 else.
export function parse_start_time(value: string | null): number {
  if (!value) return 0;
  if (/^\d+$/.test(value)) return Number(value);
  const m = /^(?:(\d*)h)?(?:(\d*)m)?(?:(\d*)s)?$/.exec(value);
  if (!m || (m[1] === undefined && m[2] === undefined && m[3] === undefined)) return 0;
  const n = (s: string | undefined) => (s ? Number(s) : 0);
  return n(m[1]) * 3600 + n(m[2]) * 60 + n(m[3]);
}

export function parse_youtube_link(link: string): YoutubeVideo | null {
  const url = webUrl(link);
  if (!url) return null;
  const host = withoutPrefix(url.hostname, ['www.', 'm.']);
  const segments = url.pathname.split('/').filter((s) => s !== '');
  let id: string | null = null;
  if (host === YOUTUBE_SHORT) id = segments[0] ?? null;
  else if (YOUTUBE_WEB.has(host)) {
    if (url.pathname === '/watch') id = url.searchParams.get('v');
    else if (['shorts', 'embed', 'live'].includes(url.pathname.split('/')[1] ?? '')) id = url.pathname.split('/')[2] ?? null;
  }
  if (id === null || !VIDEO_ID.test(id)) return null;
  const t = url.searchParams.get('t') ?? url.searchParams.get('start');
  return { id, start: parse_start_time(t) };
}

export function parse_x_link(link: string): XPost | null {
  const url = webUrl(link);
  if (!url) return null;
  const host = withoutPrefix(url.hostname, ['www.', 'mobile.']);
  if (!X_WEB.has(host)) return null;
  const m = /^\/([A-Za-z0-9_]{1,15})\/status(?:es)?\/(\d+)(?:\/|$)/.exec(url.pathname);
  if (!m) return null;
  return { url: `https://x.com/${m[1]}/status/${m[2]}`, handle: m[1], statusId: m[2] };
}

/// True when the target would become an embed: a YouTube video or X post link, or a path with a
/// media extension (its size part after "|" ignored).
export function is_embed_target(target: string): boolean {
  if (/^https?:/i.test(target)) return parse_youtube_link(target) !== null || parse_x_link(target) !== null;
  let path = target.split('|')[0].trim();
  try {
    path = decodeURIComponent(path);
  } catch {
    // Kept as written.
  }
  return Object.hasOwn(mediaKinds, mediaExtension(path));
}
