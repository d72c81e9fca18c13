// `%%` comments: marked faintly while editing, and gone in reading mode when the site removes
// them. Code is masked first, so "%%" inside inline code or a fence is no comment.

import { StateField, type Extension, type Text } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';

const blank = (n: number) => ' '.repeat(n);

// Each run of backticks opens a span closed by the next run of the same length.
function maskInlineCode(line: string): string {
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

/// The document with front matter, fenced blocks and inline code turned into spaces; every line
/// keeps its length, so offsets equal document offsets.
export function codeMaskedText(doc: Text): string {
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
    const opener = /^\s*(`{3,}|~{3,})/.exec(text);
    if (fence) {
      out.push(blank(text.length));
      if (opener && opener[1][0] === fence.char && opener[1].length >= fence.length) fence = null;
    } else if (opener) {
      fence = { char: opener[1][0], length: opener[1].length };
      out.push(blank(text.length));
    } else out.push(maskInlineCode(text));
  }
  return out.join('\n');
}

export type CommentSpan = { from: number; to: number };

export function findComments(doc: Text): CommentSpan[] {
  if (doc.length === 0) return [];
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

/// The comment decorations; with `hide`, comments are removed from the drawn text.
export function commentField(hide: boolean): Extension {
  return StateField.define<DecorationSet>({
    create: (state) => build(state.doc, hide),
    update: (set, tr) => (tr.docChanged ? build(tr.newDoc, hide) : set),
    provide: (f) => EditorView.decorations.from(f),
  });
}
