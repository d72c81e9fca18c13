// The media tables of the embed and media code and the small helpers they share.

import { openExternalLink } from '../core/messages/links';

export type MediaKind = 'video' | 'audio' | 'pdf';

export const mediaKinds: Readonly<Record<string, MediaKind>> = {
  mp4: 'video',
  webm: 'video',
  mov: 'video',
  mp3: 'audio',
  wav: 'audio',
  ogg: 'audio',
  m4a: 'audio',
  flac: 'audio',
  pdf: 'pdf',
};

export const mediaMimeTypes: Readonly<Record<string, string>> = {
  mp4: 'video/mp4',
  webm: 'video/webm',
  mov: 'video/quicktime',
  mp3: 'audio/mpeg',
  wav: 'audio/wav',
  ogg: 'audio/ogg',
  m4a: 'audio/mp4',
  flac: 'audio/flac',
  oga: 'audio/ogg',
  opus: 'audio/ogg',
  '3gp': 'audio/3gpp',
  mkv: 'video/x-matroska',
  ogv: 'video/ogg',
  pdf: 'application/pdf',
};

/// The extension of a reference, lower-cased, ignoring its query and fragment; "" without a dot.
export function mediaExtension(reference: string): string {
  const cut = reference.search(/[?#]/);
  const path = cut < 0 ? reference : reference.slice(0, cut);
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot + 1).toLowerCase();
}

/// The last segment of a path, URI-decoded when it decodes.
export function mediaFileName(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

/// A link that opens in the system browser (http and https only), never in the web view.
export function external_link_element(url: string, className: string): HTMLAnchorElement {
  const a = document.createElement('a');
  a.className = className;
  a.href = url;
  a.target = '_blank';
  a.addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    void openExternalLink(url);
  });
  return a;
}

export function isLightTheme(): boolean {
  return typeof document !== 'undefined' && document.documentElement.classList.contains('wx-light');
}
