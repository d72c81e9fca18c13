// When a piece of drawn syntax shows its source: while a selection range touches it. Touching is
// inclusive at both ends, so a cursor right before or after a construct reveals it.

import type { EditorSelection, Transaction } from '@codemirror/state';

/// Whether the last selection change came from the mouse. One flag for the page: the host keeps
/// one editor view.
let pointerMade = false;

/// Notes where the selection of an update came from; updates that leave the selection alone keep
/// the flag.
export function notePointerSelection(selectionSet: boolean, transactions: readonly Transaction[]) {
  if (!selectionSet) return;
  pointerMade = transactions.some((tr) => tr.isUserEvent('select.pointer'));
}

export function pointerSelectionActive(): boolean {
  return pointerMade;
}

/// Inclusive overlap of any range with [from, to], whatever made the selection.
export function selectionTouches(selection: EditorSelection, from: number, to: number): boolean {
  for (const r of selection.ranges) if (r.from <= to && r.to >= from) return true;
  return false;
}

/// Which of `spans` the selection touches (as `selectionTouches`), one digit each, in their
/// order: a selection move that leaves the key as it was reaches or leaves none of them.
export function touchedKey(selection: EditorSelection, spans: readonly { from: number; to: number }[]): string {
  let key = '';
  for (const s of spans) key += selectionTouches(selection, s.from, s.to) ? '1' : '0';
  return key;
}

/// The touch rule of mark hiding: a mouse-made range reveals only a unit that wholly contains it,
/// so a drag across paragraphs reveals nothing while the same range made with the keyboard
/// reveals every unit it reaches.
export function selectionTouchesByPointerRule(selection: EditorSelection, from: number, to: number): boolean {
  for (const r of selection.ranges) {
    if (r.empty) {
      if (from <= r.head && r.head <= to) return true;
    } else if (pointerMade) {
      if (r.from >= from && r.to <= to) return true;
    } else if (r.from <= to && r.to >= from) return true;
  }
  return false;
}

/// Whether every range lies strictly inside [from, to]: then it touches nothing that starts or
/// ends outside, whichever touch rule applies.
export function selectionInside(selection: EditorSelection, from: number, to: number): boolean {
  return selection.ranges.every((r) => from < r.from && r.to < to);
}
