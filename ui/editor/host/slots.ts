// What the editor shows of the features above it. The editor imports only the UI base and
// itself: a feature's part reaches it through these slots, which the app fills as it starts,
// before the editor builds its first note. A slot left empty leaves its part out.

import { StateEffect, type Extension } from '@codemirror/state';
import type { Component } from 'svelte';
import type { FileKind } from '../../core/state.svelte';

/// What a media tab's viewer is given.
export type MediaViewerProps = { path: string; name: string; kind: Exclude<FileKind, 'markdown' | 'text'>; bytes: Uint8Array };

export type EditorSlots = {
  /// The properties block of a Markdown note (`file.path` follows renames).
  propertiesBlock?: (file: { path: string }) => Extension;
  /// Marks on internal links that lead nowhere, against the site's pages as they are now.
  brokenLinkMarks?: () => Extension;
  /// The viewer of a media tab, and the file's bytes (null until they are read).
  mediaViewer?: { view: Component<MediaViewerProps>; bytesOf: (path: string) => Uint8Array | null };
  /// The status bar's hint that the remote has commits to pull, and whether it shows.
  pullHint?: { view: Component; shown: () => boolean };
};

export const editorSlots: EditorSlots = {};

/// Draws the properties block again from its front matter (after the schemas or the registry
/// changed, or the note moved and its page address with it).
export const refreshProperties = StateEffect.define<null>();
