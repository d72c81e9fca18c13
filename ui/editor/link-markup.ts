// The link markup Ctrl+K puts in a note: "[selection]()" with the cursor between the parentheses,
// or "[]()" with it between the brackets. Escape right after it, before anything else was typed,
// takes it out again: an empty "[]()" is drawn as nothing in live preview, and would stay in the
// note unseen.

import { EditorSelection, StateEffect, StateField, type Extension } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';

// Where the markup went and what it replaced, until the next change of the note.
type Inserted = { from: number; to: number; replaced: string; anchor: number; head: number };

const inserted = StateEffect.define<Inserted>();

const lastInserted = StateField.define<Inserted | null>({
  create: () => null,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(inserted)) return e.value;
    return tr.docChanged ? null : value;
  },
});

/// Puts the link markup at the main selection.
export function insertLinkMarkup(view: EditorView) {
  const { from, to, anchor, head } = view.state.selection.main;
  const sel = view.state.sliceDoc(from, to);
  const insert = `[${sel}]()`;
  const cursor = sel === '' ? from + 1 : from + insert.length - 1;
  view.dispatch({
    changes: { from, to, insert },
    selection: { anchor: cursor },
    effects: inserted.of({ from, to: from + insert.length, replaced: sel, anchor, head }),
    userEvent: 'input',
  });
}

function takeBack(view: EditorView): boolean {
  const last = view.state.field(lastInserted, false);
  if (!last) return false;
  view.dispatch({
    changes: { from: last.from, to: last.to, insert: last.replaced },
    selection: EditorSelection.single(last.anchor, last.head),
    userEvent: 'delete',
  });
  return true;
}

/// The field that remembers the markup, and Escape that takes it back.
export function linkMarkupEscape(): Extension {
  return [lastInserted, keymap.of([{ key: 'Escape', run: takeBack }])];
}
