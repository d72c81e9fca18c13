// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { app, type NoteEntry } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { openFile, resetEntries } from './entries';
import { bulkTrash, trashFolder, trashNote, trashQuestion, trashTargetOf, type TrashTarget } from './trash';

type Args = Record<string, unknown>;
let fake: FakeBridge;
const host = document.createElement('div');

beforeAll(() => {
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

const note = (relPath: string): NoteEntry => ({ path: `/v/${relPath}`, relPath, name: relPath.split('/').pop()!, frontmatter: {} });

beforeEach(() => {
  fake = installFakeBridge()
    .answer('read_note', ({ path }: Args) => `text of ${path}`)
    .answer('write_note', null)
    .answer('list_vault', [])
    .answer('scan_notes', [])
    .answer('clear_recovery_data', null)
    .answer('trash_path', { outcome: 'trashed', detail: '' });
  Object.assign(settings, defaultSettings());
  editor.resetEditor();
  resetEntries();
  Object.assign(app, { contentRoot: '/v', project: null, vaultLoading: false, tabs: [], active: null, conflicts: [], status: '', focusFolder: null });
});

/// Answers the next question with `yes`, keeping its text.
function answerNext(yes: boolean): Promise<{ message: string; title: string; okLabel: string; danger: boolean }> {
  return new Promise((resolve) => {
    const wait = () => {
      const pending = dialogs.confirm;
      if (!pending) return void setTimeout(wait, 0);
      resolve(pending.request);
      pending.answer(yes);
    };
    wait();
  });
}

describe('what a trash takes and asks', () => {
  it.each([
    ['an index page alone in its folder takes the folder', ['blog/trip/index.md'], { path: '/v/blog/trip', name: 'trip', folder: true }],
    ['an index page beside other notes is only itself', ['blog/trip/index.md', 'blog/trip/b.md'], { path: '/v/blog/trip/index.md', name: 'trip/index.md', folder: false }],
    ['any other note is itself', ['blog/trip/b.md'], { path: '/v/blog/trip/b.md', name: 'b.md', folder: false }],
    // The vault's own index page never takes the vault.
    ['a top-level index page', ['index.md'], { path: '/v/index.md', name: 'index.md', folder: false }],
  ])('%s', (_, notes, target) => {
    app.notesIndex = notes.map(note);
    expect(trashTargetOf(`/v/${notes[0]}`)).toEqual(target);
  });

  const targets = (n: number, folders = 0): TrashTarget[] =>
    Array.from({ length: n }, (_, i) => ({ path: `/v/${i}`, name: i < folders ? `f${i}` : `n${i}.md`, folder: i < folders }));
  it.each([
    [[{ path: '/v/blog/trip', name: 'trip', folder: true }], 'Move "trip" and everything inside it to the Trash?'],
    [[{ path: '/v/a.md', name: 'trip/index.md', folder: false }], 'Move "trip/index.md" to the Trash?'],
    [targets(8, 1), 'Move 8 entries to the Trash?\n\nf0/\nn1.md\nn2.md\nn3.md\nn4.md\nn5.md\nn6.md\nn7.md\nA name ending in "/" takes its folder and everything inside it.'],
    [targets(2), 'Move 2 entries to the Trash?\n\nn0.md\nn1.md'],
    [targets(9, 2), 'Move 9 entries to the Trash?'],
  ])('%#', (t, text) => expect(trashQuestion(t)).toBe(text));
});

describe('trashing', () => {
  it('sends the folder of a lone index page and closes its tabs', async () => {
    app.notesIndex = [note('blog/trip/index.md')];
    await openFile('/v/blog/trip/index.md');
    await openFile('/v/other.md');
    app.active = '/v/blog/trip/index.md';
    const asked = answerNext(true);
    await trashNote('/v/blog/trip/index.md');
    expect(await asked).toMatchObject({ title: 'Move to Trash', okLabel: 'Move to Trash', danger: true });
    expect(fake.callsOf('trash_path').map((c) => c.args)).toEqual([{ vault: '/v', path: '/v/blog/trip' }]);
    expect([app.tabs.map((t) => t.path), app.active, app.status]).toEqual([['/v/other.md'], '/v/other.md', 'Moved to Trash']);
  });

  it('a locked file keeps its tab and its edits are saved', async () => {
    app.notesIndex = [note('a.md')];
    await openFile('/v/a.md');
    editor.editorView()!.dispatch({ changes: { from: 0, insert: 'typed ' } });
    fake.answer('trash_path', { outcome: 'locked', detail: '' });
    const asked = answerNext(true);
    await trashNote('/v/a.md');
    await asked;
    expect(app.tabs.map((t) => t.path)).toEqual(['/v/a.md']);
    expect(fake.callsOf('write_note').map((c) => c.args.content)).toEqual(['typed text of /v/a.md']);
    expect(app.status).toBe('Could not delete: it is open in another program');
  });

  it('a declined question sends nothing', async () => {
    app.notesIndex = [note('a.md')];
    const asked = answerNext(false);
    await trashNote('/v/a.md');
    await asked;
    expect(fake.callsOf('trash_path')).toEqual([]);
  });

  it.each([
    ['one denied', ['trashed', 'denied', 'missing'], 'Deleted 2 of 3, 1 entry could not be deleted because permission was denied'],
    ['all gone', ['trashed', 'missing', 'trashed'], 'Deleted 3 entries'],
  ])('a bulk of three, %s', async (_, outcomes, text) => {
    app.notesIndex = ['a.md', 'b.md', 'c.md'].map(note);
    let i = 0;
    fake.answer('trash_path', () => ({ outcome: outcomes[i++], detail: '' }));
    const asked = answerNext(true);
    await bulkTrash(['/v/a.md', '/v/b.md', '/v/c.md']);
    expect((await asked).message).toBe('Move 3 entries to the Trash?\n\na.md\nb.md\nc.md');
    expect(app.status).toBe(text);
  });

  it('a folder clears the focus inside it; names compare exactly', async () => {
    app.notesIndex = [note('Notes/a.md'), note('notes/a.md')];
    await openFile('/v/Notes/a.md');
    await openFile('/v/notes/a.md');
    app.focusFolder = '/v/notes/deep';
    const asked = answerNext(true);
    await trashFolder('/v/notes');
    await asked;
    expect([app.tabs.map((t) => t.path), app.focusFolder, app.status]).toEqual([['/v/Notes/a.md'], null, 'Moved notes to the Trash']);
  });
});
