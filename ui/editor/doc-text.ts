// The text of a document read as a whole or by lines. The whole text is joined once per
// document, for the editor host and the features that read all of a note (joining a long note's
// chunks costs more than most of them); the features that look for lines holding some mark read
// them by pieces of text instead, only as far as they need.

import type { Text, Transaction } from '@codemirror/state';

const texts = new WeakMap<Text, string>();

/// `doc.toString()`, kept for as long as the document is.
export function docText(doc: Text): string {
  let text = texts.get(doc);
  if (text === undefined) {
    text = doc.toString();
    texts.set(doc, text);
  }
  return text;
}

/// A line of a document: its number, where it starts and its text.
export type DocLine = { number: number; from: number; text: string };

// The lines of one piece of a document's text holding a needle, relative to the piece. The
// pieces are shared between a document and its edited successors, so a scan after an edit reads
// only the few pieces the edit made anew.
const pieceLines = new WeakMap<Text, Map<string, DocLine[]>>();

function linesOfPiece(piece: Text, needle: string): DocLine[] {
  let byNeedle = pieceLines.get(piece);
  if (!byNeedle) pieceLines.set(piece, (byNeedle = new Map()));
  let found = byNeedle.get(needle);
  if (found) return found;
  found = [];
  let pos = 0;
  let line = 0;
  for (const iter = piece.iterLines(); !iter.next().done; pos += iter.value.length + 1, line++)
    if (iter.value.includes(needle)) found.push({ number: line, from: pos, text: iter.value });
  byNeedle.set(needle, found);
  return found;
}

function collectLines(piece: Text, needle: string, upTo: number, pos: number, line: number, out: DocLine[]) {
  const { children } = piece;
  if (!children) {
    for (const l of linesOfPiece(piece, needle)) {
      if (pos + l.from >= upTo) break;
      out.push({ number: line + l.number, from: pos + l.from, text: l.text });
    }
    return;
  }
  for (const child of children) {
    if (pos >= upTo) break;
    collectLines(child, needle, upTo, pos, line, out);
    pos += child.length + 1;
    line += child.lines;
  }
}

/// The lines of `doc` holding `needle` that start before `upTo`, in order. Only the text before
/// `upTo` is read, and a piece of text once.
export function linesWith(doc: Text, needle: string, upTo = doc.length + 1): DocLine[] {
  const out: DocLine[] = [];
  collectLines(doc, needle, upTo, 0, 1, out);
  return out;
}

/// Whether any line of `doc` holds `needle`, read by pieces as `linesWith` reads them.
export function anyLineWith(doc: Text, needle: string): boolean {
  const { children } = doc;
  return children ? children.some((c) => anyLineWith(c, needle)) : linesOfPiece(doc, needle).length > 0;
}

/// Whether a line `tr` touched, before or after it, holds `needle`.
export function changedLinesHold(tr: Transaction, needle: string): boolean {
  let holds = false;
  const scan = (doc: Text, from: number, to: number) => {
    for (let n = doc.lineAt(from).number, last = doc.lineAt(to).number; n <= last && !holds; n++) holds = doc.line(n).text.includes(needle);
  };
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (!holds) scan(tr.startState.doc, fromA, toA);
    if (!holds) scan(tr.newDoc, fromB, toB);
  });
  return holds;
}

/// Where the lines `tr` touched start and end, in the document before it (`before`) or after it.
export function changedLineSpan(tr: Transaction, before: boolean): [number, number] {
  const doc = before ? tr.startState.doc : tr.newDoc;
  let from = Infinity;
  let to = -1;
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    from = Math.min(from, before ? fromA : fromB);
    to = Math.max(to, before ? toA : toB);
  });
  return [doc.lineAt(from).from, doc.lineAt(to).to];
}
