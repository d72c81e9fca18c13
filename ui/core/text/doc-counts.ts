// The word and character counts of a note's body read from its document by pieces. A document
// is made of pieces of whole lines shared with the documents it was edited from, so each piece's
// words are kept with the piece and the fence left open before it: after a key only the piece it
// changed is counted again, where counting the whole text of a long note took most of a second
// of the first key after a pause. The counts are those of `noteWordCount` and `noteCharCount`
// over the document's text.

import type { Text } from '@codemirror/state';
import { countFenceFreeWords, endsInLinkAddress, withoutFences, withoutImportLines, type OpenFence } from './counts';

type PieceCount = { words: number; open: OpenFence };

// Per piece, per fence left open before it ('' for none): its words and the fence it leaves open.
const pieceCounts = new WeakMap<Text, Map<string, PieceCount>>();

// The pieces of whole lines `doc` is made of, in order.
function piecesOf(doc: Text, out: Text[] = []): Text[] {
  if (doc.children) for (const child of doc.children) piecesOf(child, out);
  else out.push(doc);
  return out;
}

function linesOf(piece: Text): string[] {
  const lines: string[] = [];
  for (const iter = piece.iterLines(); !iter.next().done; ) lines.push(iter.value);
  return lines;
}

// The line the body starts on (1-based), after front matter as `splitNoteFrontmatter` finds it:
// a first line of `---` and a later line starting with `---`; past the end when that line is last.
function bodyStartLine(doc: Text): number {
  if (doc.lines < 2 || doc.line(1).text !== '---') return 1;
  for (let n = 2; n <= doc.lines; n++) if (doc.line(n).text.startsWith('---')) return n + 1;
  return 1;
}

// The words of `lines`, from a place where `open` is the open fence; `last` when nothing follows.
function countLines(lines: readonly string[], open: OpenFence) {
  const stripped = withoutFences(withoutImportLines(lines), open);
  const text = stripped.kept.join('\n');
  return { words: countFenceFreeWords(text), open: stripped.open, runsOn: endsInLinkAddress(text) };
}

/// The words and characters of the body of the note `doc` holds.
export function noteCounts(doc: Text): { words: number; chars: number } {
  const start = bodyStartLine(doc);
  const chars = start > doc.lines ? 0 : doc.length - doc.line(start).from;
  let words = 0;
  let open: OpenFence = null;
  // Lines held back with the fence open before them: a link address running past a piece's end
  // is counted with the pieces after it.
  let held: { lines: string[]; open: OpenFence } | null = null;
  let line = 1;
  const pieces = piecesOf(doc);
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i];
    const first = line;
    line += piece.lines;
    if (line <= start) continue;
    const whole = first >= start && !held;
    if (whole) {
      const kept: PieceCount | undefined = pieceCounts.get(piece)?.get(open ?? '');
      if (kept) {
        words += kept.words;
        open = kept.open;
        continue;
      }
    }
    const own = linesOf(piece);
    const lines = first >= start ? own : own.slice(start - first);
    const from: OpenFence = held ? held.open : open;
    const all: string[] = held ? held.lines.concat(lines) : lines;
    const counted = countLines(all, from);
    if (counted.runsOn && i < pieces.length - 1) {
      held = { lines: all, open: from };
      continue;
    }
    if (whole) {
      let byOpen = pieceCounts.get(piece);
      if (!byOpen) pieceCounts.set(piece, (byOpen = new Map()));
      byOpen.set(open ?? '', { words: counted.words, open: counted.open });
    }
    words += counted.words;
    open = counted.open;
    held = null;
  }
  return { words, chars };
}
