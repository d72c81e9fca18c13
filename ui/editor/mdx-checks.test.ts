// The component checks read each top-level component's name where its parse found it: in a
// self-closing tag, in the opening tag of a block with content on its own lines or on the tag's
// line, a member name whole; a fragment, a lower-case tag and a nested component are not checked.
import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdownLanguage } from '@codemirror/lang-markdown';
import { EditorState } from '@codemirror/state';
import { mdxMarkdown } from './mdx-syntax';
import { checkMarks } from './mdx-checks';

const mdx = mdxMarkdown({ base: markdownLanguage });

// Each mark as "kind text", sorted.
function marks(doc: string, known: string[]): string[] {
  const state = EditorState.create({ doc, extensions: [mdx] });
  // A new state's first parse stops after a few milliseconds, which a loaded machine can spend
  // before reaching the tags: the checks read the whole tree, as the editor's do once it is parsed.
  ensureSyntaxTree(state, doc.length, 10_000);
  const out: string[] = [];
  for (let at = checkMarks(state, new Set(known)).iter(); at.value; at.next()) {
    out.push(`${String(at.value.spec.class).replace('cm-mdx-diag cm-mdx-diag-', '')} ${doc.slice(at.from, at.to)}`);
  }
  return out.sort();
}

describe('component checks', () => {
  it.each([
    {
      what: 'a known, imported block and self-closing tag',
      doc: `import { Card, Note } from 'x';\n\n<Card title="a">\n\ntext\n\n</Card>\n\n<Note />\n`,
      known: ['Card', 'Note'],
      marks: [],
    },
    {
      what: 'a block neither known nor imported, its nested component left alone',
      doc: `<Tabs label="t">\n  <Inner />\n</Tabs>\n`,
      known: [],
      marks: ['missing Tabs', 'unknown Tabs'],
    },
    {
      what: 'a block whose content shares its tags’ line',
      doc: `import { Card } from 'x';\n\n<Badge kind="k">new</Badge>\n\n<Card />\n`,
      known: ['Card'],
      marks: ['missing Badge', 'unknown Badge'],
    },
    {
      what: 'member names, a fragment and a lower-case tag',
      doc: `import UI from 'x';\n\n<UI.Card open>\n\nx\n\n</UI.Card>\n\n<Foo.Bar />\n\n<>\n\ny\n\n</>\n\n<section />\n`,
      known: ['UI.Card'],
      marks: ['missing Foo.Bar', 'unknown Foo.Bar'],
    },
    {
      what: 'an import no tag uses',
      doc: `import { Card, Unused } from 'x';\n\n<Card>\n\nx\n\n</Card>\n`,
      known: ['Card'],
      marks: ['unused Unused'],
    },
  ])('$what', ({ doc, known, marks: expected }) => {
    expect(marks(doc, known)).toEqual(expected);
  });
});
