import { expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree, language } from '@codemirror/language';
import { textFileLanguage } from './languages';

function picked(path: string) {
  const state = EditorState.create({ doc: 'let a = <b/>;', extensions: textFileLanguage(path) });
  const name = state.facet(language)?.name ?? null;
  let jsx = false;
  ensureSyntaxTree(state, state.doc.length, 5000)?.iterate({ enter: (n) => void (n.name.startsWith('JSX') && (jsx = true)) });
  return { name, jsx };
}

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
])('%s → %s', (path, name, jsx) => {
  expect(picked(path)).toEqual({ name, jsx });
});
