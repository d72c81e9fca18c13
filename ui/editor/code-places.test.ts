import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import type { MarkdownConfig } from '@lezer/markdown';
import { codePlaceOverlaps, frontmatterSpan, inCodePlace, overlapsCodePlace } from './code-places';
import { fixtureNotes } from '../core/testing/fixture-notes';
import { generatedDoc, seeded } from './testing/generated-edits';

// Stands in for the MDX grammar: a line "<Name .../>" becomes the self-closing JSX node.
const selfClosingJsx: MarkdownConfig = {
  defineNodes: [{ name: 'MDXJsxSelfClosing', block: true }],
  parseBlock: [
    {
      name: 'TestJsx',
      parse(cx, line) {
        if (!/^<[A-Z].*\/>\s*$/.test(line.text)) return false;
        const from = cx.lineStart;
        cx.addElement(cx.elt('MDXJsxSelfClosing', from, from + line.text.length));
        cx.nextLine();
        return true;
      },
      before: 'HTMLBlock',
    },
  ],
};

function state(text: string) {
  const s = EditorState.create({
    doc: text,
    extensions: markdown({ base: markdownLanguage, extensions: [selfClosingJsx] }),
  });
  ensureSyntaxTree(s, s.doc.length, 5000);
  // The finished parse reaches the state's own tree only with a transaction; the first parse
  // works to a time budget a loaded machine can run out of.
  return s.update({}).state;
}

describe('code places', () => {
  // `|` marks the position asked about; the answer is whether it is in a code place.
  it.each([
    ['a fenced rule', '```\n-|--\n```', true],
    ['after a closing fence line', '```\nx\n```|\n\ntext', true],
    ['the paragraph after a fence', '```\nx\n```\n\nte|xt', false],
    ['a tilde fence', '~~~\n[^1|]\n~~~', true],
    ['an indented code block', 'para\n\n    co|de', true],
    ['inline code', 'a `[^|1]` b', true],
    ['right after inline code', 'a `x`| b', true],
    ['emphasis beside inline code', 'a `x` *e|m*', false],
    ['an HTML block', '<div>\n**x|**\n</div>', true],
    ['the front matter', '---\ntags:\n  - a|\n---\nbody', true],
    ['the body after front matter', '---\nt: 1\n---\nbo|dy', false],
    ['an unclosed front matter is body', '---\n- it|em', false],
    ['a self-closing JSX line', "<Grid items={[{ label: 'A|', link: '' }]} />", true],
  ])('%s', (_name, marked, want) => {
    const pos = marked.indexOf('|');
    expect(inCodePlace(state(marked.replace('|', '')), pos)).toBe(want);
  });

  it('answers for ranges by overlap, not by touch; the marks of inline and fenced code are not code', () => {
    const text = 'a `code` b\n\n```\n---\n```\n\nafter';
    const s = state(text);
    const code = text.indexOf('`code`');
    const fence = text.indexOf('```\n---');
    const cases: [number, number, boolean][] = [
      [0, code, false], // up to the inline code's start
      [0, code + 1, false], // the opening backtick: the construct's own mark
      [code, code + 1, false],
      [code + 5, code + 6, false],
      [0, code + 2, true],
      [code + 6, code + 8, false], // from its end
      [code + 3, code + 3, true], // an empty range inside
      [code, code, false], // an empty range at its edge
      [fence + 4, fence + 7, true], // the fenced "---"
      [fence, fence + 3, false], // the fence's opening mark
      [text.indexOf('after'), text.length, false],
    ];
    for (const [from, to, want] of cases) expect(overlapsCodePlace(s, from, to), `${from}-${to}`).toBe(want);
  });

  it('reads the front matter by the note-properties rule', () => {
    expect(frontmatterSpan(state('---\na: 1\n---\nbody').doc)).toEqual({ from: 0, to: 12 });
    expect(frontmatterSpan(state('---\na: 1\n').doc)).toBeNull();
    expect(frontmatterSpan(state('text\n---\na\n---').doc)).toBeNull();
  });
});

describe('codePlaceOverlaps', () => {
  it('answers as overlapsCodePlace for ranges within its stretch, on fixture notes and generated ones', () => {
    const fragments = ['a `code` b', '```js\nx\n```', '    indented', '<div>\nhtml\n</div>', '---\nt: 1\n---', 'plain **b** [l](u)', '> q `c`', '', '~~~\n~~~', '``a ` b``'];
    const r = seeded(7);
    const texts = [...fixtureNotes().slice(0, 120).map((n) => n.text)];
    for (let i = 0; i < 40; i++) texts.push(generatedDoc(r, fragments, 40));
    for (const text of texts) {
      const state = EditorState.create({ doc: text, extensions: markdown({ base: markdownLanguage }) });
      ensureSyntaxTree(state, state.doc.length, 10_000);
      const parsed = state.update({}).state;
      const len = parsed.doc.length;
      for (let k = 0; k < 5; k++) {
        const low = r.int(len + 1);
        const high = Math.min(len, low + r.int(3000));
        const check = codePlaceOverlaps(parsed, low, high);
        for (let q = 0; q < 30; q++) {
          const a = low + r.int(high - low + 1);
          const b = Math.min(high, a + r.int(12));
          expect(check(a, b), `${a}-${b}`).toBe(overlapsCodePlace(parsed, a, b));
        }
      }
    }
  }, 60_000);
});
