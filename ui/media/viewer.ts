// What the file viewer needs to know of a file: its media type by extension and its size for
// people. The type tables are the image cache's and the media embeds' own.

import { imageMimeType, isImagePath } from '../core/kinds';
import { mediaExtension, mediaMimeTypes } from '../editor/media';

/// The media type a file is shown with; application/octet-stream for anything unknown.
export function viewerMimeType(path: string): string {
  if (isImagePath(path)) return imageMimeType(path);
  return mediaMimeTypes[mediaExtension(path)] ?? 'application/octet-stream';
}

/// "1023 B", "1.5 KB", "2.0 MB".
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
