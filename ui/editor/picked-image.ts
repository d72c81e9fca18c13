// The one picture of a note the user has picked, and the ranges of image-only blocks; mark
// hiding reads both so that it leaves the images' own syntax to the image features.

import { Facet, StateEffect, StateField } from '@codemirror/state';

export type PickedImage = { from: number; to: number; keepSource: boolean };
export type ImageBlock = { from: number; to: number };

export const setPickedImage = StateEffect.define<PickedImage | null>({
  map: (v, mapping) => (v === null ? null : { ...v, from: mapping.mapPos(v.from), to: mapping.mapPos(v.to) }),
});

export const pickedImage = StateField.define<PickedImage | null>({
  create: () => null,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(setPickedImage)) return e.value;
    if (value === null) return null;
    if (tr.docChanged && tr.isUserEvent('move.line')) {
      // The picked picture's line moved: follow the moved text when it is still the same text.
      const length = value.to - value.from;
      const to = tr.newSelection.main.head;
      const from = to - length;
      if (from < 0) return null;
      const before = tr.startState.sliceDoc(value.from, value.to);
      return tr.newDoc.sliceString(from, to) === before ? { ...value, from, to } : null;
    }
    if (tr.docChanged || tr.selection) return null;
    return value;
  },
});

/// Image-only blocks, each from the start of its first line to the end of its last line.
export const imageBlocks = Facet.define<readonly ImageBlock[]>();

export function inImageBlock(blocks: readonly (readonly ImageBlock[])[], pos: number): boolean {
  for (const list of blocks) for (const b of list) if (b.from <= pos && pos <= b.to) return true;
  return false;
}
