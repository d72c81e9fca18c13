// Following links with the mouse: a plain click in live and reading mode (when the link's
// markup is hidden), Ctrl+click in every mode. Note links open through the app's file opening,
// web links in the browser, and "#anchor" links jump to a heading of the note.

import { syntaxTree } from '@codemirror/language';
import type { EditorSelection, Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { app, clearStatusAfter } from '../core/state.svelte';
import { openExternalLink } from '../core/messages/links';
import { primaryModifier } from '../core/messages/platform';
import { headingList, headingSlug } from '../core/text/headings';
import { isSameNote, resolveLinkTarget, splitAnchor } from './links';
import { selectionTouches } from './touch';

export type LinkContext = {
  isSource(): boolean;
  /// The file's current path (it follows renames); null for the file-less editor.
  currentPath(): string | null;
  openInternal(target: string, anchor: string): void;
};

/// How a resolved note is opened: the app's file opening, handed in as the app starts; and the
/// one editor view with the file it shows, handed in by the host (which builds the link
/// following into every note), so that an anchor is looked for once the file is shown.
export const linkOpener: {
  openFile: (path: string) => Promise<unknown>;
  shownView: () => EditorView | null;
  shownPath: () => string | null;
} = {
  openFile: async () => undefined,
  shownView: () => null,
  shownPath: () => null,
};

/// Pixels the pointer may move between press and release for a click to follow.
export const linkClickSlop = 4;

const LINK_CLASSES = '.cm-md-linktext, .cm-md-url, .cm-wikilink, .cm-directive-link';
const NO_NOTE_MS = 4000;

/// The link context of one Markdown file.
export function linkContext(file: { path: string } | null): LinkContext {
  const currentPath = () => file?.path ?? null;
  return {
    isSource: () => app.editorMode === 'source',
    currentPath,
    openInternal(target, anchor) {
      const from = currentPath();
      const resolved = from === null ? null : resolveLinkTarget(from, target, app.notesIndex, app.contentRoot);
      if (resolved === null) {
        app.status = `No note found for "${target}"`;
        clearStatusAfter(NO_NOTE_MS);
        return;
      }
      void (async () => {
        await linkOpener.openFile(resolved);
        if (!anchor) return;
        // After the opened file is shown; skipped when another file became current meanwhile.
        setTimeout(() => {
          const view = linkOpener.shownView();
          if (view && linkOpener.shownPath() === resolved) jumpToHeading(view, anchor);
        }, 0);
      })();
    },
  };
}

/// Puts the cursor on the heading an anchor names (its text, its anchor, or its text made into
/// an anchor), its line at the top of the editor.
export function jumpToHeading(view: EditorView, anchor: string): boolean {
  const wanted = anchor.trim();
  if (wanted === '') return false;
  const headings = headingList(view.state.doc.toString());
  const lower = wanted.toLowerCase();
  const slug = headingSlug(wanted);
  const found =
    headings.find((h) => h.raw === wanted || h.text === wanted) ??
    headings.find((h) => h.anchor === lower) ??
    headings.find((h) => headingSlug(h.text) === slug);
  if (!found) return false;
  view.dispatch({
    selection: { anchor: found.from },
    effects: EditorView.scrollIntoView(found.from, { y: 'start', yMargin: 24 }),
    userEvent: 'select',
  });
  view.focus();
  return true;
}

const WIKI_LINK = /\[\[([^[\]\n]+?)\]\]/g;

function urlText(view: EditorView, node: SyntaxNode): string {
  return view.state
    .sliceDoc(node.from, node.to)
    .replace(/^</, '')
    .replace(/>$/, '')
    .trim();
}

/// The link address at a position and the link node holding it.
function addressAt(view: EditorView, pos: number): { address: string; link: SyntaxNode | null } | null {
  const tree = syntaxTree(view.state);
  for (const side of [1, -1] as const) {
    for (let node: SyntaxNode | null = tree.resolveInner(pos, side); node; node = node.parent) {
      if (node.name === 'URL') {
        const parent = node.parent;
        const link = parent && /^(?:Link|Autolink|Image)$/.test(parent.name) ? parent : null;
        return { address: urlText(view, node), link };
      }
      if (node.name === 'Link' || node.name === 'Autolink' || node.name === 'Image') {
        const url = node.getChild('URL');
        if (!url) return null;
        return { address: urlText(view, url), link: node };
      }
    }
  }
  return null;
}

/// What a click at `pos` does, or null for nothing. Without `mod` a link whose markup shows
/// (a selection touches it) is being edited and is not followed.
export function linkActionAt(view: EditorView, pos: number, ctx: LinkContext, mod: boolean): (() => void) | null {
  const line = view.state.doc.lineAt(pos);
  for (const m of line.text.matchAll(WIKI_LINK)) {
    const from = line.from + m.index!;
    if (pos < from || pos > from + m[0].length) continue;
    const inner = m[1].split('|')[0].trim();
    return inner === '' ? null : () => ctx.openInternal(inner, '');
  }
  const found = addressAt(view, pos);
  if (!found || found.address === '') return null;
  const { address, link } = found;
  if (!mod && link && selectionTouches(view.state.selection, link.from, link.to)) return null;
  if (/^https?:\/\//i.test(address)) return () => void openExternalLink(address);
  if (/^[a-z][a-z0-9+.-]*:/i.test(address)) return null;
  const { path, anchor } = splitAnchor(address);
  if (path === '') return anchor ? () => void jumpToHeading(view, anchor) : null;
  const current = ctx.currentPath();
  if (anchor && current !== null && isSameNote(current, path)) return () => void jumpToHeading(view, anchor);
  return () => ctx.openInternal(path, anchor);
}

type Pending = { x: number; y: number; action: () => void; selection: EditorSelection };
// One editor view in the page, so one pending follow.
let pending: Pending | null = null;

/// Mouse handlers that follow links; `context` answers the file's link context.
export function linkFollowing(context: () => LinkContext): Extension {
  return EditorView.domEventHandlers({
    mousedown(e, view) {
      pending = null;
      if (e.button !== 0 || e.altKey || e.shiftKey) return false;
      const ctx = context();
      const mod = primaryModifier(e);
      if (!mod && ctx.isSource()) return false;
      const target = e.target instanceof Element ? e.target : null;
      if (!target || !view.contentDOM.contains(target)) return false;
      const linkEl = target.closest(LINK_CLASSES);
      if (!(linkEl && view.contentDOM.contains(linkEl)) && target.tagName !== 'SPAN') return false;
      const pos = view.posAtCoords({ x: e.clientX, y: e.clientY });
      if (pos === null) return false;
      const action = linkActionAt(view, pos, ctx, mod);
      if (!action) return false;
      if (mod) {
        e.preventDefault();
        action();
        return true;
      }
      pending = { x: e.clientX, y: e.clientY, action, selection: view.state.selection };
      return false;
    },
    click(e, view) {
      const p = pending;
      pending = null;
      if (!p || e.button !== 0) return false;
      if (Math.abs(e.clientX - p.x) > linkClickSlop || Math.abs(e.clientY - p.y) > linkClickSlop) return false;
      if (!view.state.selection.main.empty) return false;
      // Back to the selection from before the press, so the link's markup stays hidden.
      view.dispatch({ selection: p.selection });
      p.action();
      return true;
    },
  });
}
