// Paste in a note: a web address over selected text becomes a link, a pasted image is handed to
// the image placement (when that is installed), and rich HTML arrives as Markdown. The plain-text
// paste shortcut (Ctrl+Shift+V) skips the conversion for the one paste that follows it.

import { EditorSelection, type EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { inCodePlace } from './code-places';
import { htmlToMarkdown } from './html-to-markdown';
import { settings } from '../core/prefs/settings.svelte';
import { shell } from '../core/bridge';

export type PasteStep = (view: EditorView, event: ClipboardEvent) => boolean;

const PLAIN_PASTE_WINDOW_MS = 1000;
let plainPasteAt = 0;

/// Records the plain-text paste shortcut; the key goes on to the editor and the browser.
export const plainPasteRecorder: Extension = EditorView.domEventObservers({
  keydown: (e) => {
    if (e.shiftKey && (e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'v') plainPasteAt = performance.now();
  },
});

function clipboardText(event: ClipboardEvent, type: string): string | null {
  const data = event.clipboardData;
  if (!data || !data.types.includes(type)) return null;
  return data.getData(type);
}

/// An address that may become a link target: no white space, absolute, and http, https or
/// mailto (a pasted "javascript:" must stay text).
function linkUrl(text: string): string | null {
  if (text === '' || /\s/.test(text)) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return ['http:', 'https:', 'mailto:'].includes(url.protocol) ? text : null;
}

/// A pasted address over selected text makes a link of it; one address per line over as many
/// selections links each to its own.
export function pasteUrlAsLink(view: EditorView, event: ClipboardEvent): boolean {
  const { state } = view;
  if (state.readOnly) return false;
  const raw = clipboardText(event, 'text/plain');
  if (raw === null) return false;
  const text = raw.trim();
  if (text === '') return false;
  const ranges = state.selection.ranges;
  if (!ranges.some((r) => !r.empty)) return false;
  if (!ranges.every((r) => r.empty || state.doc.lineAt(r.from).number === state.doc.lineAt(r.to).number)) return false;
  let urls: string[];
  const single = !/[\r\n]/.test(text) ? linkUrl(text) : null;
  if (single !== null) urls = ranges.map(() => single);
  else {
    const lines = text.split(/\r?\n/).map((l) => l.trim());
    if (lines.length !== ranges.length) return false;
    const parsed = lines.map(linkUrl);
    if (parsed.some((u) => u === null)) return false;
    urls = parsed as string[];
  }
  let i = 0;
  const spec = state.changeByRange((r) => {
    const url = urls[i++];
    const insert = r.empty ? url : `[${state.sliceDoc(r.from, r.to)}](${url})`;
    return { changes: { from: r.from, to: r.to, insert }, range: EditorSelection.cursor(r.from + insert.length) };
  });
  event.preventDefault();
  view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'input.paste' }));
  return true;
}

/// Rich HTML from the clipboard as Markdown, unless the plain-paste shortcut came just before or
/// a selection starts in code or the front matter.
export function pasteHtmlHandler(view: EditorView, event: ClipboardEvent, enabled: boolean): boolean {
  const { state } = view;
  if (!enabled || state.readOnly) return false;
  if (plainPasteAt !== 0 && performance.now() - plainPasteAt < PLAIN_PASTE_WINDOW_MS) {
    plainPasteAt = 0;
    return false;
  }
  const html = clipboardText(event, 'text/html');
  if (html === null) return false;
  if (state.selection.ranges.some((r) => inCodePlace(state, r.from))) return false;
  if (ADDRESS_TAKEN_OUT.test(html)) {
    event.preventDefault();
    const plain = clipboardText(event, 'text/plain') ?? '';
    void shell
      .pastedMarkup()
      .catch(() => null)
      .then((own) => {
        if (!view.dom.isConnected || view.state.readOnly) return;
        const markdown = htmlToMarkdown(own ?? html);
        insertPasted(view, markdown ?? plain, markdown !== null && isBlockMarkdown(markdown));
      });
    return true;
  }
  const markdown = htmlToMarkdown(html);
  if (markdown === null) return false;
  event.preventDefault();
  insertPasted(view, markdown, isBlockMarkdown(markdown));
  return true;
}

// The desktop window's engine hands the page pasted markup with every address it could not
// resolve taken out, a site-relative link or image among them (an <a> left without its href, an
// <img> without its src): such a paste reads the clipboard's own markup, kept as written.
const ADDRESS_TAKEN_OUT = /<(?:a|img)\b(?![^>]*\s(?:href|src)\s*=)[^>]*>/i;

function insertPasted(view: EditorView, text: string, blocks: boolean) {
  const { state } = view;
  const spec = state.changeByRange((r) => {
    const [before, after] = blocks ? blockPadding(state, r.from, r.to) : ['', ''];
    return {
      changes: { from: r.from, to: r.to, insert: before + text + after },
      range: EditorSelection.cursor(r.from + before.length + text.length),
    };
  });
  view.dispatch(state.update(spec, { scrollIntoView: true, userEvent: 'input.paste' }));
}

// A heading, list, quote, fence, table or rule, or several blocks: text that must not run into
// the text around it. One paragraph pastes inline, as a copied sentence should.
const BLOCK_START = /^(?:#{1,6} |[-*+] |\d+\. |>|```|~~~|\| |---$)/;
const isBlockMarkdown = (markdown: string) => markdown.includes('\n\n') || BLOCK_START.test(markdown);

/// The line breaks pasted blocks need around them between `from` and `to`: a blank line from text
/// before them on the line (or on the line above), and one before text after them (on the line
/// or on the line below), as Markdown ends a paragraph only at a blank line.
function blockPadding(state: EditorState, from: number, to: number): [string, string] {
  const { doc } = state;
  const first = doc.lineAt(from);
  const last = doc.lineAt(to);
  const blank = (text: string) => text.trim() === '';
  let before = '';
  if (!blank(state.sliceDoc(first.from, from))) before = '\n\n';
  else if (first.number > 1 && !blank(doc.line(first.number - 1).text)) before = '\n';
  let after = '';
  if (!blank(state.sliceDoc(to, last.to))) after = '\n\n';
  else if (last.number < doc.lines && !blank(doc.line(last.number + 1).text)) after = '\n';
  return [before, after];
}

let imagePaste: PasteStep | null = null;

/// Installs the paste of image files (the second step); until then images paste as the browser
/// does.
export function setImagePaste(step: PasteStep | null) {
  imagePaste = step;
}

/// The note's paste chain: the address over a selection, then images, then HTML.
export const pasteHandler: Extension = EditorView.domEventHandlers({
  paste: (event, view) => {
    if (pasteUrlAsLink(view, event)) return true;
    if (imagePaste && imagePaste(view, event)) return true;
    return pasteHtmlHandler(view, event, settings.pasteHtmlAsMarkdown !== false);
  },
});
