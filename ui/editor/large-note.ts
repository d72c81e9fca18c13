// A note of megabytes, or one with a line of tens of thousands of characters, opens read only
// and plain: the live preview's widgets and marks, the Markdown parse and the spell checker cost
// per line and per character, and over such a note they hold the page for seconds at a time.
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
  for (let start = opening ? opening[0].length : 0; ; ) {
    const end = text.indexOf('\n', start);
    const stop = end < 0 ? text.length : end;
    if (stop - start > LONG_LINE_CHARS) return true;
    // A block closed only past the bound is large front matter; one never closed is none.
    if (inFrontMatter && closingFence.test(text.slice(start, stop))) {
      if (start > LARGE_FRONT_MATTER_CHARS) return true;
      inFrontMatter = false;
    }
    if (end < 0) return false;
    start = end + 1;
  }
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
