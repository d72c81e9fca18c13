// A decoration set rebuilt after a change shares nothing with the last one, so the view compares
// the two range by range over the whole note (for block widgets, the heights too). Most
// keystrokes leave a field's decorations as they were, only moved: then the last set, mapped,
// keeps its untouched chunks and the view's comparison skips them.

import type { ChangeDesc } from '@codemirror/state';
import type { DecorationSet } from '@codemirror/view';

/// `old` mapped through `changes` where it holds the same decorations at the same places as
/// `fresh`, else `fresh`.
export function keptIfSame(old: DecorationSet, changes: ChangeDesc, fresh: DecorationSet): DecorationSet {
  if (old === fresh) return fresh;
  const mapped = old.map(changes);
  if (mapped.size !== fresh.size) return fresh;
  const a = mapped.iter();
  const b = fresh.iter();
  for (; a.value && b.value; a.next(), b.next())
    if (a.from !== b.from || a.to !== b.to || !(a.value === b.value || a.value.eq(b.value))) return fresh;
  return a.value || b.value ? fresh : mapped;
}
