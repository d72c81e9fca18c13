import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { ensureSyntaxTree } from '@codemirror/language';
import { diagramErrorText, diagramExtension, diagramTypeOf, findDiagramBlocks, quoteXychartLabels } from './diagrams';
import { firstDivergence, generatedDoc, seeded } from './testing/generated-edits';

describe('diagramErrorText', () => {
  it.each([
    ['Parse error on line 2:\n...A --> \n-------^', 'Parse error on line 2'],
    ['Parse error on line 2:\nA -->\n-----^\nExpecting NODE, got EOF', 'Parse error on line 2: Expecting NODE, got EOF'],
    ['Lexical error.\n  ---', 'Lexical error'],
    ['No diagram type detected:\n\n  unknown words  ', 'No diagram type detected: unknown words'],
    ['Bad thing.', 'Bad thing'],
    ['Ends twice..', 'Ends twice.'],
    ['', 'This diagram could not be drawn'],
    ['  \n \n', 'This diagram could not be drawn'],
  ])('%j -> %j', (message, text) => {
    expect(diagramErrorText(message)).toBe(text);
  });
});

describe('quoteXychartLabels', () => {
  it.each([
    ['xychart-beta\n  x-axis [jan, feb, mar]', 'xychart-beta\n  x-axis ["jan", "feb", "mar"]'],
    ['xychart-beta\nx-axis Monat [jan, "feb", "a, b"]', 'xychart-beta\nx-axis Monat ["jan", "feb", "a, b"]'],
    ['xychart-beta\nx-axis [a,,b] extra', 'xychart-beta\nx-axis ["a", , "b"] extra'],
    ['xychart-beta\nx-axis Größe [a]', 'xychart-beta\nx-axis "Größe" ["a"]'],
    ['xychart\n  y-axis "Revenue" 0 --> 100', 'xychart\n  y-axis "Revenue" 0 --> 100'],
    ['xychart\ny-axis Umsatz in € -5.5-->10', 'xychart\ny-axis "Umsatz in €" -5.5-->10'],
    ['xychart\ny-axis 0 --> 100', 'xychart\ny-axis 0 --> 100'],
    ['xychart\ny-axis Ümsatz', 'xychart\ny-axis "Ümsatz"'],
    ['xychart-beta\n  title Übersicht', 'xychart-beta\n  title "Übersicht"'],
    ['xychart-beta\ntitle Sales  ', 'xychart-beta\ntitle Sales'],
    ['xychart-beta\ntitle "Übersicht"', 'xychart-beta\ntitle "Übersicht"'],
    ['xychart-beta\ntitle Ü "x"', 'xychart-beta\ntitle Ü "x"'],
    ['flowchart LR\n  title Übersicht\n  x-axis [a]', 'flowchart LR\n  title Übersicht\n  x-axis [a]'],
    // Front matter and comments before the type line are neither the type nor rewritten.
    ['---\ntitle: Ü\n---\n%% x-axis [a]\n\nxychart-beta\nx-axis [a]', '---\ntitle: Ü\n---\n%% x-axis [a]\n\nxychart-beta\nx-axis ["a"]'],
    ['%% xychart-beta\ngraph TD\nx-axis [a]', '%% xychart-beta\ngraph TD\nx-axis [a]'],
  ])('%j -> %j', (source, input) => {
    expect(quoteXychartLabels(source)).toBe(input);
  });

  it.each([
    ['graph TD\nA-->B', 'graph'],
    ['---\nconfig: x\n---\n\n%% note\nsequenceDiagram', 'sequenceDiagram'],
    ['---\nnever closed', ''],
    ['', ''],
  ])('the type of %j is %j', (source, type) => {
    expect(diagramTypeOf(source)).toBe(type);
  });
});

describe('findDiagramBlocks', () => {
  const sources = (doc: string) => {
    const state = EditorState.create({ doc, extensions: markdown({ base: markdownLanguage }) });
    ensureSyntaxTree(state, state.doc.length, 5000);
    // The finished parse reaches the state's own tree only with a transaction; the first parse
    // works to a time budget a loaded machine can run out of.
    return findDiagramBlocks(state.update({}).state).map((b) => b.source);
  };

  it.each([
    ['```mermaid\ngraph TD\n  A-->B\n```', ['graph TD\n  A-->B']],
    ['```  mermaid  \ngraph TD\n```', ['graph TD']],
    ['~~~mermaid\ngraph TD\n~~~\n\ntext', ['graph TD']],
    ['```Mermaid\ngraph TD\n```', []],
    ['```mermaid js\ngraph TD\n```', []],
    ['```mermaid\n\n  \n```', []],
    ['```mermaid\ngraph TD', []], // no closing fence
    ['  ```mermaid\n  graph TD\n  ```', []],
    ['- item\n\n  ```mermaid\n  graph TD\n  ```', []],
    ['> ```mermaid\n> graph TD\n> ```', []],
    ['```js\ngraph TD\n```', []],
    ['```mermaid\na\n```\n\n```mermaid\nb\n```', ['a', 'b']],
  ])('%j -> %j', (doc, found) => {
    expect(sources(doc)).toEqual(found);
  });
});

describe('the diagram field', () => {
  const fragments = [
    'A paragraph with **bold**.',
    '```mermaid\nflowchart LR\n  A --> B\n```',
    '```js\nconst x = 1;\n```',
    '> ```mermaid\n> graph\n> ```',
    '## Heading',
    '',
  ];
  const inserts = ['a', ' ', '\n', '`', '```', '```mermaid\n', '> ', 'mermaid', '\n\n'];
  // The drawn diagrams keep their last set where an edit only moved them.
  it('draws after each generated edit what a fresh state draws', () => {
    const extensions = [markdown({ base: markdownLanguage }), diagramExtension({ merman: false })];
    for (let seed = 1; seed <= 15; seed++) {
      const r = seeded(seed);
      expect(firstDivergence(generatedDoc(r, fragments, 40), extensions, r, 40, inserts), `seed ${seed}`).toBeNull();
    }
  }, 60_000);
});
