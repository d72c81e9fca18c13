// @vitest-environment jsdom
import { expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { ensureSyntaxTree, language } from '@codemirror/language';
import { loadTextFileLanguage, textFileLanguage } from './languages';

async function picked(path: string) {
  await loadTextFileLanguage(path);
  const state = EditorState.create({ doc: 'let a = <b/>;', extensions: textFileLanguage(path) });
  const name = state.facet(language)?.name ?? null;
  let jsx = false;
  ensureSyntaxTree(state, state.doc.length, 5000)?.iterate({ enter: (n) => void (n.name.startsWith('JSX') && (jsx = true)) });
  return { name, jsx };
}

it('gives a view its language when the chunk arrives after the state was made', async () => {
  // First in the file: no test before it has loaded XML.
  expect(textFileLanguage('/v/late.xml')).not.toEqual([]);
  const state = EditorState.create({ doc: '<a/>', extensions: textFileLanguage('/v/late.xml') });
  const view = new EditorView({ state });
  expect(view.state.facet(language)).toBeNull();
  await loadTextFileLanguage('/v/late.xml');
  await Promise.resolve();
  expect(view.state.facet(language)?.name).toBe('xml');
  // Once loaded, a new state has it from the start.
  expect(EditorState.create({ extensions: textFileLanguage('/v/b.xml') }).facet(language)?.name).toBe('xml');
  view.destroy();
});

it.each([
  ['/v/a.ts', 'typescript', false],
  ['/v/a.MTS', 'typescript', false],
  ['/v/a.tsx', 'typescript', true],
  ['/v/a.jsx', 'javascript', true],
  ['/v/a.cjs', 'javascript', false],
  ['/v/board.canvas', 'json', false],
  ['/v/a.css', 'css', false],
  ['/v/Page.astro', 'html', false],
  ['/v/a.vue', 'html', false],
  ['/v/views.base', 'yaml', false],
  ['/v/a.yml', 'yaml', false],
  ['/v/feed.xml', 'xml', false],
  ['/v/notes.txt', null, false],
  ['/v/Makefile', null, false],
  ['/v/dir.json/README', null, false],
])('%s → %s', async (path, name, jsx) => {
  expect(await picked(path)).toEqual({ name, jsx });
});
