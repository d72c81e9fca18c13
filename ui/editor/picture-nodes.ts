// The picture nodes of a note with their address and label text, for the inline pictures and
// the embeds, which read the same nodes of each state.

import { keptNodeReader } from './tree-spans';

/// A picture node's address (never empty) and the text between its brackets.
export type PictureNode = { url: string; label: string };

/// Every picture node that has an address, in document order, read once per block of the tree.
export const pictureNodes = keptNodeReader<PictureNode>('Image', (node, doc) => {
  const url = node.getChild('URL');
  if (!url || url.from === url.to) return null;
  const marks = node.getChildren('LinkMark');
  return { url: doc.sliceString(url.from, url.to), label: marks.length >= 2 ? doc.sliceString(marks[0].to, marks[1].from) : '' };
});
