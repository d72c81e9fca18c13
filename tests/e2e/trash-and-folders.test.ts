// Trash, new folders and repairs in the full app over the real core. The Trash is the
// freedesktop one under XDG_DATA_HOME, in a temporary folder on the vault's file system so
// entries move there.
import { afterEach, describe, expect, it } from 'vitest';
import { mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Browser } from './support/browser';
import { tempDir } from './support/host';
import { browserPerFile } from './support/suites';
import { answerPrompt, clickRow, confirmWith, openVault, rowAction, runCommand, statusText, tabPaths, type OpenVault } from './entry-ops-page';
import { row } from './vault-page';

let browser: Browser;
let current: OpenVault | undefined;
let data: { path: string; remove: () => Promise<void> } | undefined;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await current?.close();
  await data?.remove();
  current = data = undefined;
});

const exists = (p: string) =>
  stat(p).then(
    () => true,
    () => false,
  );

async function open(files: Record<string, string>) {
  data = await tempDir('wexa-e2e-data-');
  // A long autosave delay keeps an edit unsaved while the test acts on its note.
  current = await openVault(browser, files, { env: { ...process.env, XDG_DATA_HOME: data.path }, settings: { autosaveMs: 5000 } });
  return current;
}

describe('trash', () => {
  it('takes an open edited note and a folder, closing their tabs', async () => {
    const { page, V } = await open({ 'a.md': '# A\n', 'keep.md': '# Keep\n', 'old/x.md': '# X\n', 'old/y.md': '# Y\n' });
    await row(page, `${V}/keep.md`).click();
    await row(page, `${V}/a.md`).click();
    await page.locator('.wx-tab.is-active[data-path$="/a.md"]').waitFor();
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('typed');

    await runCommand(page, 'Delete current entry');
    expect(await confirmWith(page, 'Move to Trash')).toBe('Move "a.md" to the Trash?');
    await expect.poll(() => statusText(page)).toBe('Moved to Trash');
    expect(await tabPaths(page)).toEqual([`${V}/keep.md`]);
    expect(await exists(`${V}/a.md`)).toBe(false);
    expect(await readFile(join(data!.path, 'Trash/files/a.md'), 'utf8')).toBe('# A\n');
    expect(await readFile(join(data!.path, 'Trash/info/a.md.trashinfo'), 'utf8')).toMatch(/^\[Trash Info\]\nPath=.*a\.md\n/);

    await clickRow(page, V, `${V}/old/x.md`);
    await page.locator('.wx-tab.is-active[data-path$="/old/x.md"]').waitFor();
    await rowAction(page, `${V}/old`, 'Move to Trash');
    expect(await confirmWith(page, 'Move to Trash')).toBe('Move "old" and everything inside it to the Trash?');
    await expect.poll(() => statusText(page)).toBe('Moved old to the Trash');
    expect(await tabPaths(page)).toEqual([`${V}/keep.md`]);
    expect(await readFile(join(data!.path, 'Trash/files/old/y.md'), 'utf8')).toBe('# Y\n');
    expect(await exists(join(data!.path, 'Trash/info/old.trashinfo'))).toBe(true);
    await row(page, `${V}/old`).waitFor({ state: 'detached' });
    expect(current!.errors).toEqual([]);
  });
});

describe('folders', () => {
  it('makes a new folder, and moves misfiled entries back', async () => {
    // Misfiled before the vault opens: put back quietly while it loads.
    const { page, V } = await open({ 'blog/b.md': '# B\n', 'blog/c/index/index.md': '# C\n' });
    await expect.poll(() => exists(`${V}/blog/c/index.md`)).toBe(true);

    await runCommand(page, 'New folder');
    await answerPrompt(page, 'ideas');
    await expect.poll(() => statusText(page)).toBe('Created ideas');
    expect((await stat(`${V}/ideas`)).isDirectory()).toBe(true);

    // Misfiled while the vault is open, and open in a tab.
    await mkdir(`${V}/blog/a/index`, { recursive: true });
    await writeFile(`${V}/blog/a/index/index.md`, '# A\n');
    // The folder holding only its index note is shown as that note.
    await clickRow(page, V, `${V}/blog/a/index`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/blog/a/index/index.md"]`).waitFor();

    await runCommand(page, 'Repair misfiled entries');
    await expect.poll(() => statusText(page)).toBe('Moved 1 misfiled entry back into place');
    expect(await readFile(`${V}/blog/a/index.md`, 'utf8')).toBe('# A\n');
    expect(await exists(`${V}/blog/a/index`)).toBe(false);
    await page.locator(`.wx-tab.is-active[data-path="${V}/blog/a/index.md"]`).waitFor();
    expect(await tabPaths(page)).toEqual([`${V}/blog/a/index.md`]);

    await runCommand(page, 'Repair misfiled entries');
    await expect.poll(() => statusText(page)).toBe('No misfiled entries found.');
  });
});
