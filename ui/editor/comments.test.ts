import { describe, expect, it } from 'vitest';
import { EditorState, Text } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { codeMaskedText, commentField, findComments } from './comments';
import { paragraphAround, sentenceAround } from './typewriter';
import { firstDivergence, generatedDoc, seeded } from './testing/generated-edits';

const doc = (s: string) => Text.of(s.split('\n'));
const spans = (s: string) => findComments(doc(s)).map((c) => s.slice(c.from, c.to));

describe('comments', () => {
  it.each([
    ['a %%b%% c', ['%%b%%']],
    ['`%%no%%` and %%yes%%', ['%%yes%%']],
    ['```\n%%in fence%%\n```\n%%out%%', ['%%out%%']],
    ['~~~~\n%%x%%\n~~~\n%%still fenced%%\n~~~~\nafter', []],
    ['a %%spans\ntwo lines%% b', ['%%spans\ntwo lines%%']],
    ['---\nt: %%fm%%\n---\n%%body%%', ['%%body%%']],
    ['only %% one', []],
    ['', []],
  ])('%j', (text, want) => expect(spans(text)).toEqual(want));

  it('masks code but keeps every offset', () => {
    const text = 'x `a` y\n```\ncode\n```';
    const masked = codeMaskedText(doc(text));
    expect(masked.length).toBe(text.length);
    expect(masked).toBe('x     y\n   \n    \n   ');
  });
});

describe('the comment field after edits', () => {
  const drawn = (state: EditorState) => {
    const out: string[] = [];
    for (const source of state.facet(EditorView.decorations)) {
      const set = typeof source === 'function' ? null : source;
      set?.between(0, state.doc.length, (from, to) => void out.push(state.sliceDoc(from, to)));
    }
    return out;
  };

  it.each([
    ['typing prose beside comments', 8, 'more '],
    ['opening a fence above a comment', 0, '```\n'],
    ['adding a comment mark', 2, '%%'],
    ['a code span around a comment', 16, '`'],
  ])('%s matches a fresh build', (_name, at, insert) => {
    const text = 'intro\n\nplain %%c%% text\n\n%%own%%\nend';
    let state = EditorState.create({ doc: text, extensions: commentField(false) });
    expect(drawn(state)).toEqual(['%%c%%', '%%own%%']);
    state = state.update({ changes: { from: at, insert } }).state;
    const fresh = EditorState.create({ doc: state.doc, extensions: commentField(false) });
    expect(drawn(state)).toEqual(drawn(fresh));
  });
});

describe('focus ranges', () => {
  it('the fallback sentence keeps a closing quote', () => {
    const text = 'He said "stop." Then he left. Fine';
    const s = sentenceAround(text, 3, false);
    expect(text.slice(s.from, s.to)).toBe('He said "stop." ');
    const t = sentenceAround(text, 20, false);
    expect(text.slice(t.from, t.to)).toBe('Then he left. ');
    expect(sentenceAround(text, text.length, false).to).toBe(text.length);
  });

  it('the paragraph search stops 400 lines each way', () => {
    const d = doc(Array.from({ length: 1000 }, (_, i) => `line ${i + 1}`).join('\n'));
    expect(paragraphAround(d, 500)).toEqual({ first: 100, last: 900 });
    expect(paragraphAround(doc('a\n\nb\nc\n\nd'), 3)).toEqual({ first: 3, last: 4 });
    expect(paragraphAround(doc('a\n \nb'), 2)).toEqual({ first: 2, last: 2 });
  });
});

describe('the comment field over generated edits', () => {
  const fragments = [
    'plain words here',
    'a %%comment%% inside',
    '%%own line%%',
    'code `x %% y` and %%real%%',
    '```\n%%fenced%%\n```',
    '~~~\nstill %% code\n~~~',
    '  ```js',
    'a %%start\nend%% b',
    '---',
    '...',
    '`` a ` b `` %%c%%',
    '',
  ];
  const inserts = ['a', 'word ', ' ', '%', '%%', '`', '~', '-', '.', '\n', '```', 'x%%y'];
  it.each([false, true])('hide %s: the kept set always equals a fresh build', (hide) => {
    for (let seed = 1; seed <= 40; seed++) {
      const r = seeded(seed);
      const doc = (r.int(2) ? '---\ntitle: %%x%%\n---\n' : '') + generatedDoc(r, fragments, 30);
      expect(firstDivergence(doc, commentField(hide), r, 60, inserts), `seed ${seed}`).toBeNull();
    }
  });
});
