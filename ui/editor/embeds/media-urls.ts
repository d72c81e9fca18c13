// Object URLs of the vault's video, audio and PDF files: one read per file however many widgets
// show it, kept 30 s after its last user so scrolling back does not read it again; and the
// parking place where a playing video or audio waits while its lines are out of view.

import { mediaExtension, mediaMimeTypes } from '../media';

const RELEASE_AFTER_MS = 30_000;

type Entry = { load: Promise<string>; url: string | null; refs: number; timer: ReturnType<typeof setTimeout> | null };
const entries = new Map<string, Entry>();

export type MediaLoader = { load(path: string): Promise<Uint8Array> };

/// The object URL of a media file, read once; each call holds one reference.
export function acquire_media_url(context: MediaLoader, path: string): Promise<string> {
  let entry = entries.get(path);
  if (!entry) {
    const made: Entry = { load: Promise.resolve(''), url: null, refs: 0, timer: null };
    made.load = Promise.resolve()
      .then(() => context.load(path))
      .then(
        (bytes) => {
          const type = mediaMimeTypes[mediaExtension(path)] ?? 'application/octet-stream';
          made.url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
          return made.url;
        },
        (e: unknown) => {
          if (entries.get(path) === made) entries.delete(path);
          throw e;
        },
      );
    entries.set(path, made);
    entry = made;
  }
  entry.refs++;
  if (entry.timer !== null) {
    clearTimeout(entry.timer);
    entry.timer = null;
  }
  return entry.load;
}

/// Gives one reference back; the URL is revoked 30 s after the last one, unless taken again.
export function release_media_url(path: string) {
  const entry = entries.get(path);
  if (!entry) return;
  entry.refs = Math.max(0, entry.refs - 1);
  if (entry.refs > 0 || entry.timer !== null) return;
  entry.timer = setTimeout(() => {
    entry.timer = null;
    if (entry.refs !== 0 || entries.get(path) !== entry) return;
    entries.delete(path);
    if (entry.url !== null) URL.revokeObjectURL(entry.url);
    else entry.load.then((u) => URL.revokeObjectURL(u), () => {});
  }, RELEASE_AFTER_MS);
}

/// How many media URLs are held (for tests and the benchmark).
export function heldMediaUrls(): number {
  return entries.size;
}

type Parked = { element: HTMLMediaElement; abort: AbortController };
const parked = new Map<string, Parked>();

function parkingPlace(): HTMLElement {
  let place = document.getElementById('wx-media-parking');
  if (!place) {
    place = document.createElement('div');
    place.id = 'wx-media-parking';
    place.setAttribute('style', 'position:fixed;left:-9999px;top:0;width:1px;height:1px;overflow:hidden;');
    document.body.append(place);
  }
  return place;
}

function stopParked(path: string) {
  const p = parked.get(path);
  if (!p) return;
  parked.delete(path);
  p.abort.abort();
  p.element.pause();
  p.element.remove();
  release_media_url(path);
}

/// Keeps a playing element going out of view; pausing or its end stops it.
export function park_media(path: string, element: HTMLMediaElement) {
  stopParked(path);
  const abort = new AbortController();
  parked.set(path, { element, abort });
  parkingPlace().append(element);
  element.addEventListener('pause', () => stopParked(path), { signal: abort.signal });
  element.addEventListener('ended', () => stopParked(path), { signal: abort.signal });
}

/// The parked element of a path, taken out of parking; null when none waits.
export function take_parked_media(path: string): HTMLMediaElement | null {
  const p = parked.get(path);
  if (!p) return null;
  parked.delete(path);
  p.abort.abort();
  p.element.remove();
  return p.element;
}

/// Stops everything parked (another file is shown).
export function stop_all_parked_media() {
  for (const path of [...parked.keys()]) stopParked(path);
}
