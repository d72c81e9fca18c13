// `%%` comments: marked faintly while editing, and gone in reading mode when the site removes
// them. Code is masked first, so "%%" inside inline code or a fence is no comment.

import { StateField, type Extension, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { docText } from './doc-text';

const blank = (n: number) => ' '.repeat(n);

/// A line with its code spans turned into spaces: each run of backticks opens a span closed by
/// the next run of the same length.
export function maskInlineCode(line: string): string {
  let out = '';
  let i = 0;
  while (i < line.length) {
    if (line[i] !== '`') {
      out += line[i++];
      continue;
    }
    let run = 0;
    while (line[i + run] === '`') run++;
    let j = i + run;
    let close = -1;
    while (j < line.length) {
      if (line[j] === '`') {
        let r = 0;
        while (line[j + r] === '`') r++;
        if (r === run) {
          close = j;
          break;
        }
        j += r;
      } else j++;
    }
    if (close < 0) {
      out += line.slice(i, i + run);
      i += run;
    } else {
      out += blank(close + run - i);
      i = close + run;
    }
  }
  return out;
}

const FENCE_RUN = /^\s*(`{3,}|~{3,})/;

/// Whether a line inside a fence opened by `fence` closes it: a run of the fence's character at
/// least as long, and nothing after it ("```js" there is code, not an end).
export function closesFence(text: string, fence: { char: string; length: number }): boolean {
  const run = FENCE_RUN.exec(text);
  return !!run && run[1][0] === fence.char && run[1].length >= fence.length && text.slice(run[0].length).trim() === '';
}

/// The document with front matter, fenced blocks and inline code turned into spaces; every line
/// keeps its length, so offsets equal document offsets.
export function codeMaskedText(doc: Text): string {
  return codeMaskedLines(doc).join('\n');
}

/// The lines of `codeMaskedText`.
export function codeMaskedLines(doc: Text): string[] {
  const out: string[] = [];
  let n = 1;
  if (doc.lines > 0 && doc.line(1).text.trim() === '---') {
    out.push(blank(doc.line(1).length));
    for (n = 2; n <= doc.lines; n++) {
      const t = doc.line(n).text;
      out.push(blank(t.length));
      if (t.trim() === '---' || t.trim() === '...') {
        n++;
        break;
      }
    }
  }
  let fence: { char: string; length: number } | null = null;
  for (; n <= doc.lines; n++) {
    const text = doc.line(n).text;
    const opener = FENCE_RUN.exec(text);
    if (fence) {
      out.push(blank(text.length));
      if (closesFence(text, fence)) fence = null;
    } else if (opener) {
      fence = { char: opener[1][0], length: opener[1].length };
      out.push(blank(text.length));
    } else out.push(text.includes('`') ? maskInlineCode(text) : text);
  }
  return out;
}

export type CommentSpan = { from: number; to: number };

// Masking only blanks text out, so a note without "%%" anywhere has no comment. The joined text
// is the one the editor host and the other fields share: stepping the document's lines instead
// cost more than the search.
const holdsCommentMark = (doc: Text) => docText(doc).includes('%%');

export function findComments(doc: Text): CommentSpan[] {
  if (doc.length === 0 || !holdsCommentMark(doc)) return [];
  const masked = codeMaskedText(doc);
  const spans: CommentSpan[] = [];
  let at = masked.indexOf('%%');
  while (at >= 0) {
    const close = masked.indexOf('%%', at + 2);
    if (close < 0) break;
    spans.push({ from: at, to: close + 2 });
    at = masked.indexOf('%%', close + 2);
  }
  return spans;
}

const commentMark = Decoration.mark({ class: 'cm-wx-comment' });
const gone = Decoration.replace({});
const goneLines = Decoration.replace({ block: true });

function build(doc: Text, hide: boolean): DecorationSet {
  const ranges = [];
  for (const c of findComments(doc)) {
    if (!hide) {
      ranges.push(commentMark.range(c.from, c.to));
      continue;
    }
    const first = doc.lineAt(c.from);
    const last = doc.lineAt(c.to);
    const ownLines = doc.sliceString(first.from, c.from).trim() === '' && doc.sliceString(c.to, last.to).trim() === '';
    if (ownLines) {
      // A block replacement of the whole lines draws no line at all, so no blank one is left.
      ranges.push(goneLines.range(first.from, last.to));
    } else ranges.push(gone.range(c.from, c.to));
  }
  return Decoration.set(ranges, true);
}

// Characters that can open, close or mask a comment: comment marks, code spans and fences.
const SIGNIFICANT = /[%`~]/;
const FENCE_OR_FRONT_MATTER = /^\s*(?:---|\.\.\.)\s*$/;

const FENCE_OPENER = /^\s*(`{3,}|~{3,})/;

// Whether a change leaves every comment where it was but shifted: what it removes and inserts
// holds no newline and no character that could open, close or mask a comment, none of those
// characters touches it, and its line neither is a fence nor front matter's bounds, nor turns
// into or out of a fence opener. Then the masked text keeps every "%%" and each code span's
// reach over them, even on a line with code spans or comments.
function shiftsWithin(tr: Transaction): boolean {
  let local = true;
  const quiet = (text: string) => !SIGNIFICANT.test(text) && !text.includes('\n');
  const line = (doc: Text, from: number, to: number) => {
    const l = doc.lineAt(from);
    if (l.number === 1 || to > l.to || FENCE_OR_FRONT_MATTER.test(l.text)) return null;
    if (!quiet(doc.sliceString(from, to)) || SIGNIFICANT.test(doc.sliceString(Math.max(l.from, from - 1), from)))
      return null;
    if (SIGNIFICANT.test(doc.sliceString(to, Math.min(l.to, to + 1)))) return null;
    return FENCE_OPENER.test(l.text);
  };
  tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    if (!local) return;
    if (!quiet(inserted.toString())) return void (local = false);
    const before = line(tr.startState.doc, fromA, toA);
    const after = line(tr.newDoc, fromB, toB);
    local = before !== null && after !== null && before === after;
  });
  return local;
}

/// Whether the lines a change touched (before and after it) hold nothing that could move a
/// comment's bounds, so the comments only shift with the text. Typing prose takes this way and
/// never re-reads the whole note.
function shiftsOnly(tr: Transaction): boolean {
  let local = true;
  const plain = (doc: Text, from: number, to: number) => {
    const first = doc.lineAt(from);
    const last = doc.lineAt(to);
    if (first.number === 1 || last.number - first.number > 50) return false;
    for (let n = first.number; n <= last.number; n++) {
      const text = doc.line(n).text;
      if (SIGNIFICANT.test(text) || FENCE_OR_FRONT_MATTER.test(text)) return false;
    }
    return true;
  };
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (local) local = plain(tr.startState.doc, fromA, toA) && plain(tr.newDoc, fromB, toB);
  });
  return local;
}

/// The comment decorations; with `hide`, comments are removed from the drawn text.
export function commentField(hide: boolean): Extension {
  return StateField.define<DecorationSet>({
    create: (state) => build(state.doc, hide),
    update: (set, tr) => {
      if (!tr.docChanged) return set;
      // Hidden comments take whole lines when nothing else is on them, so there a change must
      // also keep its lines free of comment marks.
      const local = shiftsOnly(tr) || (!hide && shiftsWithin(tr));
      return local ? set.map(tr.changes) : build(tr.newDoc, hide);
    },
    provide: (f) => EditorView.decorations.from(f),
  });
}
