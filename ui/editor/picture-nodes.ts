// The picture nodes of a note with their address and label text, for the inline pictures and
// the embeds, which read the same nodes of each state.

import { syntaxTree } from '@codemirror/language';
import type { Transaction } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { changedLineSpan } from './doc-text';
import { keptBlockEditWithout, keptNodeReader, type EditedParagraph } from './tree-spans';

/// A picture node's address (never empty) and the text between its brackets.
export type PictureNode = { url: string; label: string };

/// Every picture node that has an address, in document order, read once per block of the tree.
export const pictureNodes = keptNodeReader<PictureNode>('Image', (node, doc) => {
  const url = node.getChild('URL');
  if (!url || url.from === url.to) return null;
  const marks = node.getChildren('LinkMark');
  return { url: doc.sliceString(url.from, url.to), label: marks.length >= 2 ? doc.sliceString(marks[0].to, marks[1].from) : '' };
});

// The [from, to] pairs of the picture nodes between `from` and `to`.
function pictureSpans(tree: Tree, from: number, to: number): number[] {
  const out: number[] = [];
  tree.iterate({
    from,
    to,
    enter: (node) => {
      if (node.name === 'Image') out.push(node.from, node.to);
    },
  });
  return out;
}

// Whether the edited paragraph holds the same picture nodes after the edit as before it, moved,
// none of them on a line the edit touched.
function samePicturesOver(tr: Transaction, edited: EditedParagraph): boolean {
  const old = pictureSpans(syntaxTree(tr.startState), edited.from, edited.toBefore);
  const now = pictureSpans(syntaxTree(tr.state), edited.from, edited.to);
  if (old.length !== now.length) return false;
  const [fromA, toA] = changedLineSpan(tr, true);
  const [fromB, toB] = changedLineSpan(tr, false);
  for (let i = 0; i < old.length; i += 2) {
    if (old[i] <= toA && old[i + 1] >= fromA) return false;
    if (now[i] <= toB && now[i + 1] >= fromB) return false;
    if (tr.changes.mapPos(old[i]) !== now[i] || tr.changes.mapPos(old[i + 1]) !== now[i + 1]) return false;
  }
  return true;
}

/// Whether what was drawn of the pictures, and of text holding any of `marks`, by the tree `kept`
/// only moves over `tr`: an edit inside one top-level block (every other block keeps its text)
/// that holds no mark before or after it, between trees parsed to the same point past the block
/// (see `parsedAlike`: a part not yet parsed may hold what a later parse finds). A paragraph may
/// hold pictures if the edit leaves them as they were, each on a line the edit did not touch,
/// whose text is then the same; any other block (a list, a quote) holds none before or after,
/// as an edit there can regroup the paragraphs around its pictures, which decides whether a row
/// of them is a grid.
export function picturesKeptOver(kept: Tree, tr: Transaction, marks: readonly string[]): boolean {
  const edited = keptBlockEditWithout(kept, tr, marks);
  if (!edited) return false;
  const pictured = tr.startState.sliceDoc(edited.from, edited.toBefore).includes('!') || tr.state.sliceDoc(edited.from, edited.to).includes('!');
  if (!pictured) return true;
  return edited.type.name === 'Paragraph' && samePicturesOver(tr, edited);
}
