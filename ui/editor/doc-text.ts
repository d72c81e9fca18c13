// The whole text of a document, joined once: several live-preview features read all of a note
// when its state is built, and joining a long note's chunks costs more than most of them.

import type { Text } from '@codemirror/state';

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
