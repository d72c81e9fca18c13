// @vitest-environment jsdom
import { afterAll, beforeAll, expect, it } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import * as editor from '../editor/host/host';
import { linkOpener } from '../editor/link-following';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { collectionDefinition } from '../core/project/definition-fixture';
import { installEditorSlots } from './editor-slots';

const V = '/v';
const POST = `${V}/blog/post.md`;
const host = document.createElement('div');
let fake: FakeBridge;

beforeAll(() => {
  installEditorSlots();
  fake = installFakeBridge();
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

it('a note in the editor gets the properties block and the marks on links to missing pages', () => {
  Object.assign(app, { contentRoot: V, project: null, editorMode: 'live', vaultLoading: false });
  app.contentTypes = [collectionDefinition({ id: 'blog', folder: 'blog', routed: true, linkBasePath: 'blog' })] as never;
  app.notesIndex = [{ path: POST, relPath: 'blog/post.md', name: 'post.md', frontmatter: { title: 'Post' } }];
  editor.openInEditor(POST, '---\ntitle: Post\n---\n[gone](/blog/missing) and [here](/blog/post)\n');
  expect([...host.querySelectorAll('.wx-fm-field')].map((f) => (f as HTMLElement).dataset.fieldKey)).toEqual(['title']);
  expect([...host.querySelectorAll('.cm-wx-broken-link')].map((m) => m.textContent)).toEqual(['[gone](/blog/missing)']);
});

it('a followed link opens its note in a tab through the app', async () => {
  const other = `${V}/blog/other.md`;
  fake.answer('read_note', ({ path }: Record<string, unknown>) => (path === other ? 'Other' : null));
  await linkOpener.openFile(other);
  expect([app.active, editor.currentText(other)]).toEqual([other, 'Other']);
});
