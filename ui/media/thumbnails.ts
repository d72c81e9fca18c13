// Small copies of large pictures for lists of covers, made by a worker so that the page never
// decodes full-size photos. Every failure falls back to the full picture, silently.

import { shell } from '../core/bridge';
import type { ThumbnailFit } from './thumbnail-size';

/// A box in CSS pixels; "cover" when no fit is given.
export type ThumbnailBox = { width: number; height: number; fit?: ThumbnailFit };

export const IN_FLIGHT = 2;
export const REPLY_WAIT_MS = 60_000;
export const THUMBNAIL_CAP = 100 * 1024 * 1024;
const TYPES = new Set(['image/jpeg', 'image/jpg', 'image/png', 'image/webp', 'image/avif', 'image/bmp']);

/// What the queue needs of a worker: the subset of `Worker` it uses.
export type ThumbnailWorker = Pick<Worker, 'postMessage' | 'terminate'> & {
  onmessage: ((e: MessageEvent<{ id: number; blob: Blob | null }>) => void) | null;
  onerror: ((e: Event) => void) | null;
};

type Waiting = { id: number; blob: Blob; width: number; height: number; fit: ThumbnailFit; done: (b: Blob | null) => void };

/// The page's queue to one worker: at most two requests with it, the rest in arrival order; a
/// request unanswered after 60 s answers null and frees its slot; a broken worker turns
/// thumbnails off until the page loads again.
export class ThumbnailQueue {
  #worker: ThumbnailWorker | null = null;
  #off = false;
  #nextId = 1;
  #queue: Waiting[] = [];
  #sent = new Map<number, { req: Waiting; timer: ReturnType<typeof setTimeout> }>();

  constructor(
    private readonly create: () => ThumbnailWorker,
    private readonly pixelRatio: () => number = () => globalThis.devicePixelRatio || 1,
  ) {}

  /// The thumbnail of `blob` for `box`, or null for the full picture.
  make(blob: Blob, box: ThumbnailBox): Promise<Blob | null> {
    if (this.#off || !this.#ensureWorker()) return Promise.resolve(null);
    const ratio = Math.max(2, this.pixelRatio());
    return new Promise((done) => {
      this.#queue.push({ id: this.#nextId++, blob, width: Math.round(box.width * ratio), height: Math.round(box.height * ratio), fit: box.fit ?? 'cover', done });
      this.#pump();
    });
  }

  /// Requests with the worker now.
  get inFlight(): number {
    return this.#sent.size;
  }

  #ensureWorker(): boolean {
    if (this.#worker) return true;
    try {
      const w = this.create();
      w.onmessage = (e) => this.#answer(e.data.id, e.data.blob ?? null);
      w.onerror = () => this.#break();
      this.#worker = w;
      return true;
    } catch {
      this.#off = true;
      return false;
    }
  }

  #pump() {
    while (!this.#off && this.#worker && this.#sent.size < IN_FLIGHT && this.#queue.length > 0) {
      const req = this.#queue.shift() as Waiting;
      const timer = setTimeout(() => this.#answer(req.id, null), REPLY_WAIT_MS);
      this.#sent.set(req.id, { req, timer });
      try {
        this.#worker.postMessage({ id: req.id, blob: req.blob, width: req.width, height: req.height, fit: req.fit });
      } catch {
        this.#answer(req.id, null);
      }
    }
  }

  #answer(id: number, blob: Blob | null) {
    const sent = this.#sent.get(id);
    if (!sent) return; // late, after its wait ran out
    clearTimeout(sent.timer);
    this.#sent.delete(id);
    sent.req.done(blob);
    this.#pump();
  }

  #break() {
    this.#off = true;
    this.#worker?.terminate();
    this.#worker = null;
    const waiting = [...[...this.#sent.values()].map((s) => (clearTimeout(s.timer), s.req)), ...this.#queue];
    this.#sent.clear();
    this.#queue = [];
    for (const w of waiting) w.done(null);
  }
}

const pageQueue = new ThumbnailQueue(
  () => new Worker(new URL('./thumbnailWorker.ts', import.meta.url), { type: 'module' }) as unknown as ThumbnailWorker,
);

/// The thumbnail blob of a picture for a box, or null for the full picture.
export const makeThumbnail = (blob: Blob, box: ThumbnailBox) => pageQueue.make(blob, box);

/// Whether a picture goes to the worker: a photo type, at most 100 MiB, workers offered.
export function wantsThumbnail(blob: Blob): boolean {
  return TYPES.has(blob.type.toLowerCase()) && blob.size <= THUMBNAIL_CAP && typeof Worker !== 'undefined';
}

/// An object URL for showing `blob` in `box`: of the thumbnail when one was made, else of the
/// full picture (GIF and SVG always). The caller revokes it when it drops it.
export async function thumbnailUrl(blob: Blob, box: ThumbnailBox, queue: Pick<ThumbnailQueue, 'make'> = pageQueue): Promise<string> {
  if (wantsThumbnail(blob)) {
    try {
      const small = await queue.make(blob, box);
      if (small) return URL.createObjectURL(small);
    } catch {
      /* the full picture */
    }
  }
  return URL.createObjectURL(blob);
}

/// The picture type of some bytes by their first bytes, or "".
export function sniffPictureType(bytes: Uint8Array): string {
  const at = (i: number, text: string) => [...text].every((c, k) => bytes[i + k] === c.charCodeAt(0));
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'image/jpeg';
  if (bytes[0] === 0x89 && at(1, 'PNG')) return 'image/png';
  if (at(0, 'RIFF') && at(8, 'WEBP')) return 'image/webp';
  if (at(4, 'ftyp') && (at(8, 'avif') || at(8, 'avis'))) return 'image/avif';
  if (at(0, 'BM')) return 'image/bmp';
  return '';
}

/// For an https address, an object URL for the picture in `box` (see thumbnailUrl), its bytes
/// read by the shell, never by the page; the address itself for anything else or on any
/// failure.
export async function remoteThumbnailUrl(address: string, box: ThumbnailBox): Promise<string> {
  if (!/^https:\/\//i.test(address)) return address;
  try {
    const bytes = await shell.httpGetPicture(address);
    const type = sniffPictureType(bytes);
    if (!TYPES.has(type)) return address;
    return await thumbnailUrl(new Blob([bytes as BlobPart], { type }), box);
  } catch {
    return address;
  }
}
