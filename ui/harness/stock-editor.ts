// The benchmarks' peer editor: a stock CodeMirror editor (basicSetup and the Markdown language)
// in the same page and the same place as the app's editor, or the app's own Markdown stack with
// chosen parts left out, so a figure can be set beside the floor and its cost split by part.

import { basicSetup } from 'codemirror';
import { markdown } from '@codemirror/lang-markdown';
import { foldAll } from '@codemirror/language';
import { Compartment, EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { calloutFoldState } from '../editor/callouts';
import { livePreviewSlots, markdownSlots, type StackContext } from '../editor/index';

/// What the peer view holds: the stock editor (wrapping lines if asked), or the app's Markdown stack in live mode without
/// the named slots (of either list). `onlyPreview` keeps just the named live-preview slots.
export type PeerStack = { kind: 'stock'; wrap?: boolean } | { kind: 'app'; drop?: string[]; onlyPreview?: string[] };

let peer: EditorView | null = null;
let peerKind: PeerStack = { kind: 'stock' };

function extensionsOf(stack: PeerStack, path: string): Extension[] {
  if (stack.kind === 'stock') return [basicSetup, markdown(), stack.wrap ? EditorView.lineWrapping : []];
  const drop = new Set(stack.drop ?? []);
  const keep = stack.onlyPreview ? new Set(stack.onlyPreview) : null;
  const file = { path };
  const preview = livePreviewSlots.filter((s) => !s.mdxOnly && !drop.has(s.name) && (!keep || keep.has(s.name))).map((s) => s.build(file, null));
  const ctx: StackContext = { file, livePreview: new Compartment(), mode: 'live', dialect: null, indentWithTabs: false, updateListener: [] };
  return markdownSlots.map((s) =>
    drop.has(s.name) ? [] : s.name === 'live preview' ? [calloutFoldState, ctx.livePreview!.of(preview)] : s.build(ctx),
  );
}

export function peerState(text: string, stack: PeerStack = peerKind, path = '/v/peer.md'): EditorState {
  return EditorState.create({ doc: text, extensions: extensionsOf(stack, path) });
}

export const peerSlotNames = () => ({ preview: livePreviewSlots.map((s) => s.name), markdown: markdownSlots.map((s) => s.name) });

/// Shows the peer view with the text in place of the app's editor, every fold closed if asked.
export function openPeer(text: string, stack: PeerStack = { kind: 'stock' }, fold = false) {
  const wrap = document.getElementById('peer-wrap')!;
  peerKind = stack;
  if (!peer) peer = new EditorView({ parent: document.getElementById('peer-host')! });
  peer.setState(peerState(text, stack));
  document.querySelector<HTMLElement>('.main-column > .editor-wrap:not(#peer-wrap)')!.hidden = true;
  wrap.hidden = false;
  if (fold) foldAll(peer);
  peer.requestMeasure();
}

/// Puts the cursor at a position, scrolled into view, with the focus in the peer.
export function peerGoTo(pos: number) {
  peer!.dispatch({ selection: EditorSelection.cursor(Math.min(pos, peer!.state.doc.length)), scrollIntoView: true });
  peer!.focus();
}

/// Replaces the peer's state with a new one of the text, as opening a note in it would.
export function peerSetState(text: string) {
  peer!.setState(peerState(text));
}

/// The app's editor back in its place.
export function closePeer() {
  peer?.destroy();
  peer = null;
  document.getElementById('peer-wrap')!.hidden = true;
  document.querySelector<HTMLElement>('.main-column > .editor-wrap:not(#peer-wrap)')!.hidden = false;
}
