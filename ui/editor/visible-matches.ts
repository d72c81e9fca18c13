// The matches of a line-bound pattern in the lines a view shows, in document offsets: the one
// scan the inline marks that are found by pattern share.

import type { EditorView } from '@codemirror/view';

export type VisibleMatch = { from: number; to: number; match: RegExpMatchArray };

/// Every match of the global `pattern` in the whole lines of each visible range. With `needle`, a
/// text every match holds, a range without it is not matched at all.
export function* visibleMatches(view: EditorView, pattern: RegExp, needle?: string): Generator<VisibleMatch> {
  const { state } = view;
  for (const { from, to } of view.visibleRanges) {
    const start = state.doc.lineAt(from).from;
    const text = state.sliceDoc(start, state.doc.lineAt(to).to);
    if (needle !== undefined && !text.includes(needle)) continue;
    for (const match of text.matchAll(pattern)) {
      const at = start + match.index!;
      yield { from: at, to: at + match[0].length, match };
    }
  }
}
