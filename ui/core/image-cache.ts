// Images that notes show inline, kept as object URLs: at most 64, the least recently used going
// first, one read per image however many editors ask at once. A change on disk invalidates the
// image; a generation per image keeps a read that was already under way from putting the old
// picture back.

import { listen } from './bridge';
import { pathKey } from './paths';
import { imageMimeType, isImagePath } from './kinds';

export type ImageBytes = Uint8Array | ArrayBuffer | Blob;
/// Reads the bytes of an image; editors pass one that tries the candidate paths of a source.
export type ImageLoader = (path: string) => Promise<ImageBytes>;

/// An editor view that draws images inline.
export type ImageView = { onScreen: () => boolean; redrawImages: () => void };

export const IMAGE_CACHE_SIZE = 64;

/// Paths compare as given on Linux: Photo.png and photo.png are two images.
export const imageKey = pathKey;

export class ImageUrlCache {
  // Map order is the recency order: the first key is the least recently used.
  #urls = new Map<string, string>();
  #loading = new Map<string, Promise<string>>();
  #generations = new Map<string, number>();
  #views = new Set<ImageView>();
  #create: (blob: Blob) => string;
  #revoke: (url: string) => void;
  #max: number;

  constructor(
    create: (blob: Blob) => string = (b) => URL.createObjectURL(b),
    revoke: (url: string) => void = (u) => URL.revokeObjectURL(u),
    max = IMAGE_CACHE_SIZE,
  ) {
    this.#create = create;
    this.#revoke = revoke;
    this.#max = max;
  }

  /// The object URL of the image at `path`, read with `loader` unless cached or already loading.
  load(loader: ImageLoader, path: string): Promise<string> {
    const key = imageKey(path);
    const cached = this.#urls.get(key);
    if (cached !== undefined) {
      this.#urls.delete(key);
      this.#urls.set(key, cached);
      return Promise.resolve(cached);
    }
    const flying = this.#loading.get(key);
    if (flying) return flying;
    const generation = this.#generationOf(key);
    // Started on the next microtask, so the entry is registered before anything can settle.
    const load: Promise<string> = Promise.resolve()
      .then(() => loader(path))
      .then(
        (bytes) => {
          const url = this.#create(bytes instanceof Blob ? bytes : new Blob([bytes as BlobPart], { type: imageMimeType(path) }));
          if (this.#loading.get(key) === load) this.#loading.delete(key);
          if (this.#generationOf(key) === generation) this.#remember(key, url);
          return url;
        },
        (e) => {
          if (this.#loading.get(key) === load) this.#loading.delete(key);
          throw e;
        },
      );
    this.#loading.set(key, load);
    return load;
  }

  /// The image's generation; editors keep it with what they drew and draw again when it moved.
  generation(path: string): number {
    return this.#generationOf(imageKey(path));
  }

  /// Forgets the given images (all of them when none are given) and asks the editors on screen
  /// to draw theirs again.
  invalidate(paths?: readonly string[]) {
    const keys = paths
      ? paths.map(imageKey)
      : // Loads under way count too: a first read of an image has no generation yet.
        [...new Set([...this.#urls.keys(), ...this.#generations.keys(), ...this.#loading.keys()])];
    for (const key of keys) {
      this.#generations.set(key, this.#generationOf(key) + 1);
      const url = this.#urls.get(key);
      if (url !== undefined) {
        this.#urls.delete(key);
        this.#revoke(url);
      }
      this.#loading.delete(key);
    }
    for (const view of [...this.#views]) {
      try {
        if (view.onScreen()) view.redrawImages();
      } catch (e) {
        console.error('redrawing images failed', e);
      }
    }
  }

  /// Registers an editor view for redraws; answers its removal.
  registerView(view: ImageView): () => void {
    this.#views.add(view);
    return () => void this.#views.delete(view);
  }

  /// How many URLs are cached; for tests and the benchmark.
  get size(): number {
    return this.#urls.size;
  }

  #generationOf(key: string): number {
    return this.#generations.get(key) ?? 0;
  }

  #remember(key: string, url: string) {
    const older = this.#urls.get(key);
    if (older !== undefined && older !== url) this.#revoke(older);
    this.#urls.delete(key);
    this.#urls.set(key, url);
    while (this.#urls.size > this.#max) {
      const [oldest, oldUrl] = this.#urls.entries().next().value as [string, string];
      this.#urls.delete(oldest);
      this.#revoke(oldUrl);
    }
  }
}

export const imageUrlCache = new ImageUrlCache();

export type VaultChanged = {
  renames?: { from: string; to: string }[];
  changed?: string[];
  removed?: string[];
  bulk?: boolean;
};

/// What a `vault-changed` payload invalidates: 'all' for a bulk change, else the image paths
/// among changed, removed and both sides of renames (none: an empty list).
export function imagesTouchedBy(payload: VaultChanged): 'all' | string[] {
  if (payload.bulk) return 'all';
  const paths = [
    ...(payload.changed ?? []),
    ...(payload.removed ?? []),
    ...(payload.renames ?? []).flatMap((r) => [r.from, r.to]),
  ];
  return paths.filter(isImagePath);
}

let listening = false;

/// Subscribes the cache to outside changes, once; the first editor with inline images calls
/// it, and a failed subscription is tried again by the next.
export function installImageChangeListener(cache: ImageUrlCache = imageUrlCache) {
  if (listening) return;
  try {
    listen<VaultChanged>('vault-changed', (payload) => {
      const touched = imagesTouchedBy(payload ?? {});
      if (touched === 'all') cache.invalidate();
      else if (touched.length > 0) cache.invalidate(touched);
    });
    listening = true;
  } catch (e) {
    console.error('cannot hear outside image changes', e);
  }
}
