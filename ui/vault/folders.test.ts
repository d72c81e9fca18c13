// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { wordGoalOf, setWordGoal } from '../core/word-goals.svelte';
import { prefsReset } from '../core/prefs/prefs';
import { openFile, resetEntries } from './entries';
import { newFolderIn, repairFolderNotes } from './folders';

type Args = Record<string, unknown>;
let fake: FakeBridge;
const host = document.createElement('div');

beforeAll(() => {
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

beforeEach(() => {
  prefsReset();
  fake = installFakeBridge()
    .answer('read_note', ({ path }: Args) => `text of ${path}`)
    .answer('list_vault', [])
    .answer('scan_notes', [])
    .answer('prefs_set', null)
    .answer('clear_recovery_data', null);
  editor.resetEditor();
  resetEntries();
  Object.assign(app, { contentRoot: '/v', contentTypes: [], notesIndex: [], tabs: [], active: null, status: '', navBack: [], navFwd: [] });
});

function answerPrompt(text: string | null) {
  const wait = () => (dialogs.prompt ? dialogs.prompt.answer(text) : setTimeout(wait, 0));
  wait();
}

describe('new folders', () => {
  it.each([
    ['in a folder', '/v/blog', ' trips ', { vault: '/v', relDir: 'blog', name: 'trips' }, 'Created trips'],
    ['in the vault', null, 'top', { vault: '/v', relDir: '', name: 'top' }, 'Created top'],
  ])('%s', async (_, parent, typed, args, status) => {
    fake.answer('create_folder', '/v/x');
    answerPrompt(typed);
    await newFolderIn(parent);
    expect(fake.callsOf('create_folder').map((c) => c.args)).toEqual([args]);
    expect(app.status).toBe(status);
  });

  it('a blank name sends nothing; a refusal says why', async () => {
    answerPrompt('  ');
    await newFolderIn('/v/blog');
    expect(fake.callsOf('create_folder')).toEqual([]);
    fake.fail('create_folder', 'Something with that name already exists here.');
    answerPrompt('blog');
    await newFolderIn(null);
    expect(app.status).toBe('Could not create folder: Something with that name already exists here.');
  });
});

describe('repairing misfiled entries', () => {
  it('moves the open entry back, with its tab, history and goal', async () => {
    app.contentTypes = [{ id: 'blog', name: 'Blog', folder: 'blog', fileOrganization: 'folder', indexFileName: 'index' }];
    await openFile('/v/blog/a/index/index.md');
    setWordGoal('/v/blog/a/index/index.md', 500);
    fake
      .answer('find_folder_note_repairs', [
        { folder: '/v/blog/a', from: '/v/blog/a/index/index.md', to: '/v/blog/a/index.md' },
        { folder: '/v/blog/b', from: '/v/blog/b/index/index.md', to: '/v/blog/b/index.md' },
      ])
      .answer('repair_folder_note', ({ folder }: Args) => {
        if (folder === '/v/blog/b') throw new Error('this folder already holds its own index file');
        return '/v/blog/a/index.md';
      });
    expect(await repairFolderNotes(true)).toBe(1);
    expect(fake.callsOf('find_folder_note_repairs')[0].args).toEqual({ vault: '/v', indexFileName: 'index' });
    expect([app.tabs.map((t) => t.path), app.active]).toEqual([['/v/blog/a/index.md'], '/v/blog/a/index.md']);
    expect(editor.currentText('/v/blog/a/index.md')).toBe('text of /v/blog/a/index/index.md');
    expect(wordGoalOf('/v/blog/a/index.md')).toBe(500);
    expect(fake.callsOf('clear_recovery_data').map((c) => c.args)).toEqual([{ originalPath: '/v/blog/a/index/index.md' }]);
    expect(app.status).toBe('Moved 1 misfiled entry back into place');
  });

  it.each([
    [true, 'No misfiled entries found.'],
    [false, ''],
  ])('nothing to repair, announced %s', async (announce, status) => {
    fake.answer('find_folder_note_repairs', []);
    expect(await repairFolderNotes(announce)).toBe(0);
    expect(app.status).toBe(status);
  });
});
