// Stores a new image through the core: a file from disk is imported, a clipboard picture is
// written, and a large photo is shrunk to the widest size the settings allow. A shrink that
// fails leaves the stored file as it came.

import { shell } from '../core/bridge';
import { importImage, writeBinaryFile } from '../core/client';
import { app } from '../core/state.svelte';
import { settings } from '../core/prefs/settings.svelte';

/// An absolute path on disk, or a file from the clipboard or a drop.
export type ImageSource = string | File;

/// The kinds of picture the app imports, by file extension.
export const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'avif'];
const IMAGE_NAME = new RegExp(`\\.(?:${IMAGE_EXTENSIONS.join('|')})$`, 'i');
/// A file the page was given (picked in it, or dropped on it) that is a picture, by its type or
/// its name.
export const isImageFile = (file: File) => file.type.startsWith('image/') || IMAGE_NAME.test(file.name);

export type StoredImage = {
  /// The new file's absolute path.
  abs: string;
  /// The new width and the width it came from, when the photo was shrunk.
  shrunk: { width: number; from: number } | null;
  /// The source's own file name; "" for an unnamed clipboard picture.
  name: string;
};

/// The name browsers give a pasted picture: it names nothing.
export const isUnnamedClipboardName = (name: string) => name === '' || /^image\.[A-Za-z0-9]+$/.test(name);

const stem = (name: string) => {
  const last = name.replace(/\\/g, '/').split('/').pop() ?? '';
  const dot = last.lastIndexOf('.');
  return dot > 0 ? last.slice(0, dot) : last;
};

/// The extension a clipboard picture is stored with, from its MIME type.
export function clipboardExtension(type: string): string {
  const sub = type.includes('/') ? type.slice(type.indexOf('/') + 1).trim().toLowerCase() : '';
  if (sub === '') return 'png';
  if (sub === 'jpeg') return 'jpg';
  if (sub === 'svg+xml') return 'svg';
  return sub;
}

/// Shrinks the stored file `abs` of `root` when the settings ask for it; null when it stayed.
export async function shrinkImage(root: string, abs: string): Promise<{ width: number; from: number } | null> {
  const maxWidth = settings.imageMaxWidth;
  if (!(maxWidth > 0) || !app.contentRoot) return null;
  try {
    const answer = await shell.shrinkImage(root, abs, maxWidth, settings.imageQuality);
    return answer && answer.width < answer.from ? { width: answer.width, from: answer.from } : null;
  } catch {
    return null;
  }
}

/// Stores `source` in `relDir` of `root` under a free name from the name hint (else the
/// source's own name, else `defaultName` for an unnamed clipboard picture). Errors of the core
/// are passed on unchanged.
export async function saveImage(source: ImageSource, root: string, relDir: string, defaultName: string, nameHint: string): Promise<StoredImage> {
  if (typeof source === 'string') {
    const own = source.replace(/\\/g, '/').split('/').pop() ?? '';
    const abs = await importImage(root, relDir, nameHint.trim() !== '' ? nameHint : stem(source), source);
    return { abs, shrunk: await shrinkImage(root, abs), name: own };
  }
  const named = !isUnnamedClipboardName(source.name);
  const base = nameHint.trim() !== '' ? nameHint : named ? stem(source.name) : defaultName;
  const bytes = new Uint8Array(await source.arrayBuffer());
  const abs = await writeBinaryFile(root, relDir, `${base}.${clipboardExtension(source.type)}`, Array.from(bytes));
  return { abs, shrunk: await shrinkImage(root, abs), name: named ? source.name : '' };
}
