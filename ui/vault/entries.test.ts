// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import { tick } from 'svelte';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import * as editor from '../editor/host/host';
import { app } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import {
  activateTab,
  activateTabByIndex,
  CLOSED_TABS_MAX,
  closedTabStack,
  closeTab,
  cycleTab,
  openFile,
  reloadActive,
  reopenClosedTab,
  resetEntries,
  saveErrorText,
  savePath,
} from './entries';
import { refreshIndex } from './open';
import { holdReads, type HeldRead } from './testing/held-reads';

let fake: FakeBridge;
const host = document.createElement('div');

beforeAll(() => {
  mountEditorInJsdom(host);
});
afterAll(() => unmountHostEditor(host));

beforeEach(() => {
  fake = installFakeBridge();
  fake.answer('read_note', ({ path }: Record<string, unknown>) => `text of ${path}`);
  fake.answer('path_exists', true);
  fake.answer('clear_recovery_data', null);
  fake.answer('scan_notes', []);
  Object.assign(settings, defaultSettings());
  editor.resetEditor();
  resetEntries();
  Object.assign(app, { contentRoot: '/v', project: null, vaultLoading: false, vaultListed: false, tabs: [], active: null, conflicts: [], navBack: [], navFwd: [], status: '' });
});

async function openTabs(n: number) {
  for (let i = 1; i <= n; i++) await openFile(`/v/${i}.md`);
}

const activeName = () => app.active?.replace('/v/', '');

describe('opening while a vault loads', () => {
  it.each([
    ['not yet listed: the tree is still the old vault\'s', false, []],
    ['listed: its tree is on screen', true, ['/v/a.md']],
  ])('opens a note of a loading vault only once it is %s', async (_, listed, tabs) => {
    Object.assign(app, { vaultLoading: true, vaultListed: listed });
    await openFile('/v/a.md');
    expect(app.tabs.map((t) => t.path)).toEqual(tabs);
  });
});

describe('switching tabs', () => {
  it.each([
    // tabs, active (0 for none), action, active after
    [3, 3, () => cycleTab(1), '1.md'],
    [3, 1, () => cycleTab(-1), '3.md'],
    [3, 0, () => cycleTab(1), '1.md'],
    [3, 0, () => cycleTab(-1), '3.md'],
    [1, 1, () => cycleTab(1), '1.md'],
    [3, 1, () => activateTabByIndex(5), '3.md'],
    [4, 1, () => activateTabByIndex(9), '4.md'],
    [4, 4, () => activateTabByIndex(2), '2.md'],
  ] as const)('%i tabs, tab %i active: %s → %s', async (tabs, active, act, want) => {
    await openTabs(tabs);
    app.active = active === 0 ? null : `/v/${active}.md`;
    act();
    expect(activeName()).toBe(want);
  });
});

describe('closed tabs', () => {
  it('keeps the 30 most recent and reopens the newest that is neither open nor gone', async () => {
    await openTabs(31);
    for (let i = 1; i <= 31; i++) await closeTab(`/v/${i}.md`);
    expect(closedTabStack()).toHaveLength(CLOSED_TABS_MAX);
    expect(closedTabStack()[0]).toBe('/v/2.md');

    await openFile('/v/30.md');
    fake.answer('path_exists', ({ path }: Record<string, unknown>) => path !== '/v/31.md');
    await reopenClosedTab();
    // 31 vanished and 30 is open: 29 comes back.
    expect(activeName()).toBe('29.md');
    expect(app.tabs.map((t) => t.path)).toEqual(['/v/30.md', '/v/29.md']);
  });

  it('keeps a tab whose write fails open, marked, with its text in a recovery entry', async () => {
    await openFile('/v/1.md');
    const view = editor.editorView()!;
    view.dispatch({ changes: { from: 0, insert: 'typed ' } });
    fake.fail('write_note', 'Permission denied (os error 13)');
    fake.answer('save_recovery_data', null).answer('save_crash_report', null);
    await closeTab('/v/1.md');
    expect(app.tabs.map((t) => [t.path, t.saveFailed])).toEqual([['/v/1.md', true]]);
    expect(app.status).toBe('Wexa could not save this entry. Your text is still here.');
    expect(fake.callsOf('save_recovery_data')[0].args.value).toMatchObject({
      originalPath: '/v/1.md',
      content: 'typed text of /v/1.md',
      reason: 'save-failed',
    });
    expect(editor.currentText('/v/1.md')).toBe('typed text of /v/1.md');
  });

  it('says the text is not protected when its recovery entry cannot be stored either', async () => {
    await openFile('/v/1.md');
    editor.editorView()!.dispatch({ changes: { from: 0, insert: 'typed ' } });
    fake.fail('write_note', 'There is no space left on the disk.');
    fake.fail('save_recovery_data', 'There is no space left on the disk.').answer('save_crash_report', null);
    await closeTab('/v/1.md');
    expect(app.tabs.map((t) => [t.path, t.saveFailed])).toEqual([['/v/1.md', true]]);
    expect(app.status).toBe('Could not keep a recovery copy of 1.md: The disk is full. Its unsaved text is not protected until it is saved.');
  });
});

describe('saving', () => {
  it.each([
    ['yesterday', '2024-03-04', '2024-03-05'],
    ['today with a time', '2024-03-05 09:12', '2024-03-05 09:12'],
  ])("stamps the collection's modified field when it holds %s's date", async (_name, before, after) => {
    const now = new Date(2024, 2, 5, 15, 0, 0);
    vi.useFakeTimers({ toFake: ['Date'], now });
    try {
      settings.stampModifiedOnSave = true;
      app.contentTypes = [{ id: 'blog', name: 'Blog', folder: 'blog', modifiedField: 'updated' }] as never;
      fake.answer('read_note', () => `---\ntitle: A\nupdated: ${before}\n---\nBody\n`);
      fake.answer('write_note', null);
      await openFile('/v/blog/a.md');
      editor.editorView()!.dispatch({ changes: { from: editor.editorView()!.state.doc.length, insert: 'more\n' } });
      expect(await savePath('/v/blog/a.md', true)).toBe(true);
      expect(fake.callsOf('write_note')[0].args.content).toBe(`---\ntitle: A\nupdated: ${after}\n---\nBody\nmore\n`);
      expect(app.tabs[0].dirty).toBe(false);
    } finally {
      vi.useRealTimers();
      app.contentTypes = [];
    }
  });


  it('leaves the tab clean when the notes index reloads while the write is under way', async () => {
    await openFile('/v/1.md');
    editor.editorView()!.dispatch({ changes: { from: 0, insert: 'typed ' } });
    let finishWrite = () => {};
    fake.answer('write_note', () => new Promise<null>((resolve) => (finishWrite = () => resolve(null))));
    const saving = savePath('/v/1.md', false);
    await refreshIndex();
    expect(fake.callsOf('write_note')).toHaveLength(1);
    finishWrite();
    expect(await saving).toBe(true);
    expect(app.tabs.map((t) => [t.path, t.dirty])).toEqual([['/v/1.md', false]]);
  });
});

describe('saves of one path', () => {
  it('never let an older text overtake a newer one, however the host orders the writes', async () => {
    let disk = '';
    const pending: (() => void)[] = [];
    fake.answer('write_note', ({ content }: Record<string, unknown>) =>
      new Promise<null>((resolve) => pending.push(() => ((disk = String(content)), resolve(null)))));
    await openFile('/v/1.md');
    const view = editor.editorView()!;
    const type = (text: string) => view.dispatch({ changes: { from: view.state.doc.length, insert: text } });
    for (let round = 0; round < 1000; round++) {
      type(`a${round} `);
      const autosave = savePath('/v/1.md', true);
      type(`b${round} `);
      const keyed = savePath('/v/1.md', false);
      let done = false;
      void Promise.all([autosave, keyed]).then(() => (done = true));
      // The host answers the newest write it holds first.
      while (!done) {
        await new Promise((r) => setTimeout(r, 0));
        pending.pop()?.();
      }
      expect(disk, `round ${round}`).toBe(view.state.doc.toString());
      expect(app.tabs[0].dirty).toBe(false);
    }
  }, 120_000);
});

describe('reloading the active entry', () => {
  it('asks before dropping edits that cannot be saved, and keeps them when declined', async () => {
    await openFile('/v/1.md');
    editor.editorView()!.dispatch({ changes: { from: 0, insert: 'mine ' } });
    fake.fail('write_note', 'disk quota exceeded').answer('save_recovery_data', null).answer('save_crash_report', null);
    const reads = fake.callsOf('read_note').length;
    const done = reloadActive();
    for (let i = 0; i < 20 && !dialogs.confirm; i++) await tick();
    expect(dialogs.confirm?.request).toMatchObject({
      title: 'Reload entry',
      message: 'Reload from disk? Unsaved changes in this entry will be lost.',
      okLabel: 'Reload',
      danger: true,
    });
    dialogs.confirm!.answer(false);
    await done;
    expect(editor.currentText('/v/1.md')).toBe('mine text of /v/1.md');
    expect(fake.callsOf('read_note')).toHaveLength(reads);
  });
});

describe('closing a changed tab whose file is gone', () => {
  it.each([
    // answer, files written back, tabs left, recovery cleared
    [true, 1, 0, true],
    [false, 0, 1, false],
    ['other', 0, 0, true],
  ] as const)('answered %s: %i written back, %i tab left', async (answer, writes, left, cleared) => {
    await openFile('/v/1.md');
    editor.editorView()!.dispatch({ changes: { from: 0, insert: 'mine ' } });
    app.tabs[0].missing = true;
    app.tabs[0].dirty = true;
    fake.answer('recreate_note', null);
    const done = closeTab('/v/1.md');
    for (let i = 0; i < 20 && !dialogs.confirm; i++) await tick();
    expect(dialogs.confirm?.request).toMatchObject({
      title: 'Write a removed file back?',
      okLabel: 'Write it back',
      cancelLabel: 'Keep it open',
      otherLabel: 'Close without saving',
    });
    dialogs.confirm!.answer(answer);
    await done;
    expect(fake.callsOf('recreate_note')).toHaveLength(writes);
    expect(fake.callsOf('write_note')).toEqual([]);
    expect(app.tabs).toHaveLength(left);
    expect(fake.callsOf('clear_recovery_data').length > 0).toBe(cleared);
  });
});

describe('opening', () => {
  it('refuses a file outside the vault and the project without reading it', async () => {
    await openFile('/elsewhere/a.md');
    expect(app.status).toBe('That file is not in the current vault');
    expect(app.tabs).toEqual([]);
    expect(fake.callsOf('read_note')).toEqual([]);
  });
});

describe('opens whose reads answer out of order', () => {
  // Every read waits for the test: `a` answers the read of /v/a.md, `!a` fails it.
  let reads: Map<string, HeldRead>;
  beforeEach(() => {
    reads = holdReads(fake);
  });
  const settled = () => new Promise((r) => setTimeout(r, 0));
  const strip = () => app.tabs.map((t) => t.path.replace('/v/', '').replace(/\.md$/, '')).join(' ');
  const shown = () => app.active?.replace('/v/', '').replace(/\.md$/, '') ?? '-';
  // The file whose text the editor view holds.
  const inView = () => /^text of (.*)$/.exec(editor.editorView()!.state.doc.toString())?.[1] ?? '-';

  // Steps: `+a` opens /v/a.md, `a` answers its read, `!a` fails it, `>a` clicks its tab; after
  // each step the tab strip and the active tab (- for none), which the editor view shows.
  it.each([
    ['B answers before A', ['+a → | -', '+b → | -', 'b → b | b', 'a → a b | b']],
    ['A hangs', ['+a → | -', '+b → | -', 'b → b | b']],
    ['A fails', ['+a → | -', '+b → | -', '!a → | -', 'b → b | b']],
    ['B fails while A reads', ['+a → | -', '+b → | -', '!b → | -', 'a → a | a']],
    ['three opens', ['+a → | -', '+b → | -', '+c → | -', 'c → c | c', 'a → a c | c', 'b → a b c | c']],
    ['the same file twice', ['+a → | -', '+a → | -', 'a → a | a']],
    ['A again after B', ['+a → | -', '+b → | -', '+a → | -', 'b → b | -', 'a → a b | a']],
    ['an open tab asked for while A reads', ['+x → | -', 'x → x | x', '+y → x | x', 'y → x y | y', '+a → x y | y', '+x → x y | x', 'a → x y a | x']],
    ['a tab clicked while A reads', ['+x → | -', 'x → x | x', '+y → x | x', 'y → x y | y', '+a → x y | y', '>x → x y | x', 'a → x y a | x']],
  ])('%s', async (_name, steps) => {
    for (const step of steps) {
      const [action, want] = step.split(' → ');
      const name = action.replace(/^[+!>]/, '');
      if (action.startsWith('+')) void openFile(`/v/${name}.md`);
      else if (action.startsWith('>')) activateTab(`/v/${name}.md`);
      else if (action.startsWith('!')) reads.get(name)!.fail();
      else reads.get(name)!.answer();
      await settled();
      expect(`${strip()} | ${shown()}`.trim(), step).toBe(want.trim());
      expect(inView(), step).toBe(shown());
      if (action.startsWith('!')) expect(app.status).toBe(`Cannot open file: cannot read ${name}`);
    }
    const read = fake.callsOf('read_note').map((c) => c.args.path);
    expect(new Set(read).size).toBe(read.length);
    for (const tab of app.tabs) expect(editor.currentText(tab.path)).toBe(`text of ${strip().split(' ')[app.tabs.indexOf(tab)]}`);
  });

});

describe('the failed-save sentence', () => {
  it.each([
    ['', 'Wexa could not save this entry. Your text is still here.'],
    ['Permission denied (os error 13)', 'Wexa could not save this entry. Your text is still here.'],
    ['disk quota exceeded', 'disk quota exceeded Your text is still here.'],
    ['Could not write \\\\?\\C:\\v\\a.md', 'Could not write C:\\v\\a.md Your text is still here.'],
  ])('%j → %j', (error, want) => {
    expect(saveErrorText(new Error(error))).toBe(want);
  });
});
