// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { closeTab, openFile, resetEntries, savePath } from '../vault/entries';
import { pullFromRemote } from './conflicts';

// A site in the subfolder "site/" of its repository, as git names its files.
const SITE = '/repo/site';
const BLOG = `${SITE}/src/content/blog`;
let fake: FakeBridge;
let disk: Record<string, string>;
const host = document.createElement('div');

beforeAll(() => mountEditorInJsdom(host));
afterAll(() => unmountHostEditor(host));

beforeEach(async () => {
  fake = installFakeBridge();
  disk = { [`${BLOG}/a.md`]: 'alpha\n', [`${BLOG}/gone.md`]: 'gone\n', [`${BLOG}/dirty.md`]: 'dirty\n', [`${BLOG}/kept.md`]: 'kept\n' };
  const read = ({ path }: Record<string, unknown>) => {
    if (!(String(path) in disk)) throw new Error('No such file or directory (os error 2)');
    return disk[String(path)];
  };
  fake
    .answer('read_note', read)
    .answer('path_exists', ({ path }: Record<string, unknown>) => String(path) in disk)
    .answer('write_note', ({ path, content }: Record<string, unknown>) => void (disk[String(path)] = String(content)))
    .answer('recreate_note', ({ path, content }: Record<string, unknown>) => void (disk[String(path)] = String(content)))
    .answer('git_remote_status', { branch: 'main', upstream: 'origin/main', ahead: 0, behind: 0, fetched: false });
  editor.resetEditor();
  resetEntries();
  Object.assign(app, { contentRoot: `${SITE}/src/content`, project: null, vaultLoading: false, tabs: [], active: null, conflicts: [], navBack: [], navFwd: [] });
  for (const name of ['a', 'gone', 'kept', 'dirty']) await openFile(`${BLOG}/${name}.md`);
});

const paths = () => app.tabs.map((t) => t.path);

describe('tabs after git moved and removed files', () => {
  it('follow a rename, close a clean removed tab, and keep the text of a dirty one, by repository paths', async () => {
    fake.answer('git_pull', () => {
      // Typed while the pull ran.
      editor.editorView()!.dispatch({ changes: { from: 0, insert: 'mine ' } });
      // The typing is still unsaved when the pull ends.
      editor.cancelAutosave(`${BLOG}/dirty.md`);
      disk[`${BLOG}/b.md`] = disk[`${BLOG}/a.md`];
      delete disk[`${BLOG}/a.md`];
      delete disk[`${BLOG}/gone.md`];
      delete disk[`${BLOG}/dirty.md`];
      disk[`${BLOG}/kept.md`] = 'kept, pulled\n';
      return {
        outcome: 'fast-forward',
        ok: true,
        message: 'Pulled 1 commit from origin/main.',
        changed: ['a.md', 'b.md', 'gone.md', 'dirty.md', 'kept.md'].map((n) => `site/src/content/blog/${n}`).concat('other/x.md'),
        renamed: [{ from: 'site/src/content/blog/a.md', to: 'site/src/content/blog/b.md' }],
        prefix: 'site/',
      };
    });
    expect((await pullFromRemote(SITE)).ok).toBe(true);
    expect(paths()).toEqual([`${BLOG}/b.md`, `${BLOG}/kept.md`, `${BLOG}/dirty.md`]);
    expect(editor.currentText(`${BLOG}/b.md`)).toBe('alpha\n');
    expect(editor.currentText(`${BLOG}/kept.md`)).toBe('kept, pulled\n');
    const dirty = app.tabs[2];
    expect([dirty.missing, editor.currentText(dirty.path)]).toEqual([true, 'mine dirty\n']);

    // Neither saving nor closing writes the removed file back without asking.
    const saving = savePath(dirty.path, false);
    await expect.poll(() => dialogs.confirm?.request.title).toBe('Write a removed file back?');
    dialogs.confirm!.answer(false);
    expect(await saving).toBe(false);
    const closing = closeTab(dirty.path);
    await expect.poll(() => dialogs.confirm?.request.cancelLabel).toBe('Keep it open');
    dialogs.confirm!.answer(false);
    await closing;
    expect(paths()).toContain(`${BLOG}/dirty.md`);
    expect(`${BLOG}/dirty.md` in disk).toBe(false);
    expect(fake.callsOf('recreate_note')).toEqual([]);
  });
});
