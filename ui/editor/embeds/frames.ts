// Whether and how a frame may show inside a note. A frame never gets to navigate the window:
// no sandbox here allows top navigation, and a frame pointing back at the UI itself (our own
// scheme, or the headless host's origin under another loopback name) is refused, since it
// would run the app inside the note with the app's own rights.

/// The sandbox of an outside service's player that names none of its own: enough for the
/// player to run, pop its own page out and go full screen, never to navigate the top.
export const PROVIDER_FRAME_SANDBOX = 'allow-scripts allow-same-origin allow-popups allow-forms allow-presentation';

const LOOPBACK_SANDBOX = 'allow-scripts allow-presentation';
const REMOTE_SANDBOX = 'allow-scripts allow-same-origin allow-presentation';

/// A frame is 320 px high unless its height attribute is a plain pixel count (48 to 640).
export const DEFAULT_FRAME_HEIGHT = 320;
const MIN_FRAME_HEIGHT = 48;
const MAX_FRAME_HEIGHT = 640;

/// "//host/x" loads over https.
export function https_for_protocol_relative(link: string): string {
  const t = link.trim();
  return t.startsWith('//') ? 'https:' + t : t;
}

function pageOrigin(): string | null {
  return typeof location === 'undefined' ? null : location.origin;
}

export function isLoopbackHost(hostname: string): boolean {
  const h = hostname.toLowerCase();
  return h === 'localhost' || h.endsWith('.localhost') || h === '[::1]' || h.startsWith('127.');
}

/// The source a frame may load, or null: http(s) only, and never the UI's own page.
export function safe_frame_src(source: string, origin: string | null = pageOrigin()): string | null {
  const src = https_for_protocol_relative(source);
  if (!/^https?:\/\//i.test(src)) return null;
  let url: URL;
  try {
    url = new URL(src);
  } catch {
    return null;
  }
  if (origin !== null && origin !== 'null') {
    if (url.origin === origin) return null;
    // The headless host listens on a loopback port; another loopback name reaches the same page.
    let page: URL | null = null;
    try {
      page = new URL(origin);
    } catch {
      page = null;
    }
    if (page && page.protocol === 'http:' && isLoopbackHost(page.hostname) && isLoopbackHost(url.hostname) && url.port === page.port)
      return null;
  }
  return src;
}

/// The pixel height of a frame's height attribute: digits with an optional "px", clamped.
export function frame_height(value: string | null | undefined): number {
  const m = /^\s*(\d+)(?:px)?\s*$/i.exec(value ?? '');
  if (!m) return DEFAULT_FRAME_HEIGHT;
  return Math.min(MAX_FRAME_HEIGHT, Math.max(MIN_FRAME_HEIGHT, Number(m[1])));
}

/// The sandbox a frame of this source gets: a loopback page (or one that does not parse) never
/// shares an origin with anything, so it cannot reach the local services behind that origin.
export function frame_sandbox(source: string): string {
  let host: string;
  try {
    host = new URL(source).hostname;
  } catch {
    return LOOPBACK_SANDBOX;
  }
  return isLoopbackHost(host) ? LOOPBACK_SANDBOX : REMOTE_SANDBOX;
}

/// A lazily loaded, sandboxed frame of a source that passed `safe_frame_src`.
export function make_sandboxed_frame(source: string, height: number): HTMLIFrameElement {
  const frame = document.createElement('iframe');
  frame.className = 'wx-embed-iframe-el';
  frame.setAttribute('sandbox', frame_sandbox(source));
  frame.src = source;
  frame.setAttribute('loading', 'lazy');
  frame.allowFullscreen = true;
  frame.style.height = `${height}px`;
  return frame;
}

/// True when a sandbox value would let the frame navigate the window.
export function sandboxAllowsTopNavigation(sandbox: string): boolean {
  return sandbox.split(/\s+/).some((t) => t.toLowerCase().startsWith('allow-top-navigation'));
}
