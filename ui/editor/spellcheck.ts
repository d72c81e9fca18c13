// Spelling marks in a note: the words of the visible prose (never code, HTML, MDX syntax, URLs,
// comments or the front matter) go to the core's dictionary a pause after typing, and the wrong
// ones are underlined. The marks move with the text until the next check replaces them; an
// answer that arrives after the text changed is thrown away. The web view's own spellcheck
// stays off (the spellcheck attribute's slot).

import { syntaxTree } from '@codemirror/language';
import { StateEffect, StateField, type EditorState, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { spellCheck } from '../core/client';
import { settings } from '../core/prefs/settings.svelte';
import type { Misspelling } from './context-menu';

export type SpellWord = { word: string; from: number; to: number };

/// The node types whose text is never prose.
const SKIPPED = new Set([
  'InlineCode',
  'FencedCode',
  'CodeBlock',
  'CodeText',
  'HTMLBlock',
  'HTMLTag',
  'MDXJsxTextComponent',
  'MDXImport',
  'MDXExport',
  'URL',
  'Autolink',
  'CommentBlock',
  'Comment',
  'LinkMark',
  'CodeMark',
  // This editor's MDX syntax names its tags and expressions so.
  'MDXTagOpen',
  'MDXTagClose',
  'MDXJsxSelfClosing',
  'MDXFlowExpression',
  'MDXTextExpression',
]);

const WORD = /\p{L}+(?:['’]\p{L}+)*/gu;
export const MIN_WORD_LENGTH = 3;

export const FIRST_CHECK_MS = 120;
export const TYPING_PAUSE_MS = 600;
export const SCROLL_PAUSE_MS = 150;

/// Where the front matter ends (the end of its closing line), or -1 when the note has none.
function frontmatterEnd(state: EditorState): number {
  const doc = state.doc;
  if (doc.lines < 2 || doc.line(1).text.trim() !== '---') return -1;
  for (let n = 2; n <= doc.lines; n++) {
    const t = doc.line(n).text.trim();
    if (t === '---' || t === '...') return doc.line(n).to;
  }
  return -1;
}

/// The words to check in the given ranges, in document order, each time it occurs.
export function collectSpellWords(state: EditorState, ranges: readonly { from: number; to: number }[]): SpellWord[] {
  const skipped: [number, number][] = [];
  const fmEnd = frontmatterEnd(state);
  if (fmEnd >= 0) skipped.push([0, fmEnd]);
  const tree = syntaxTree(state);
  for (const { from, to } of ranges)
    tree.iterate({
      from,
      to,
      enter: (node) => {
        if (!SKIPPED.has(node.name)) return;
        skipped.push([node.from, node.to]);
        return false;
      },
    });
  skipped.sort((a, b) => a[0] - b[0]);
  const overlapsSkip = (from: number, to: number) => {
    // Skipped spans are few per screen; a scan is cheaper than keeping them merged.
    for (const [a, b] of skipped) {
      if (a >= to) return false;
      if (b > from) return true;
    }
    return false;
  };
  const words: SpellWord[] = [];
  for (const { from, to } of ranges) {
    const text = state.sliceDoc(from, to);
    for (const m of text.matchAll(WORD)) {
      if (m[0].length < MIN_WORD_LENGTH) continue;
      const start = from + m.index;
      const end = start + m[0].length;
      if (!overlapsSkip(start, end)) words.push({ word: m[0], from: start, to: end });
    }
  }
  return words;
}

/// Checks the visible text again at once (after a word joined the dictionary, or the setting
/// was switched; with it off the check clears the marks).
export const spellRecheck = StateEffect.define<null>();
const setMarks = StateEffect.define<readonly Misspelling[]>();

const markDecoration = Decoration.mark({ class: 'wx-misspelled' });

/// The marks of a note: replaced whole by each check, moved with the text in between; an insert
/// at either end joins the mark, and a mark that becomes empty goes.
export const spellMarks = StateField.define<readonly Misspelling[]>({
  create: () => [],
  update(marks, tr) {
    for (const e of tr.effects) if (e.is(setMarks)) return e.value;
    if (!tr.docChanged || marks.length === 0) return marks;
    const moved: Misspelling[] = [];
    for (const m of marks) {
      const from = tr.changes.mapPos(m.from, -1);
      const to = tr.changes.mapPos(m.to, 1);
      if (to > from) moved.push({ from, to, word: m.word });
    }
    return moved;
  },
  provide: (f) => EditorView.decorations.from(f, (marks) => Decoration.set(marks.map((m) => markDecoration.range(m.from, m.to)), true)),
});

/// The mark at a position, ends included, or null.
export function misspellingAt(view: EditorView, pos: number): Misspelling | null {
  return view.state.field(spellMarks, false)?.find((m) => m.from <= pos && pos <= m.to) ?? null;
}

export const SPELL_STYLE_ID = 'wx-spellcheck-style';
const SPELL_STYLE = `.wx-misspelled {
  text-decoration-line: underline;
  text-decoration-style: wavy;
  text-decoration-color: var(--danger, #e5534b);
  text-decoration-color: color-mix(in srgb, var(--danger, #e5534b) 72%, transparent);
  text-decoration-thickness: 1px;
  text-underline-offset: 2px;
  text-decoration-skip-ink: none;
}`;

// A wavy underline reads over prose in any theme; the wave's height follows the 1px thickness;
// the colour is softened because a misspelling is a hint, not an error.
function addStyleOnce(doc: Document) {
  if (doc.getElementById(SPELL_STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = SPELL_STYLE_ID;
  style.textContent = SPELL_STYLE;
  doc.head.appendChild(style);
}

class SpellChecker {
  #timer: ReturnType<typeof setTimeout> | null = null;
  #run = 0;
  #live = true;

  constructor(readonly view: EditorView) {
    addStyleOnce(view.dom.ownerDocument);
    this.#schedule(FIRST_CHECK_MS);
  }

  update(u: ViewUpdate) {
    if (u.transactions.some((tr) => tr.effects.some((e) => e.is(spellRecheck)))) this.#schedule(0);
    else if (u.docChanged) this.#schedule(TYPING_PAUSE_MS);
    else if (u.viewportChanged) this.#schedule(SCROLL_PAUSE_MS);
  }

  destroy() {
    this.#live = false;
    this.#run++;
    if (this.#timer !== null) clearTimeout(this.#timer);
  }

  #schedule(ms: number) {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = null;
      void this.#check();
    }, ms);
  }

  #setMarks(marks: readonly Misspelling[]) {
    if (this.#live) this.view.dispatch({ effects: setMarks.of(marks) });
  }

  async #check() {
    const run = ++this.#run;
    const state = this.view.state;
    if (!settings.spellcheck) {
      if (state.field(spellMarks).length > 0) this.#setMarks([]);
      return;
    }
    const words = collectSpellWords(state, this.view.visibleRanges);
    if (words.length === 0) {
      this.#setMarks([]);
      return;
    }
    let wrong: number[];
    try {
      wrong = await spellCheck(words.map((w) => w.word));
    } catch {
      return; // the old marks stay; the next check tries again
    }
    if (run !== this.#run || this.view.state.doc !== state.doc) return;
    const marks: Misspelling[] = [];
    for (const i of wrong) if (Number.isInteger(i) && i >= 0 && i < words.length) marks.push(words[i]);
    this.#setMarks(marks);
  }
}

/// The editor extension: the marks, their drawing and the checks.
export function spellChecker(): Extension {
  return [spellMarks, ViewPlugin.fromClass(SpellChecker)];
}

/// Asks the spell checker of `view` to check again at once.
export function refreshSpelling(view: EditorView) {
  view.dispatch({ effects: spellRecheck.of(null) });
}
