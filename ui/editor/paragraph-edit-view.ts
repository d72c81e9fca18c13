// For a view plugin drawing the visible ranges from the tree: what an edit inside one paragraph
// (or, for a plugin whose decorations hang on their own top-level block whatever its kind, inside
// one top-level block) leaves of its decorations. Every other top-level block keeps its kind,
// extent and text, moved by the edit, so only the edited block's own decorations can change,
// while the visible ranges stay within those the decorations were drawn for.

import { syntaxTree } from '@codemirror/language';
import type { Range, Transaction } from '@codemirror/state';
import type { Decoration, DecorationSet, EditorView, ViewUpdate } from '@codemirror/view';
import type { Tree } from '@lezer/common';
import { keptBlockEdit, keptParagraphEdit, type EditedBlock, type EditedParagraph } from './tree-spans';

type Span = { from: number; to: number };

/// What a plugin's decorations were drawn from: the tree, and the visible ranges they cover.
export class DrawnFrom {
  tree: Tree;
  covered: readonly Span[];
  // Set when the decorations were moved over an edit without being drawn: `tree` and `covered`
  // then belong to an older document, and only a whole build may follow.
  carried = false;
  constructor(view: EditorView) {
    this.tree = syntaxTree(view.state);
    this.covered = view.visibleRanges;
  }

  /// Records a build of the whole view.
  drawn(view: EditorView) {
    this.tree = syntaxTree(view.state);
    this.covered = view.visibleRanges;
    this.carried = false;
  }

  /// Records that the decorations were moved over an update's changes without being drawn.
  carriedOver() {
    this.carried = true;
  }

  /// The paragraph `u` edited where the decorations can be moved over it, which then counts as
  /// drawn; else null, and the plugin builds them whole (and calls `drawn`).
  movedOver(u: ViewUpdate): EditedParagraph | null {
    return this.moved(u, keptParagraphEdit);
  }

  /// `movedOver` for an edit inside any one top-level block, lists and quotes included.
  movedOverBlock(u: ViewUpdate): EditedBlock | null {
    return this.moved(u, keptBlockEdit);
  }

  private moved<T>(u: ViewUpdate, edit: (kept: Tree, tr: Transaction) => T | null): T | null {
    if (this.carried || !u.docChanged || u.transactions.length !== 1 || u.transactions[0].reconfigured) return null;
    const covered = this.covered.map((r) => ({ from: u.changes.mapPos(r.from, -1), to: u.changes.mapPos(r.to, 1) }));
    if (!u.view.visibleRanges.every((r) => covered.some((c) => c.from <= r.from && r.to <= c.to))) return null;
    const edited = edit(this.tree, u.transactions[0]);
    if (!edited) return null;
    this.tree = syntaxTree(u.state);
    // Only the ranges visible now hold what a build would draw: the edited block's part outside
    // them is not drawn again.
    this.covered = u.view.visibleRanges;
    return edited;
  }
}

/// `set` moved over the update's changes, its decorations lying within `from`-`to` replaced by
/// `fresh` (in order).
export function replacedWithin(set: DecorationSet, u: ViewUpdate, from: number, to: number, fresh: readonly Range<Decoration>[]): DecorationSet {
  return set.map(u.changes).update({ filterFrom: from, filterTo: to, filter: (a, b) => !(a >= from && b <= to), add: fresh });
}

/// The view's visible ranges cut to `from`-`to`.
export function visibleWithin(view: EditorView, from: number, to: number): Span[] {
  return view.visibleRanges.filter((r) => r.from < to && r.to > from).map((r) => ({ from: Math.max(r.from, from), to: Math.min(r.to, to) }));
}
