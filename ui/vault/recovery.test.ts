// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountEditorInJsdom, unmountHostEditor } from '../editor/testing/editor-host';
import * as editor from '../editor/host/host';
import { app, type RecoveryEntry } from '../core/state.svelte';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { installTabs } from './install-tabs';
import { openFile } from './entries';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { installCrashHandlers, reportCrash } from '../prefs/crash';
import { backup, backupAge, backupPreview, clear, offerRecovery, recoverEntry, recoveryReset } from '../prefs/recovery.svelte';

let fake: FakeBridge;
const host = document.createElement('div');
let disk: Record<string, string>;

beforeAll(() => {
  mountEditorInJsdom(host);
  installTabs();
  installCrashHandlers();
});
afterAll(() => unmountHostEditor(host));

beforeEach(async () => {
  // The previous test's note goes first, so what its closing sends is not counted here.
  editor.resetEditor();
  recoveryReset();
  await new Promise((r) => setTimeout(r, 0));
  disk = { '/v/a.md': 'saved text\n' };
  fake = installFakeBridge()
    .answer('read_note', ({ path }: Record<string, unknown>) => {
      if (!(String(path) in disk)) throw new Error('a.md is no longer where Wexa left it.');
      return disk[String(path)];
    })
    .answer('path_exists', ({ path }: Record<string, unknown>) => String(path) in disk)
    .answer('save_recovery_data', null)
    .answer('clear_recovery_data', null)
    .answer('save_crash_report', null)
    .answer('recreate_note', ({ path, content }: Record<string, unknown>) => void (disk[String(path)] = String(content)))
    .answer('write_note', ({ path, content }: Record<string, unknown>) => void (disk[String(path)] = String(content)))
    .answer('scan_notes', []);
  Object.assign(settings, defaultSettings());
  Object.assign(app, { contentRoot: '/v', project: null, vaultLoading: false, tabs: [], active: null, recovery: [], status: '' });
});

const saved = () => fake.callsOf('save_recovery_data').map((c) => c.args.value as RecoveryEntry);
const cleared = () => fake.callsOf('clear_recovery_data').map((c) => c.args.originalPath);

function typeInActive(text: string) {
  const view = editor.editorView()!;
  view.dispatch({ changes: { from: view.state.doc.length, insert: text }, userEvent: 'input.type' });
}

describe('backups', () => {
  it('stores nothing without a vault or a note, nor the text stored last', async () => {
    await backup('backup', null, 'x');
    app.contentRoot = null;
    await backup('backup', '/v/a.md', 'x');
    app.contentRoot = '/v';
    await backup('backup', '/v/a.md', 'one');
    await backup('backup', '/v/b.md', 'one');
    await backup('save-failed', '/v/b.md', 'one');
    expect(saved().map((e) => [e.originalPath, e.reason, e.vault, e.fileName])).toEqual([
      ['/v/a.md', 'backup', '/v', 'a.md'],
      ['/v/b.md', 'save-failed', '/v', 'b.md'],
    ]);
    expect(saved()[0].timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('tries again after a failed store', async () => {
    fake.fail('save_recovery_data', 'There is no space left on the disk.');
    await backup('backup', '/v/a.md', 'one');
    fake.answer('save_recovery_data', null);
    await backup('backup', '/v/a.md', 'one');
    expect(saved()).toHaveLength(2);
  });

  it('a failed store says the unsaved text is not protected, once until a store lands', async () => {
    const said: string[] = [];
    fake.fail('save_recovery_data', 'There is no space left on the disk.');
    await backup('backup', '/v/a.md', 'one');
    said.push(app.status);
    app.status = '';
    await backup('backup', '/v/a.md', 'one');
    said.push(app.status);
    fake.answer('save_recovery_data', null);
    await backup('backup', '/v/a.md', 'two');
    fake.fail('save_recovery_data', 'a.json is read-only or in use by another program.');
    await backup('backup', '/v/a.md', 'three');
    said.push(app.status);
    expect(said).toEqual([
      'Could not keep a recovery copy of a.md: The disk is full. Its unsaved text is not protected until it is saved.',
      '',
      'Could not keep a recovery copy of a.md: a.json is read-only or in use by another program. Its unsaved text is not protected until it is saved.',
    ]);
  });

  it('clears after a backup still under way, so a saved note keeps no entry', async () => {
    const store = new Set<string>();
    fake
      .answer('save_recovery_data', ({ value }: Record<string, unknown>) =>
        new Promise((r) => setTimeout(() => r(void store.add((value as RecoveryEntry).originalPath)), 30)),
      )
      .answer('clear_recovery_data', ({ originalPath }: Record<string, unknown>) => void store.delete(String(originalPath)));
    const stored = backup('backup', '/v/a.md', 'unsaved text');
    await clear('/v/a.md');
    await stored;
    expect(store.size).toBe(0);
  });

  it('backs up the active note every 10 s while it is dirty', async () => {
    vi.useFakeTimers();
    try {
      const { startRecoveryTimer } = await import('../prefs/recovery.svelte');
      startRecoveryTimer();
      // The autosave's write never lands, so the note stays dirty.
      fake.hold('write_note');
      await openFile('/v/a.md');
      await vi.advanceTimersByTimeAsync(10_000);
      expect(saved()).toHaveLength(0);
      typeInActive('more');
      await vi.advanceTimersByTimeAsync(10_000);
      await vi.advanceTimersByTimeAsync(10_000);
      expect(saved().map((e) => e.content)).toEqual(['saved text\nmore']);
    } finally {
      recoveryReset();
      vi.useRealTimers();
    }
  });
});

describe('the check at vault open', () => {
  const entry = (p: Partial<RecoveryEntry>) => ({
    timestamp: '2026-12-16T08:00:00.000Z',
    originalPath: '/v/a.md',
    vault: '/v',
    content: 'unsaved',
    fileName: 'a.md',
    reason: 'backup',
    ...p,
  });

  it('clears blank and already-saved entries, leaves other vaults, offers the rest', async () => {
    disk['/v/crlf.md'] = '\uFEFFline one\r\nline two\r\n';
    disk['/v/b.md'] = 'old';
    fake.answer('list_recovery_data', [
      entry({ originalPath: '/v/blank.md', content: '  \n' }),
      entry({ originalPath: '/w/a.md', vault: '/w' }),
      entry({ originalPath: '/v/Notes/a.md', vault: '/v/Notes' }),
      entry({ originalPath: '/v/crlf.md', content: 'line one\nline two' }),
      entry({ originalPath: '/v/b.md', content: 'new', fileName: 'b.md' }),
    ]);
    app.contentRoot = '/v';
    await offerRecovery('/v');
    expect(cleared()).toEqual(['/v/blank.md', '/v/crlf.md']);
    expect(app.recovery.map((e) => e.originalPath)).toEqual(['/v/b.md']);
    expect(app.status).toBe('');
  });

  it('names notes that are gone when nothing is offered', async () => {
    fake.answer(
      'list_recovery_data',
      ['a', 'b', 'c', 'd', 'e'].map((n) => entry({ originalPath: `/v/gone/${n}.md`, fileName: `${n}.md` })),
    );
    vi.useFakeTimers();
    try {
      await offerRecovery('/v');
      expect(app.status).toBe('Old backups kept for a.md, b.md, c.md and 2 more, whose files have since moved or gone.');
      expect(cleared()).toEqual([]);
      await vi.advanceTimersByTimeAsync(10_000);
      expect(app.status).toBe('');
    } finally {
      vi.useRealTimers();
    }
  });

  it('stops when the listing fails', async () => {
    fake.fail('list_recovery_data', 'no folder');
    app.recovery = [entry({}) as RecoveryEntry];
    await offerRecovery('/v');
    expect(app.recovery).toHaveLength(1);
  });
});

describe('the dialog texts', () => {
  const now = Date.parse('2026-12-16T10:00:00.000Z');
  it.each([
    [30_000, 'moments ago'],
    [60_000, '1 minute ago'],
    [5 * 60_000, '5 minutes ago'],
    [59.5 * 60_000, '1 hour ago'],
    [5 * 3_600_000, '5 hours ago'],
  ])('%s ms ago reads "%s"', (ago, want) => expect(backupAge(new Date(now - ago).toISOString(), now)).toBe(want));

  it('gives a date for old backups, nothing for a bad time, and the body as preview', () => {
    expect(backupAge('2026-12-01T10:00:00.000Z', now)).toMatch(/2026/);
    expect(backupAge('not a time', now)).toBe('');
    expect(backupPreview('---\ntitle: A\n---\n\n  Body  \n')).toBe('Body');
    expect(backupPreview('x'.repeat(400))).toHaveLength(320);
  });
});

describe('recovering', () => {
  it('loads the backup as one undoable change, leaving the entry until a save', async () => {
    const e = { timestamp: '', originalPath: '/v/a.md', vault: '/v', content: 'backup text\n', fileName: 'a.md', reason: 'backup' } as const;
    app.recovery = [e];
    await recoverEntry(e);
    expect(editor.currentText('/v/a.md')).toBe('backup text\n');
    expect(editor.isDirty('/v/a.md')).toBe(true);
    expect(app.recovery).toEqual([]);
    expect(app.status).toBe('Recovered a.md. Undo to keep the saved version.');
    expect(cleared()).toEqual([]);
    const { undo } = await import('@codemirror/commands');
    undo(editor.editorView()!);
    expect(editor.currentText('/v/a.md')).toBe('saved text\n');
  });

  it('writes a note that is gone back and clears its entry', async () => {
    const e = { timestamp: '', originalPath: '/v/new.md', vault: '/v', content: 'kept\n', fileName: 'new.md', reason: 'crashed' } as const;
    app.recovery = [e];
    await recoverEntry(e);
    expect(disk['/v/new.md']).toBe('kept\n');
    expect(app.status).toBe('Restored new.md, which was no longer on disk.');
    expect(cleared()).toEqual(['/v/new.md']);
    expect(app.active).toBe('/v/new.md');
  });

  it('never writes over a note that is there but will not open, nor one it cannot look for', async () => {
    const e = { timestamp: '', originalPath: '/v/a.md', vault: '/v', content: 'backup text\n', fileName: 'a.md', reason: 'backup' } as const;
    const cases = [
      {
        broken: () => fake.fail('read_note', new Error('Permission denied (os error 13)')),
        status: 'a.md is on disk but could not be opened, so its backup was not loaded. The backup is kept.',
      },
      {
        broken: () => fake.fail('path_exists', new Error('Input/output error (os error 5)')),
        status: 'Could not tell whether a.md is still on disk, so nothing was restored. The backup is kept.',
      },
    ];
    for (const c of cases) {
      c.broken();
      app.recovery = [e];
      await recoverEntry(e);
      expect(disk['/v/a.md']).toBe('saved text\n');
      expect(fake.callsOf('recreate_note')).toEqual([]);
      expect(cleared()).toEqual([]);
      expect(app.status).toBe(c.status);
    }
  });
});

describe('crash reports', () => {
  const reports = () => fake.callsOf('save_crash_report').map((c) => c.args.value as Record<string, unknown>);

  it('reports a thrown text without a stack and an error with one', async () => {
    app.active = '/v/a.md';
    await reportCrash('plain words', 'window.error');
    await reportCrash(new Error('boom'), 'unhandledrejection');
    expect(reports()[0]).toEqual({
      timestamp: expect.any(String),
      message: 'plain words',
      context: 'window.error',
      vault: '/v',
      activePath: '/v/a.md',
    });
    expect(reports()[1]).toMatchObject({ message: 'boom', context: 'unhandledrejection', stack: expect.stringContaining('boom') });
  });

  it('adds a "crashed" entry after an error with the active note dirty, and none for a rejection', async () => {
    await openFile('/v/a.md');
    typeInActive(' edited');
    const rejection = Object.assign(new Event('unhandledrejection'), { reason: new Error('late') });
    window.dispatchEvent(rejection);
    await vi.waitFor(() => expect(reports()).toHaveLength(1));
    expect(saved()).toHaveLength(0);
    window.dispatchEvent(new ErrorEvent('error', { error: new Error('broken'), message: 'broken' }));
    await vi.waitFor(() => expect(saved()).toHaveLength(1));
    expect(reports().map((r) => [r.context, r.message])).toEqual([
      ['unhandledrejection', 'late'],
      ['window.error', 'broken'],
    ]);
    expect(saved()[0]).toMatchObject({ reason: 'crashed', content: 'saved text\n edited' });
    expect(fake.names().indexOf('save_crash_report')).toBeLessThan(fake.names().indexOf('save_recovery_data'));
  });

  it('reports nothing about a failing report', async () => {
    fake.fail('save_crash_report', 'Wexa could not write crash-reports.json.');
    await expect(reportCrash(new Error('x'), 'window.error')).resolves.toBeUndefined();
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.callsOf('save_crash_report')).toHaveLength(1);
  });
});
