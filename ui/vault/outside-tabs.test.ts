// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { openFile, resetEntries } from './entries';
import { reloadChangedTabs, repointTabs } from './outside';

let fake: FakeBridge;
let disk: Record<string, string>;
const host = document.createElement('div');

beforeAll(() => {
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

beforeEach(async () => {
  fake = installFakeBridge();
  disk = { '/v/README.md': 'upper\n', '/v/readme.md': 'lower\n' };
  fake.answer('read_note', ({ path }: Record<string, unknown>) => {
    if (!(String(path) in disk)) throw new Error('No such file or directory (os error 2)');
    return disk[String(path)];
  });
  editor.resetEditor();
  resetEntries();
  Object.assign(app, { contentRoot: '/v', project: null, vaultLoading: false, tabs: [], active: null, conflicts: [], navBack: [], navFwd: [] });
  await openFile('/v/README.md');
  await openFile('/v/readme.md');
});

const type = (text: string) => editor.editorView()!.dispatch({ changes: { from: 0, insert: text } });

describe('reloading changed tabs', () => {
  it('reloads only the clean tab of the exact path', async () => {
    disk['/v/readme.md'] = 'lower, changed\n';
    await reloadChangedTabs(['/v/readme.md']);
    expect(editor.currentText('/v/readme.md')).toBe('lower, changed\n');
    expect(editor.currentText('/v/README.md')).toBe('upper\n');
    expect(fake.callsOf('read_note').filter((c) => c.args.path === '/v/README.md')).toHaveLength(1);
  });

  it('leaves edits alone when the disk holds the saved text, else raises one conflict and updates it', async () => {
    type('mine ');
    disk['/v/readme.md'] = 'lower\r\n';
    await reloadChangedTabs(['/v/readme.md']);
    expect(app.conflicts).toEqual([]);

    disk['/v/readme.md'] = 'theirs\n';
    await reloadChangedTabs(['/v/readme.md']);
    disk['/v/readme.md'] = 'theirs, again\n';
    await reloadChangedTabs(['/v/readme.md']);
    expect(app.conflicts).toEqual([{ path: '/v/readme.md', name: 'readme', mine: 'mine lower\n', theirs: 'theirs, again\n' }]);
    expect(editor.currentText('/v/readme.md')).toBe('mine lower\n');
  });

  it('leaves a tab untouched when its read fails, and clears the missing mark when it succeeds', async () => {
    app.tabs[1].missing = true;
    delete disk['/v/readme.md'];
    await reloadChangedTabs(['/v/readme.md']);
    expect(app.tabs[1].missing).toBe(true);
    disk['/v/readme.md'] = 'back\n';
    await reloadChangedTabs(['/v/readme.md']);
    expect(app.tabs[1].missing).toBe(false);
    expect(editor.currentText('/v/readme.md')).toBe('back\n');
  });
});

describe('re-pointing tabs', () => {
  it('moves the tab, its text, the active path and its conflict, and only that case of the name', async () => {
    type('edit ');
    app.conflicts = [{ path: '/v/readme.md', name: 'readme', mine: 'm', theirs: 't' }];
    repointTabs('/v/readme.md', '/v/notes/readme.md');
    expect(app.tabs.map((t) => t.path)).toEqual(['/v/README.md', '/v/notes/readme.md']);
    expect(app.active).toBe('/v/notes/readme.md');
    expect(editor.currentText('/v/notes/readme.md')).toBe('edit lower\n');
    expect(app.conflicts[0].path).toBe('/v/notes/readme.md');
    expect(app.navBack.map((e) => e.path)).toEqual(['/v/README.md']);
  });

  it('moves the note in the notes index with the path below the content folder', () => {
    const note = (path: string, relPath: string) => ({ path, relPath, name: 'readme.md', folder: '', modifiedMs: 0, frontmatter: null });
    app.notesIndex = [note('/v/readme.md', 'readme.md'), note('/v/README.md', 'README.md')] as typeof app.notesIndex;
    repointTabs('/v/readme.md', '/v/notes/readme.md');
    repointTabs('/v/notes', '/v/old/notes');
    expect(app.notesIndex.map((n) => [n.path, n.relPath])).toEqual([
      ['/v/old/notes/readme.md', 'old/notes/readme.md'],
      ['/v/README.md', 'README.md'],
    ]);
  });
});
