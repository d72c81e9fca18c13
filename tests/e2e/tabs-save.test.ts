// Saving and closing in the real app over the real core: autosave after the last key, Ctrl+S,
// line endings kept, a failed save that keeps the text, closing that writes first, reopening,
// and the window's close that saves before the window goes.
import { chmod, readFile, rm } from 'node:fs/promises';
import { describe, expect, it, vi } from 'vitest';
import { argsOf, routeCommands, sleep } from './app-page';
import { openFromTree, openTabs, state, tabOf, textOf, typeAtEnd, until, type Tabs, tabsPagePerTest } from './tabs-page';

// Each test starts its own host and page; a busy machine needs more than the default time.
vi.setConfig({ testTimeout: 90_000 });

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const read = (path: string) => readFile(path, 'utf8');

/// Page-clock times of the last key press and of each write_note sent.
async function trackTiming(t: Tabs) {
  await t.page.evaluate(() => {
    const w = window as unknown as { lastKey: number; writes: number[] };
    w.writes = [];
    window.addEventListener('keydown', () => (w.lastKey = performance.now()), true);
    const original = window.fetch.bind(window);
    window.fetch = (input, init) => {
      if (typeof init?.body === 'string' && init.body.includes('"cmd":"write_note"')) w.writes.push(performance.now());
      return original(input, init);
    };
  });
}
const timing = (t: Tabs) =>
  t.page.evaluate(() => {
    const w = window as unknown as { lastKey: number; writes: number[] };
    return { lastKey: w.lastKey, writes: w.writes.slice() };
  });

describe('edit-save', () => {
  it('autosaves after the last key, saves on Ctrl+S, and refuses files outside the vault', async () => {
    t = await openTabs({ 'a.md': 'Hello\n' });
    const A = `${t.V}/a.md`;
    await openFromTree(t.page, A);
    await trackTiming(t);
    await typeAtEnd(t.page, 'typed');
    await until(t.page, (s) => !tabOf(s, A)!.dirty, 'the autosave');
    expect(await read(A)).toBe('Hello\ntyped');
    const { lastKey, writes } = await timing(t);
    expect(writes).toHaveLength(1);
    expect(writes[0] - lastKey).toBeGreaterThanOrEqual(900);
    // The autosave was quiet, and so is a quiet save of the clean tab.
    expect((await state(t.page)).status).toBe('');
    expect(await t.page.evaluate((p) => window.wexaTabs.savePath(p, true), A)).toBe(true);
    expect((await state(t.page)).status).toBe('');
    expect((await timing(t)).writes).toHaveLength(1);

    await t.page.keyboard.type('!');
    await t.page.keyboard.press('Control+s');
    const saved = await until(t.page, (s) => s.status.startsWith('Saved '), 'the save message');
    expect(saved.status).toMatch(/^Saved \d\d:\d\d$/);
    expect(await read(A)).toBe('Hello\ntyped!');
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => s.status === 'Already saved', 'the already-saved message');

    const reads = argsOf(t.calls, 'read_note').length;
    await t.page.evaluate(() => window.wexaTabs.openFile('/etc/hostname'));
    const s = await state(t.page);
    expect(s.status).toBe('That file is not in the current vault');
    expect(s.tabs.map((x) => x.path)).toEqual([A]);
    expect(argsOf(t.calls, 'read_note')).toHaveLength(reads);
    expect(argsOf(t.calls, 'read_file_bytes')).toHaveLength(0);
  });
});

describe('crlf-roundtrip', () => {
  it('writes CR LF on every line of a CR LF note after an edit', async () => {
    t = await openTabs({ 'c.md': 'one\r\ntwo\r\n' });
    const C = `${t.V}/c.md`;
    await openFromTree(t.page, C);
    await typeAtEnd(t.page, 'three');
    await t.page.keyboard.press('Enter');
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => s.status.startsWith('Saved '));
    expect(await read(C)).toBe('one\r\ntwo\r\nthree\r\n');
  });
});

describe('failed-save', () => {
  it('keeps the text, marks the tab and files recovery and a crash report; a later save clears it', async () => {
    t = await openTabs({ 'a.md': 'Hello\n' });
    const A = `${t.V}/a.md`;
    await openFromTree(t.page, A);
    await chmod(A, 0o444);
    await typeAtEnd(t.page, 'kept');
    await t.page.keyboard.press('Control+s');
    const s = await until(t.page, (s) => tabOf(s, A)!.saveFailed, 'the failed-save mark');
    expect(s.status).toMatch(/Your text is still here\.$/);
    await t.page.waitForSelector(`.wx-tab[data-path="${A}"] .wx-tab-failed`);
    expect(argsOf(t.calls, 'save_recovery_data').at(-1)!.value).toMatchObject({ originalPath: A, reason: 'save-failed', content: 'Hello\nkept' });
    expect(argsOf(t.calls, 'save_crash_report').at(-1)!.value).toMatchObject({ context: 'saveActive', activePath: A });
    expect(await textOf(t.page, A)).toBe('Hello\nkept');
    expect(await read(A)).toBe('Hello\n');

    await chmod(A, 0o644);
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => !tabOf(s, A)!.saveFailed && s.status.startsWith('Saved '), 'the mark to go');
    expect(await read(A)).toBe('Hello\nkept');

    // With the core gone the save fails the same way and the text stays.
    t.host.process.kill('SIGKILL');
    await new Promise((r) => t!.host.process.once('exit', r));
    await t.page.keyboard.type(' more');
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => tabOf(s, A)!.saveFailed, 'the failed-save mark without a core');
    expect(await textOf(t.page, A)).toBe('Hello\nkept more');
  });
});

describe('close-and-reopen', () => {
  it('writes a dirty tab before closing it, activates its neighbour, and reopens past a deleted file', async () => {
    t = await openTabs({ 'a.md': 'A\n', 'b.md': 'B\n', 'c.md': 'C\n' });
    const [A, B, C] = ['a', 'b', 'c'].map((n) => `${t!.V}/${n}.md`);
    for (const p of [A, B, C]) await openFromTree(t.page, p);
    await t.page.click(`.wx-tab[data-path="${B}"] .wx-tab-label`);
    await until(t.page, (s) => s.active === B);
    await typeAtEnd(t.page, 'edited');
    await t.page.keyboard.press('Control+w');
    await until(t.page, (s) => s.tabs.length === 2, 'b to close');
    expect(await read(B)).toBe('B\nedited');
    expect((await state(t.page)).active).toBe(C);

    await t.page.keyboard.press('Control+w');
    await until(t.page, (s) => s.tabs.length === 1 && s.active === A);
    await t.page.keyboard.press('Control+w');
    const empty = await until(t.page, (s) => s.tabs.length === 0);
    expect(empty.active).toBeNull();
    // The vault's notes have a content type, so the home view takes over.
    expect(empty.view).toBe('dashboard');

    // a was closed last but is gone now: c comes back.
    await rm(A);
    await t.page.keyboard.press('Control+Shift+T');
    await until(t.page, (s) => s.active === C, 'c to come back');
    expect((await state(t.page)).tabs.map((x) => x.path)).toEqual([C]);
  });
});

describe('window-close', () => {
  it('writes the dirty tab before the window is destroyed', async () => {
    t = await openTabs({ 'a.md': 'Hello\n' });
    const A = `${t.V}/a.md`;
    let onDisk: string | null = null;
    await routeCommands(t.page, async (cmd) => {
      if (cmd === 'plugin:window|destroy') onDisk = await read(A);
    });
    await openFromTree(t.page, A);
    await typeAtEnd(t.page, 'last words');
    await t.host.call('test_emit', { event: 'close-requested', payload: null });
    for (let i = 0; i < 200 && onDisk === null; i++) await sleep(25);
    expect(onDisk).toBe('Hello\nlast words');
    // The backup stored before saving was cleared by the save.
    expect(argsOf(t.calls, 'save_recovery_data').map((a) => (a.value as { reason: string }).reason)).toEqual(['backup']);
    expect(argsOf(t.calls, 'clear_recovery_data').map((a) => a.originalPath)).toContain(A);
  });
});

