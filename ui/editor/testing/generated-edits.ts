// Generated documents and edit sequences for the tests that hold an incrementally kept
// decoration set against a fresh build of the same state. Seeded, so a failure repeats.

import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView, type DecorationSet } from '@codemirror/view';

/// A small seeded generator (mulberry32).
export function seeded(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n: number) => Math.floor(next() * n),
    pick: <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)],
  };
}

export type Random = ReturnType<typeof seeded>;

/// A document of `lines` lines drawn from the given line fragments.
export function generatedDoc(r: Random, fragments: readonly string[], lines: number): string {
  const out: string[] = [];
  while (out.length < lines) out.push(...r.pick(fragments).split('\n'));
  return out.slice(0, lines).join('\n');
}

/// One random edit: an insertion of one of `inserts`, a deletion of up to 6 characters, or a
/// replacement, somewhere in the document.
export function generatedEdit(r: Random, state: EditorState, inserts: readonly string[]) {
  const len = state.doc.length;
  const from = r.int(len + 1);
  const kind = r.int(3);
  const to = kind === 0 ? from : Math.min(len, from + 1 + r.int(6));
  const insert = kind === 1 ? '' : r.pick(inserts);
  return { changes: { from, to, insert } };
}

/// Every decoration the state's own sets hold (function sources are a view's, left out), as
/// comparable text: range, spec and widget.
export function drawnDecorations(state: EditorState): string[] {
  const out: string[] = [];
  for (const source of state.facet(EditorView.decorations)) {
    if (typeof source === 'function') continue;
    (source as DecorationSet).between(0, state.doc.length, (from, to, d) => {
      const { widget, ...spec } = d.spec as { widget?: object };
      out.push(`${from}-${to} ${JSON.stringify(spec)} ${widget ? `${widget.constructor.name}${JSON.stringify(widget)}` : ''}`);
    });
  }
  return out;
}

/// A clock in place of `Date.now` that runs out after `steps` calls: the parser checks its time
/// budget with it, so a parse stops after that many of its steps, as on a busy machine, on every
/// run. `allow(n)` gives the next parses `n` steps; `restore` puts the real clock back.
export function parseStoppingClock(steps: number) {
  const real = Date.now.bind(Date);
  let calls = 0;
  Date.now = () => real() + (++calls > steps ? 1e6 : 0);
  return {
    allow: (n: number) => void (calls = steps - n),
    restore: () => void (Date.now = real),
  };
}

/// The parser works to a time budget; a test must not depend on how far it got, so the parse is
/// finished and handed to the state as the app's catch-up does, by an empty transaction.
export function settled(state: EditorState): EditorState {
  const tree = ensureSyntaxTree(state, state.doc.length, 10_000);
  return tree && tree !== syntaxTree(state) ? state.update({}).state : state;
}

/// Applies `edits` generated edits one after another (each optionally with a cursor move), and
/// after each compares what the kept state draws with a state built fresh from its document and
/// selection. Answers the first difference, or null.
export function firstDivergence(
  doc: string,
  extensions: Extension,
  r: Random,
  edits: number,
  inserts: readonly string[],
  read: (state: EditorState) => string[] = drawnDecorations,
): { step: number; doc: string; kept: string[]; fresh: string[] } | null {
  let state = settled(EditorState.create({ doc, extensions }));
  for (let step = 0; step < edits; step++) {
    const edit = generatedEdit(r, state, inserts);
    state = settled(state.update(edit).state);
    if (r.int(3) === 0) state = state.update({ selection: { anchor: r.int(state.doc.length + 1) } }).state;
    // A copy of the document, so that nothing kept for the document itself is shared.
    const fresh = settled(EditorState.create({ doc: state.doc.toString(), selection: state.selection, extensions }));
    const a = read(state);
    const b = read(fresh);
    if (a.join('\n') !== b.join('\n')) return { step, doc: state.doc.toString(), kept: a, fresh: b };
  }
  return null;
}
