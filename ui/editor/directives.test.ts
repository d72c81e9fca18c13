import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { directivesExtension, findDirectiveBlocks, findGithubCards, parseDirectiveHead } from './directives';
import { firstDivergence, generatedDoc, seeded } from './testing/generated-edits';
import { inCodePlace, lineInCodeBlock } from './code-places';

const stateOf = (text: string) => {
  const state = EditorState.create({ doc: text, extensions: markdown({ base: markdownLanguage }) });
  ensureSyntaxTree(state, state.doc.length, 5000);
  // The finished parse reaches the state's own tree only with a transaction; the first parse
  // works to a time budget a loaded machine can run out of.
  return state.update({}).state;
};

describe('parseDirectiveHead', () => {
  it.each([
    [':::note[Label]{icon="rocket"}', false, { rawType: 'note', type: 'info', displayTitle: 'Label', replaceLength: 29, icon: 'rocket' }],
    [':::tip Title', false, { rawType: 'tip', type: 'tip', displayTitle: 'Title', replaceLength: 12 }],
    [':::caution', false, { rawType: 'caution', type: 'danger', displayTitle: 'Danger', replaceLength: 10 }],
    [':::caution', true, { rawType: 'caution', type: 'warning', displayTitle: 'Caution', replaceLength: 10 }],
    [':::tip   ', false, { rawType: 'tip', type: 'tip', displayTitle: 'Tip', replaceLength: 6 }],
    ['  :::NOTE', false, { rawType: 'NOTE', type: 'info', displayTitle: 'Note', replaceLength: 9 }],
    [':::aside{title="Hi" icon=\'x\'}  ', false, { rawType: 'aside', type: 'aside', displayTitle: 'Hi', replaceLength: 29, icon: 'x' }],
    [':::my_box[]', false, { rawType: 'my_box', type: 'my_box', displayTitle: 'My_box', replaceLength: 11 }],
  ])('%j (starlight %s)', (text, starlight, want) => expect(parseDirectiveHead(text, starlight)).toEqual(want));

  it.each([':::x[a] more', ':::', '::: note', '::note', 'text :::note'])('%j is no head', (text) =>
    expect(parseDirectiveHead(text, false)).toBeNull(),
  );
});

describe('findDirectiveBlocks', () => {
  const blocks = (text: string) => findDirectiveBlocks(stateOf(text)).map((b) => [b.head, b.close, b.rawType]);
  it.each([
    ['one block', ':::note\nbody\n:::\nafter', [[1, 3, 'note']]],
    ['an unclosed head is ignored', ':::tip\nx\n:::\n:::note\ny', [[1, 3, 'tip']]],
    ['a head taking the next closing line leaves a later head unclosed', ':::tip\na\n:::warning\nb\n:::', [[1, 5, 'tip']]],
    ['an inner head does not nest; its closing line closes the outer box', ':::note\n:::tip\nx\n:::\ny\n:::', [[1, 4, 'note']]],
    ['a ::: inside a fence closes nothing', ':::note\n```\n:::\n```\n:::', [[1, 5, 'note']]],
    ['a head inside a fence is text', '```\n:::note\n```\n:::', []],
    ['a bare ::: is never a head', ':::\nx\n:::', []],
    ['a rejected head is text', ':::x[a] more\nb\n:::', []],
    ['a head in the front matter is text', '---\na: :::note\n:::note\n---\nx\n:::', []],
  ])('%s', (_name, text, want) => expect(blocks(text)).toEqual(want));
});

describe('inCodePlace', () => {
  const text = '---\nt: 1\n---\nplain `code` x\n\n```\nfenced\n```\n\n<div>\nhtml\n</div>\n\n    indented\n';
  const at = (needle: string, offset = 0) => text.indexOf(needle) + offset;
  it.each([
    ['front matter', at('t: 1'), true],
    ['plain text', at('plain'), false],
    ['inside inline code', at('code', 1), true],
    ['right after inline code (its closing mark still counts)', at('` x', 1), true],
    ['a space after inline code', at('` x', 2), false],
    ['a fence', at('fenced'), true],
    ['an HTML block', at('html'), true],
    ['indented code', at('indented'), true],
  ])('%s', (_name, pos, want) => expect(inCodePlace(stateOf(text), pos)).toBe(want));
});

describe('lineInCodeBlock', () => {
  const text = '---\nt: 1\n---\n> quote\n> ```\n> :::\n> ```\n- item\n\n      indented in item\n\n<div>\n:::\n</div>\n\nplain\n';
  it.each([
    ['front matter', 't: 1', true],
    ['a fence inside a quote', '> :::', true],
    ['a quote line', '> quote', false],
    ['an HTML block', ':::\n</div>', true],
    ['plain text', 'plain', false],
  ])('%s', (_name, needle, want) => {
    const state = stateOf(text);
    const at = state.doc.lineAt(text.indexOf(needle)).from;
    expect(lineInCodeBlock(state, at)).toBe(want);
  });
});

describe('the box decorations over generated edits', () => {
  const fragments = [
    ':::note\nbody with **bold**\n:::',
    ':::tip[Title]{icon="rocket"}\nx\n:::',
    '::github{repo="owner/repo"}',
    'plain words',
    '```\n:::note\n```',
    ':::',
    ':::caution',
    '',
    '> quoted',
  ];
  const inserts = ['a', ' ', '\n', ':', ':::', ':::note\n', '::github{repo="a/b"}', '```\n', '`', '\n\n', '[T]'];
  it('the kept set always equals a fresh build', () => {
    const extensions = [markdown({ base: markdownLanguage }), directivesExtension()];
    for (let seed = 1; seed <= 30; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 30), extensions, r, 60, inserts), `seed ${seed}`).toBeNull();
    }
  }, 30_000);

  it('the boxes and cards kept over edits are those a fresh scan finds', () => {
    const extensions = [markdown({ base: markdownLanguage }), directivesExtension()];
    const found = (state: EditorState) => [JSON.stringify(findDirectiveBlocks(state)), JSON.stringify(findGithubCards(state))];
    for (let seed = 1; seed <= 30; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 30), extensions, r, 60, inserts, found), `seed ${seed}`).toBeNull();
    }
  }, 30_000);
});
