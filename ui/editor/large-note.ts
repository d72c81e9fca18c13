// A note of megabytes, one with a line of tens of thousands of characters, or one with a
// paragraph of thousands of links, opens read only and plain: the live preview's widgets and
// marks, the Markdown parse and the spell checker cost per line and per character (the parser's
// links per paragraph, each against all that paragraph's marks before it), and over such a note
// they hold the page for seconds at a time.
// Opened so, nothing of it changes: no edit, so no save, and no front matter rewritten.

import { EditorState, type Extension } from '@codemirror/state';
import { EditorView, drawSelection, showPanel } from '@codemirror/view';

/// Notes longer than this (in characters) are large; the 1 MiB notes people write stay normal.
export const LARGE_NOTE_CHARS = 2 * 1024 * 1024;
/// A line longer than this makes a note large whatever its length (a paragraph of 100,000
/// characters is still a normal note).
export const LONG_LINE_CHARS = 128 * 1024;
/// Front matter longer than this makes a note large: the properties panel draws every value,
/// and tens of thousands of tags take it seconds.
export const LARGE_FRONT_MATTER_CHARS = 32 * 1024;

/// A paragraph with more closing brackets than this (links, wiki links, footnotes) makes a note
/// large: the parser's cost grows with their number times the paragraph's marks, and 8,000 of
/// them in one paragraph hold the page for seconds. A list of links people write has hundreds.
export const DENSE_PARAGRAPH_BRACKETS = 2000;

/// The sentence above a large note.
const LARGE_NOTE_NOTICE = 'This note is too large to edit here, so it is shown read only and without formatting.';

const openingFence = /^\uFEFF?---[ \t]*\r?\n/;
const closingFence = /^(?:---|\.\.\.)[ \t]*\r?$/;

/// Whether `text` opens as a large note.
export function isLargeNote(text: string): boolean {
  if (text.length > LARGE_NOTE_CHARS) return true;
  if (text.length <= Math.min(LONG_LINE_CHARS, LARGE_FRONT_MATTER_CHARS)) return false;
  const opening = openingFence.exec(text);
  let inFrontMatter = opening !== null;
  // The closing brackets of the paragraph the scan is in (none in code, or in a table, whose
  // cells are read one by one; a heading or a list item starts its own), and the fence of the
  // code it is in.
  let brackets = 0;
  let fence = '';
  for (let start = opening ? opening[0].length : 0; ; ) {
    const end = text.indexOf('\n', start);
    const stop = end < 0 ? text.length : end;
    if (stop - start > LONG_LINE_CHARS) return true;
    // A block closed only past the bound is large front matter; one never closed is none.
    if (inFrontMatter) {
      if (closingFence.test(text.slice(start, stop))) {
        if (start > LARGE_FRONT_MATTER_CHARS) return true;
        inFrontMatter = false;
      }
    } else {
      const line = text.slice(start, stop);
      const run = codeFence.exec(line);
      // A fence of the opening's character, at least as long, with nothing after it closes code.
      if (run && !fence) {
        fence = run[2];
        brackets = 0;
      } else if (run && run[2][0] === fence[0] && run[2].length >= fence.length && run[3].trim() === '') fence = '';
      else if (fence || line.trim() === '' || line.trimStart().startsWith('|')) brackets = 0;
      else if ((brackets = (ownBlock.test(line) ? 0 : brackets) + count(line, ']')) > DENSE_PARAGRAPH_BRACKETS) return true;
    }
    if (end < 0) return false;
    start = end + 1;
  }
}

// A line opening or closing fenced code: its indent, its run of backticks or tildes, the rest.
const codeFence = /^( {0,3})(`{3,}|~{3,})(.*)$/;

// A line that starts a block of its own, whose text the parser reads apart from the lines before
// it: a heading or a list item, in a quote or not.
const ownBlock = /^[ \t>]*(?:#{1,6}(?:[ \t]|$)|[-*+](?:[ \t]|$)|\d{1,9}[.)](?:[ \t]|$))/;

function count(line: string, char: string): number {
  let n = 0;
  for (let i = line.indexOf(char); i >= 0; i = line.indexOf(char, i + 1)) n++;
  return n;
}

function notice(): { dom: HTMLElement; top: boolean } {
  const dom = document.createElement('div');
  dom.className = 'wx-large-note';
  dom.setAttribute('role', 'status');
  dom.textContent = LARGE_NOTE_NOTICE;
  return { dom, top: true };
}

const theme = EditorView.baseTheme({
  '.wx-large-note': { padding: '6px 12px', fontSize: '13px', color: 'var(--text-dim)', background: 'var(--bg-2)' },
});

/// What a large note's state holds besides the caller's own: read only, the notice, and the
/// selection drawn; no language, preview, spell checker or line wrapping.
export function largeNoteExtensions(): Extension[] {
  return [EditorState.readOnly.of(true), drawSelection(), showPanel.of(notice), theme];
}
