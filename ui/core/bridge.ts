// The only way the UI reaches the core. It finds the host it runs in (the desktop window's
// message bridge, or the headless host's loopback HTTP) and nothing else in the UI knows which.

import { loadServedAnswers, takeServedAnswer } from './served-answers';

export type EventHandler = (payload: unknown) => void;

/// How calls and events travel; tests install a fake with `setTransport`.
export interface Transport {
  call(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): () => void;
  /// Files reach the page from its own file picker and drops (a browser), not as paths of the
  /// host's dialog and drag events.
  readonly filesFromPage?: boolean;
}

class Listeners {
  #byEvent = new Map<string, Set<EventHandler>>();
  add(event: string, handler: EventHandler): () => void {
    let set = this.#byEvent.get(event);
    if (!set) this.#byEvent.set(event, (set = new Set()));
    set.add(handler);
    return () => set!.delete(handler);
  }
  emit(event: string, payload: unknown) {
    for (const h of [...(this.#byEvent.get(event) ?? [])]) {
      try {
        h(payload);
      } catch (e) {
        console.error(`listener of ${event} failed`, e);
      }
    }
  }
}

// While the page goes away (a reload, a closed browser tab), the bytes its calls may still send
// as keepalive requests, which outlive the page; null at other times. The browser allows 64 KiB
// of them in flight: a call beyond that goes as a plain request, which the page's end may cut off.
let keepaliveLeft: number | null = null;
const KEEPALIVE_MAX_BYTES = 60_000;

/// Runs `send`, whose synchronously made calls are to reach the host even when the page ends
/// right after (the browser host's keepalive requests); answers what `send` answered.
export function sendAsPageHides<T>(send: () => T): T {
  keepaliveLeft = KEEPALIVE_MAX_BYTES;
  try {
    return send();
  } finally {
    keepaliveLeft = null;
  }
}

/// The headless host: POST <base>ipc, events as server-sent events from <base>events, where
/// <base> is /t/<token>/, the first two segments of every page's path (harness pages sit deeper).
class HttpTransport implements Transport {
  readonly filesFromPage = true;
  #listeners = new Listeners();
  #source: EventSource | null = null;
  #base = location.origin + (/^\/t\/[^/]+\//.exec(location.pathname)?.[0] ?? '/');

  async call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const body = JSON.stringify({ cmd, args });
    let keepalive = false;
    if (keepaliveLeft !== null) {
      const size = new TextEncoder().encode(body).length;
      keepalive = size <= keepaliveLeft;
      if (keepalive) keepaliveLeft -= size;
    }
    const res = await fetch(this.#base + 'ipc', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body,
      keepalive,
    });
    if (!res.ok) {
      // A refusal the host could word (a request over its size bound) carries its sentence.
      const refused = (await res.json().catch(() => null)) as { err?: string } | null;
      throw new Error(refused?.err ?? `The headless host refused the call (HTTP ${res.status}).`);
    }
    if ((res.headers.get('Content-Type') ?? '').startsWith('application/octet-stream'))
      return new Uint8Array(await res.arrayBuffer());
    const answer = (await res.json()) as { ok?: unknown; err?: string };
    if ('err' in answer) throw new Error(answer.err);
    return answer.ok ?? null;
  }

  listen(event: string, handler: EventHandler): () => void {
    if (!this.#source) {
      this.#source = new EventSource(this.#base + 'events');
      this.#source.onmessage = (e) => {
        const msg = JSON.parse(e.data) as { event: string; payload: unknown };
        this.#listeners.emit(msg.event, msg.payload);
      };
    }
    return this.#listeners.add(event, handler);
  }
}

type Pending = { resolve: (v: unknown) => void; reject: (e: Error) => void };

/// The desktop host: calls go by window.postMessage to a bridge script that the host injects in
/// an isolated world of the top frame only; answers and events come back the same way.
class WebKitTransport implements Transport {
  #listeners = new Listeners();
  #pending = new Map<number, Pending>();
  #next = 1;

  constructor() {
    window.addEventListener('message', (e) => {
      if (e.source !== window || e.origin !== location.origin) return;
      // The bridge hands each answer and event over as its JSON text, parsed here once.
      const text = (e.data as { wexaText?: unknown } | null)?.wexaText;
      if (typeof text !== 'string') return;
      let data: { wexaReply?: WebKitReply; wexaEvent?: { event: string; payload: unknown } };
      try {
        data = JSON.parse(text);
      } catch {
        return;
      }
      if (data?.wexaReply) void this.#settle(data.wexaReply);
      else if (data?.wexaEvent) this.#listeners.emit(data.wexaEvent.event, data.wexaEvent.payload);
    });
  }

  async #settle(reply: WebKitReply) {
    const p = this.#pending.get(reply.id);
    if (!p) return;
    this.#pending.delete(reply.id);
    if (reply.err !== undefined) return p.reject(new Error(reply.err));
    if (reply.blob) {
      // Large byte answers travel as a one-shot URL on our own scheme.
      try {
        const res = await fetch(reply.blob);
        p.resolve(new Uint8Array(await res.arrayBuffer()));
      } catch (e) {
        p.reject(e instanceof Error ? e : new Error(String(e)));
      }
      return;
    }
    p.resolve(reply.ok ?? null);
  }

  call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    const id = this.#next++;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject });
      window.postMessage({ wexaCall: { id, cmd, args } }, location.origin);
    });
  }

  listen(event: string, handler: EventHandler): () => void {
    return this.#listeners.add(event, handler);
  }
}

type WebKitReply = { id: number; ok?: unknown; err?: string; blob?: string };

function detectTransport(): Transport | null {
  if (typeof location === 'undefined') return null;
  if (location.protocol === 'wexa:') return new WebKitTransport();
  if (location.protocol === 'http:') return new HttpTransport();
  return null;
}

let transport: Transport | null = null;
// The answers served in the page leave its DOM as soon as the bridge loads.
loadServedAnswers();

/// Replaces the transport (unit tests install a fake bridge).
export function setTransport(t: Transport | null) {
  transport = t;
}

function current(): Transport {
  transport ??= detectTransport();
  if (!transport) throw new Error('Wexa is not running inside one of its hosts.');
  return transport;
}

/// Calls a core command; rejects with Error(sentence) when the command fails.
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const served = takeServedAnswer(cmd);
  if (served !== undefined) return served as Promise<T>;
  try {
    return current().call(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/// Listens to an event of the core ("vault-changed") or the shell; answers the unlisten function.
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  return current().listen(event, handler as EventHandler);
}

export type DialogOptions = {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
};

const windowOp = <T = null>(op: string, args: Record<string, unknown> = {}) =>
  invoke<T>(`plugin:window|${op}`, args);

/// The shell's own operations: dialogs, the window, zoom, version, restart and updates.
export const shell = {
  /// Whether files come from the page's own file picker and drops: in a browser, which gives a
  /// page no paths, the host's dialog has nothing to show.
  filesFromPage: () => {
    try {
      return current().filesFromPage === true;
    } catch {
      return false;
    }
  },
  /// The native file or folder picker; a picked folder is also granted. Null when cancelled.
  openDialog: (options: DialogOptions) => invoke<string | string[] | null>('plugin:dialog|open', { options }),
  window: {
    show: () => windowOp('show'),
    setFocus: () => windowOp('set_focus'),
    minimize: () => windowOp('minimize'),
    toggleMaximize: () => windowOp('toggle_maximize'),
    isMaximized: () => windowOp<boolean>('is_maximized'),
    setFullscreen: (fullscreen: boolean) => windowOp('set_fullscreen', { value: fullscreen }),
    isFullscreen: () => windowOp<boolean>('is_fullscreen'),
    startDragging: () => windowOp('start_dragging'),
    /// Asks to close; the page's close-request handler decides (see onCloseRequested).
    close: () => windowOp('close'),
    /// Closes at once, without asking the page again.
    destroy: () => windowOp('destroy'),
    /// The colour behind the page, [red, green, blue] or with alpha, each 0 to 255.
    setBackgroundColor: (rgba: [number, number, number] | [number, number, number, number]) =>
      windowOp('set_background_color', { value: rgba }),
    /// The system's title bar and frame (Linux: the systemTitleBar setting).
    setDecorations: (decorated: boolean) => windowOp('set_decorations', { value: decorated }),
  },
  /// The user asked to close the window; the host waits for destroy().
  onCloseRequested: (handler: () => void) => listen('close-requested', () => handler()),
  /// Files from another program dragged over the window ("enter", "over", "leave") and dropped
  /// ("drop", with their paths), at a point in CSS pixels of the page.
  onFileDrop: (handler: (drop: FileDragEvent) => void) => listen('file-drop', handler as EventHandler),
  setZoom: (factor: number) => invoke<null>('plugin:webview|set_zoom', { value: factor }),
  appVersion: () => invoke<string>('plugin:app|version'),
  /// The clipboard's text, read by the page at the user's request; the desktop window lets
  /// only a read announced this way through.
  readClipboardText: async () => {
    await invoke<null>('plugin:clipboard|allow_read');
    return navigator.clipboard.readText();
  },
  /// The clipboard's own markup for the paste the writer just made, or null where the paste
  /// event's markup is the clipboard's as it was copied (the browser) or the clipboard has none.
  pastedMarkup: () => invoke<string | null>('plugin:clipboard|pasted_markup'),
  restart: () => invoke<null>('plugin:process|restart'),
  /// The release server's offer of a newer version, {version, date, body}, or null when there is none.
  checkUpdate: () => invoke<unknown>('plugin:updater|check'),
  /// A GET of a web address made by the shell, never by the page: http(s) only, no address on
  /// this computer or a private network, 10 s per redirect chain, at most 2 MiB of text.
  httpGet: (url: string, accept: string) => invoke<HttpAnswer>('plugin:http|get', { url, accept }),
  /// The same GET for a picture, answered as its bytes: only a 2xx image answer of at most
  /// 20 MiB; anything else rejects.
  httpGetPicture: (url: string) => invoke<Uint8Array>('plugin:http|get', { url, accept: 'image/*', bytes: true }),
  /// Shrinks a jpg, png or webp file of the vault to `maxWidth` in its own format, keeping the
  /// smaller copy only; null when the file stayed as it was.
  shrinkImage: (vault: string, path: string, maxWidth: number, quality: number) =>
    invoke<ShrinkAnswer | null>('plugin:image|shrink', { vault, path, maxWidth, quality }),
};

/// A file drag of the host; an event without a phase is a drop.
export type FileDragEvent = { phase?: 'enter' | 'over' | 'leave' | 'drop'; paths?: string[]; x: number; y: number };

/// A shrunk image: its new size and the width it had before.
export type ShrinkAnswer = { width: number; height: number; from: number };

/// What a shell GET answers: any status is an answer; `overCap` when the body was cut at 2 MiB.
export type HttpAnswer = { status: number; url: string; contentType: string; text: string; overCap: boolean };
