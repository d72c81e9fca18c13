import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { htmlTagDepth, inlineHtmlField } from './inline-html';

describe('htmlTagDepth', () => {
  it.each<[string, string, number, string]>([
    ['<div><p>a</p>', '', 1, ''],
    ['<br><img src="a"><hr/>', '', 0, ''],
    ['</div>', '', -1, ''],
    ['<!-- <div> --><div', '', 0, '<div'],
    ['a <!-- open', '', 0, '<!-- open'],
    [' class="x">', '<div', 1, ''],
    ['<span title="a>b">t', '', 1, ''],
  ])('%s (carry %s)', (text, carry, depth, next) => expect(htmlTagDepth(text, carry)).toEqual({ depth, carry: next }));
  it('drops a carry over 2,000 characters', () => expect(htmlTagDepth('<div ' + 'a'.repeat(2100)).carry).toBe(''));
});

function blocks(doc: string, cursor = doc.length) {
  let state = EditorState.create({ doc, selection: { anchor: cursor }, extensions: [markdown({ base: markdownLanguage }), inlineHtmlField] });
  ensureSyntaxTree(state, doc.length, 5000);
  state = state.update({}).state;
  const out: string[] = [];
  state.field(inlineHtmlField).decorations.between(0, doc.length, (from, to, d) => {
    if ((d.spec as { block?: boolean }).block) out.push(doc.slice(from, to));
  });
  return out;
}

describe('HTML blocks', () => {
  it('spans the lines an open tag reaches, with blank lines and tags between', () => {
    const between = Array.from({ length: 38 }, (_, i) => (i % 5 === 0 ? `<p>p${i}</p>` : `t${i}`)).join('\n');
    const text = `<div>\n${between}\n\n</div>`;
    expect(blocks(text + '\n\nafter')).toEqual([text]);
  });
  it('stops after 21 added lines without a "<"', () => {
    const plain = Array.from({ length: 30 }, (_, i) => `plain ${i}`);
    // The blank line ends the parser's HTML block, so the lines after it are added one by one.
    const got = blocks(`<div>\n\n${plain.join('\n')}\n</div>\n\nafter`);
    expect(got).toEqual([`<div>\n\n${plain.slice(0, 20).join('\n')}`]);
  });
  it.each([['<!-- just a comment -->'], ['<iframe src="https://h.org/x"></iframe>'], ['<iframe\n  src="javascript:x">\n</iframe>'], ['</div>']])('leaves %s as source', (html) =>
    expect(blocks(`${html}\n\nafter`)).toEqual([]),
  );
  it('draws a frame spanning lines whose source is allowed', () =>
    expect(blocks('<iframe\n  src="https://h.org/x">\n</iframe>\n\nafter')).toEqual(['<iframe\n  src="https://h.org/x">\n</iframe>']));
  it('shows the source while the cursor touches it', () => expect(blocks('<div>\nx\n</div>\n\nafter', 3)).toEqual([]));
});
