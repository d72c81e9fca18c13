// Other programs changing the vault while its notes are open: clean tabs follow at once, a tab
// with unsaved edits asks which version to keep, renames and deletions carry the tabs along,
// and README.md and readme.md stay two files.
import { readFile, rename, rm, writeFile } from 'node:fs/promises';
import { describe, expect, it, vi } from 'vitest';
import { argsOf } from './app-page';
import { afterReread, openFromTree, openTabs, readsOf, settled, state, tabOf, textOf, typeAtEnd, until, type Tabs, tabsPagePerTest } from './tabs-page';

// Each test starts its own host and page; a busy machine needs more than the default time.
vi.setConfig({ testTimeout: 90_000 });

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const lines = (n: number, tag = 'line') => Array.from({ length: n }, (_, i) => `${tag} ${i + 1}`).join('\n');
const slow = { autosaveMs: 5000 };
const dialogShown = (t: Tabs) => t.page.$('.wx-cf-modal').then((e) => e !== null);

describe('outside-edit-clean', () => {
  it('shows the new text in a clean tab, keeps the cursor line, and undo does not bring the old text back', async () => {
    t = await openTabs({ 'a.md': lines(10) + '\n' });
    const A = `${t.V}/a.md`;
    await openFromTree(t.page, A);
    await t.page.evaluate(() => window.wexaTabs.goToLine(5));
    const changed = lines(10).replace('line 8', 'line eight') + '\n';
    await writeFile(A, changed);
    await t.page.waitForFunction((want) => window.wexaTabs.doc() === want, changed);
    expect(await t.page.evaluate(() => window.wexaTabs.cursorLine())).toBe(5);
    await t.page.evaluate(() => window.wexaTabs.undo());
    expect(await t.page.evaluate(() => window.wexaTabs.doc())).toBe(changed);
    const s = await state(t.page);
    expect(s.conflicts).toEqual([]);
    expect(tabOf(s, A)!.dirty).toBe(false);
    expect(await dialogShown(t)).toBe(false);
  });
});

describe('outside-edit-dirty', () => {
  it('asks which version to keep, ignores Escape, and carries out either choice', async () => {
    t = await openTabs({ 'a.md': lines(10) }, slow);
    const A = `${t.V}/a.md`;
    await openFromTree(t.page, A);
    await typeAtEnd(t.page, ' mine');
    await writeFile(A, lines(12));
    await t.page.waitForSelector('.wx-cf-modal');
    expect(await t.page.textContent('.wx-cf-title')).toBe('Changed in two places');
    expect(await t.page.textContent('.wx-cf-name')).toBe('A');
    expect(await t.page.textContent('.wx-cf-scale')).toBe('The versions differ on 3 lines: 14 characters only on disk, 5 only in yours.');
    await t.page.keyboard.press('Escape');
    expect(await dialogShown(t)).toBe(true);

    // Closing the tab is refused while the clash waits.
    await t.page.evaluate((p) => window.wexaTabs.closeTab(p), A);
    const refused = await state(t.page);
    expect(refused.status).toBe('Choose which version of A to keep before closing it.');
    expect(refused.tabs).toHaveLength(1);

    await t.page.click('.wx-cf-mine');
    await until(t.page, (s) => s.conflicts.length === 0 && !tabOf(s, A)!.dirty, 'my version to be saved');
    expect(await readFile(A, 'utf8')).toBe(lines(10) + ' mine');

    await typeAtEnd(t.page, ' again');
    await writeFile(A, 'from the other program\n');
    await t.page.waitForSelector('.wx-cf-modal');
    const clears = argsOf(t.calls, 'clear_recovery_data').length;
    await t.page.click('.wx-cf-disk');
    await until(t.page, (s) => s.conflicts.length === 0);
    expect(await t.page.evaluate(() => window.wexaTabs.doc())).toBe('from the other program\n');
    expect(argsOf(t.calls, 'clear_recovery_data').slice(clears).map((a) => a.originalPath)).toEqual([A]);
    expect(tabOf(await state(t.page), A)!.dirty).toBe(false);
    expect(await readFile(A, 'utf8')).toBe('from the other program\n');
  });
});

describe('outside-same-text', () => {
  it.each([
    ['its last saved text', 'Hello\nworld\n'],
    ['only CR LF changed', 'Hello\r\nworld\r\n'],
  ])('leaves the edits of a dirty tab alone when its file is rewritten with %s', async (_what, disk) => {
    t = await openTabs({ 'a.md': 'Hello\nworld\n' }, slow);
    const A = `${t.V}/a.md`;
    await openFromTree(t.page, A);
    await typeAtEnd(t.page, 'more');
    const before = readsOf(t, A);
    await writeFile(A, disk);
    await afterReread(t, A, before);
    const s = await state(t.page);
    expect(s.conflicts).toEqual([]);
    expect(await dialogShown(t)).toBe(false);
    expect(await textOf(t.page, A)).toBe('Hello\nworld\nmore');
    expect(tabOf(s, A)!.dirty).toBe(true);
  });
});

describe('outside-rename-delete', () => {
  it('follows renames of files and folders, marks deleted tabs, and unmarks them when the file returns', async () => {
    t = await openTabs({ 'a.md': 'A\n', 'docs/x.md': 'X\n', 'docs/y.md': 'Y\n', 'c.md': 'C\n' }, slow);
    const V = t.V;
    for (const p of ['docs/x.md', 'docs/y.md', 'c.md', 'a.md']) await openFromTree(t.page, `${V}/${p}`);
    await typeAtEnd(t.page, 'edited');
    const history = (await state(t.page)).navBack;
    expect(history).toEqual([`${V}/docs/x.md`, `${V}/docs/y.md`, `${V}/c.md`]);

    await rename(`${V}/a.md`, `${V}/b.md`);
    let s = await until(t.page, (s) => s.active === `${V}/b.md`, 'the tab to follow the rename');
    expect(tabOf(s, `${V}/b.md`)!.dirty).toBe(true);
    expect(await textOf(t.page, `${V}/b.md`)).toBe('A\nedited');
    expect(s.navBack).toEqual(history);

    await rename(`${V}/docs`, `${V}/guide`);
    s = await until(t.page, (s) => s.tabs.some((x) => x.path === `${V}/guide/x.md`), 'the folder rename');
    expect(s.tabs.map((x) => x.path)).toEqual([`${V}/guide/x.md`, `${V}/guide/y.md`, `${V}/c.md`, `${V}/b.md`]);
    expect(s.navBack).toEqual([`${V}/guide/x.md`, `${V}/guide/y.md`, `${V}/c.md`]);
    // The edits moved with the tab and still save to the file's new place.
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => s.status.startsWith('Saved '));
    expect(await readFile(`${V}/b.md`, 'utf8')).toBe('A\nedited');

    await rm(`${V}/c.md`);
    await until(t.page, (s) => tabOf(s, `${V}/c.md`)!.missing, 'the deleted mark');
    await t.page.waitForSelector(`.wx-tab.is-missing[data-path="${V}/c.md"]`);
    await t.page.waitForSelector(`.wx-tree-row[data-path="${V}/c.md"]`, { state: 'detached' });
    await t.page.click(`.wx-tab[data-path="${V}/c.md"] .wx-tab-label`);
    await until(t.page, (s) => s.active === `${V}/c.md`);
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => !tabOf(s, `${V}/c.md`)!.missing, 'the save to write it back');
    expect(await readFile(`${V}/c.md`, 'utf8')).toBe('C\n');
    await t.page.waitForSelector(`.wx-tree-row[data-path="${V}/c.md"]`, { timeout: 5000 });

    await rm(`${V}/c.md`);
    await until(t.page, (s) => tabOf(s, `${V}/c.md`)!.missing);
    await writeFile(`${V}/c.md`, 'C is back\n');
    s = await until(t.page, (s) => !tabOf(s, `${V}/c.md`)!.missing, 'the file to come back');
    await t.page.waitForFunction(() => window.wexaTabs.doc() === 'C is back\n');
    expect(tabOf(s, `${V}/c.md`)!.dirty).toBe(false);
  });
});

describe('case-twins', () => {
  it('keeps README.md and readme.md apart for outside edits and for saves', async () => {
    t = await openTabs({ 'README.md': 'upper\n', 'readme.md': 'lower\n' }, slow);
    const [UP, LOW] = [`${t.V}/README.md`, `${t.V}/readme.md`];
    await openFromTree(t.page, UP);
    await openFromTree(t.page, LOW);
    const before = readsOf(t, LOW);
    await writeFile(LOW, 'lower, changed\n');
    await afterReread(t, LOW, before);
    expect(await textOf(t.page, LOW)).toBe('lower, changed\n');
    expect(await textOf(t.page, UP)).toBe('upper\n');
    expect(readsOf(t, UP)).toBe(1);

    await typeAtEnd(t.page, 'low');
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => !tabOf(s, LOW)!.dirty);
    await t.page.click(`.wx-tab[data-path="${UP}"] .wx-tab-label`);
    await until(t.page, (s) => s.active === UP);
    await typeAtEnd(t.page, 'UP');
    await t.page.keyboard.press('Control+s');
    await until(t.page, (s) => !tabOf(s, UP)!.dirty);
    expect(await readFile(UP, 'utf8')).toBe('upper\nUP');
    expect(await readFile(LOW, 'utf8')).toBe('lower, changed\nlow');
    await settled(t.page);
  });
});


