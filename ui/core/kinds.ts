// File kinds as the tree, tabs and quick open show them, and the image types the image cache
// serves. The kinds follow the core's listing, so a path the core never listed gets the same kind.

import fileIcon from '@phosphor-icons/core/assets/regular/file.svg?raw';
import markdownIcon from '@phosphor-icons/core/assets/regular/file-md.svg?raw';
import imageIcon from '@phosphor-icons/core/assets/regular/file-image.svg?raw';
import audioIcon from '@phosphor-icons/core/assets/regular/file-audio.svg?raw';
import videoIcon from '@phosphor-icons/core/assets/regular/file-video.svg?raw';
import pdfIcon from '@phosphor-icons/core/assets/regular/file-pdf.svg?raw';
import textIcon from '@phosphor-icons/core/assets/regular/file-text.svg?raw';
import type { FileKindName } from './client';
import { baseName } from './paths';

const KIND_ICONS: Record<FileKindName, string> = {
  markdown: markdownIcon,
  image: imageIcon,
  audio: audioIcon,
  video: videoIcon,
  pdf: pdfIcon,
  text: textIcon,
  other: fileIcon,
};

/// The icon (SVG text from the icon package) of a kind; a file without a kind is Markdown.
export function kindIcon(kind: FileKindName | undefined): string {
  return KIND_ICONS[kind ?? 'markdown'] ?? fileIcon;
}

const KIND_EXTENSIONS: [FileKindName, string[]][] = [
  ['markdown', ['md', 'mdx', 'markdown']],
  ['image', ['avif', 'bmp', 'gif', 'jpeg', 'jpg', 'png', 'svg', 'webp']],
  ['audio', ['flac', 'm4a', 'mp3', 'ogg', 'oga', 'opus', 'wav', '3gp']],
  ['video', ['mkv', 'mov', 'mp4', 'ogv', 'webm']],
  ['pdf', ['pdf']],
  [
    'text',
    ['json', 'yaml', 'yml', 'toml', 'xml', 'txt', 'csv', 'log', 'ini', 'env', 'ts', 'mts', 'cts', 'js', 'mjs', 'cjs',
     'jsx', 'tsx', 'css', 'scss', 'html', 'htm', 'astro', 'svelte', 'vue', 'base', 'canvas'],
  ],
];
const KIND_BY_EXTENSION = new Map(KIND_EXTENSIONS.flatMap(([kind, exts]) => exts.map((e) => [e, kind] as const)));

/// The kind of a file by the extension of its name; a name whose only dot comes first has none.
export function fileKindOf(path: string): FileKindName {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return 'other';
  return KIND_BY_EXTENSION.get(name.slice(dot + 1).toLowerCase()) ?? 'other';
}

const IMAGE_TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  avif: 'image/avif',
  bmp: 'image/bmp',
  svg: 'image/svg+xml',
};

function extensionOf(path: string): string {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
}

/// The media type an image is served with; anything but the eight image extensions is bytes.
export function imageMimeType(path: string): string {
  const ext = extensionOf(path);
  return Object.hasOwn(IMAGE_TYPES, ext) ? IMAGE_TYPES[ext] : 'application/octet-stream';
}

/// True for the eight image extensions, the only files whose changes touch the image cache.
export function isImagePath(path: string): boolean {
  return Object.hasOwn(IMAGE_TYPES, extensionOf(path));
}

/// True for a Markdown note (.md, .mdx, .markdown in any case).
export function isNotePath(path: string): boolean {
  return /\.(md|mdx|markdown)$/i.test(path);
}

export function isMdxPath(path: string): boolean {
  return /\.mdx$/i.test(path);
}
