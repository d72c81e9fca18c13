// Another program changes a note while the writer types in it: every key typed stays in the
// editor, the focus stays where the writer types, and the other program's text is never written
// over until the writer says so. The question says how the two versions differ, and either answer
// gives the keyboard back to the editor.
import { execFile } from 'node:child_process';
import { readFile, rename, writeFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { describe, expect, it, vi } from 'vitest';
import { openFromTree, openTabs, state, tabOf, until, type Tabs, tabsPagePerTest } from './tabs-page';

vi.setConfig({ testTimeout: 90_000 });

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

const note = '---\ntitle: Brewing\n---\n\n# Brewing\n\n## Where to go\n\nA paragraph about coffee.\n';
const theirs = note.replace('## Where to go', '## Where to travel');
const sentence = ' The V60 brews a clean cup every single morning, and I like it.';

const rewrites: [string, (path: string) => Promise<void>][] = [
  ['sed -i', async (path) => void (await promisify(execFile)('sed', ['-i', 's/## Where to go/## Where to travel/', path]))],
  [
    'a temporary file renamed over it',
    async (path) => {
      await writeFile(`${path}.tmp`, theirs);
      await rename(`${path}.tmp`, path);
    },
  ],
];

const focusInEditor = (t: Tabs) => t.page.evaluate(() => document.activeElement?.closest('.cm-content') != null);

describe('an outside edit while typing', () => {
  it.each(rewrites)('keeps every key and the focus, and asks before writing over %s', async (_how, rewrite) => {
    t = await openTabs({ 'post.md': note });
    const P = `${t.V}/post.md`;
    await openFromTree(t.page, P);
    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+End');
    await t.page.keyboard.press('ArrowUp');
    await t.page.keyboard.press('End');
    // About fifteen keys a second; the other program writes 1.5 s in.
    const outside = new Promise<void>((resolve, reject) => setTimeout(() => rewrite(P).then(resolve, reject), 1500));
    const focusLost: string[] = [];
    for (const key of sentence) {
      await t.page.keyboard.type(key);
      if (!(await focusInEditor(t))) focusLost.push(key);
      await new Promise((r) => setTimeout(r, 50));
    }
    await outside;
    expect(focusLost).toEqual([]);
    const mine = note.replace('coffee.', `coffee.${sentence}`);
    expect(await t.page.evaluate(() => window.wexaTabs.doc())).toBe(mine);

    // The question comes once the typing paused; the file keeps the other program's text.
    await t.page.waitForSelector('.wx-cf-modal');
    expect(await focusInEditor(t)).toBe(true);
    const s = await state(t.page);
    expect(s.conflicts.map((c) => [c.path, c.theirs])).toEqual([[P, theirs]]);
    expect(tabOf(s, P)!.dirty).toBe(true);
    expect(await readFile(P, 'utf8')).toBe(theirs);

    // A key typed while it is shown still lands in the note.
    await t.page.keyboard.type('!');
    expect(await t.page.evaluate(() => window.wexaTabs.doc())).toBe(note.replace('coffee.', `coffee.${sentence}!`));
    expect(await readFile(P, 'utf8')).toBe(theirs);

    await t.page.click('.wx-cf-mine');
    await until(t.page, (s) => s.conflicts.length === 0 && !tabOf(s, P)!.dirty, 'my version to be saved');
    expect(await readFile(P, 'utf8')).toBe(note.replace('coffee.', `coffee.${sentence}!`));
  });

  it('refuses a save that would write over a change the watcher has not reported yet', async () => {
    t = await openTabs({ 'post.md': note }, { autosaveMs: 5000 });
    const P = `${t.V}/post.md`;
    await openFromTree(t.page, P);
    await t.page.click('.cm-content');
    await t.page.keyboard.press('Control+End');
    await t.page.keyboard.type(' mine', { delay: 60 });
    await writeFile(P, theirs);
    await t.page.keyboard.press('Control+s');
    const s = await until(t.page, (s) => s.conflicts.length === 1, 'the conflict');
    expect(s.conflicts[0].theirs).toBe(theirs);
    expect(s.status.startsWith('Saved')).toBe(false);
    expect(await readFile(P, 'utf8')).toBe(theirs);

    // Keeping mine writes over the version shown, and only that one.
    await t.page.click('.wx-cf-mine');
    await until(t.page, (s) => s.conflicts.length === 0 && !tabOf(s, P)!.dirty, 'my version to be saved');
    expect(await readFile(P, 'utf8')).toBe(note + ' mine');
  });

  const lines = Array.from({ length: 20 }, (_, i) => `Line ${i + 1} of the note.`).join('\n');
  const long = `---\ntitle: Lines\n---\n${lines}\n`;
  const typed = ' I typed twenty-two...';
  const appended = ' And the shell appended a sentence of seventy-five characters to this line.';
  it.each([
    ['Keep my version', '.wx-cf-mine', (mine: string) => mine],
    ['Use the version on disk', '.wx-cf-disk', (_mine: string, disk: string) => disk],
  ])('says how the versions differ and, after %s, the next keys land in the note', async (_name, button, kept) => {
    t = await openTabs({ 'post.md': long });
    const P = `${t.V}/post.md`;
    await openFromTree(t.page, P);
    await t.page.locator('.cm-line', { hasText: 'Line 15 of the note.' }).click();
    await t.page.keyboard.press('End');
    // Line 17 of the note's text (the front matter holds three lines before it), 1 s into the typing.
    const shell = new Promise<void>((resolve, reject) =>
      setTimeout(() => void promisify(execFile)('sed', ['-i', `20s/$/${appended}/`, P]).then(() => resolve(), reject), 1000),
    );
    for (const key of typed) {
      await t.page.keyboard.type(key);
      await new Promise((r) => setTimeout(r, 60));
    }
    await shell;
    const disk = long.replace('Line 17 of the note.', `Line 17 of the note.${appended}`);
    expect(await readFile(P, 'utf8')).toBe(disk);
    await t.page.waitForSelector('.wx-cf-modal');
    expect(await t.page.locator('.wx-cf-scale').textContent()).toBe('The versions differ on 2 lines: 75 characters only on disk, 22 only in yours.');

    await t.page.click(button);
    await until(t.page, (s) => s.conflicts.length === 0, 'the question to be answered');
    const mine = long.replace('Line 15 of the note.', `Line 15 of the note.${typed}`);
    const answered = kept(mine, disk);
    await expect.poll(() => t!.page.evaluate(() => window.wexaTabs.doc())).toBe(answered);
    await expect.poll(() => focusInEditor(t!)).toBe(true);
    for (const key of '!?') await t.page.keyboard.type(key);
    const doc = await t.page.evaluate(() => window.wexaTabs.doc());
    expect(doc.length).toBe(answered.length + 2);
    expect(doc.replace('!?', '')).toBe(answered);
  });
});
