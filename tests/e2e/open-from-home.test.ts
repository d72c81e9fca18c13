// No vault: the home screen; "Open folder" takes the folder the dialog answers (--pick) and shows
// its tree; the folder is remembered and listed under "Recent" by its derived name.
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, argsOf, bootToHome } from './app-page';
import { makeVault, treeLabels, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

describe('opening from the home screen', () => {
  it('opens the picked folder, sorted, and lists it under Recent after a reload', async () => {
    vault = await makeVault(
      { 'zeta.md': '# z', 'Banana.md': '# b', 'apple.md': '# a', 'notes/one.md': '# 1', 'Archive/': '' },
      'blog/src/content',
    );
    host = await startHost({ vault: false, args: ['--pick', vault.path] });
    const app = await appPage(browser);
    await bootToHome(app, host);
    expect(await app.page.textContent('.wx-home-hint')).toBe('Point it at a project, a repo, or any folder of markdown.');

    await app.page.click('button:has-text("Open folder")');
    await waitForTree(app);
    // The folders are content types of a plain vault: their notes take titles from file names.
    expect(await treeLabels(app.page)).toEqual(['Archive', 'notes', 'One', 'apple', 'Banana', 'zeta']);
    expect(argsOf(app.calls, 'plugin:dialog|open')).toEqual([{ options: { directory: true, title: 'Open a folder of markdown' } }]);
    await expect
      .poll(() => argsOf(app.calls, 'prefs_set').map((a) => (a.value as { lastVault?: string }).lastVault))
      .toContain(vault.path);
    expect(await app.page.textContent('.wx-vault-name')).toBe('blog');

    // Without a last vault the boot stays on the home screen, which now knows the folder.
    await host.call('prefs_set', { value: { lastVault: null } });
    await app.page.evaluate(() => localStorage.removeItem('wexa.vault'));
    await app.page.reload();
    await app.page.waitForSelector('.wx-home-vault');
    expect(await app.page.$$eval('.wx-home-vault', (els) => els.map((e) => [e.querySelector('.wx-home-name')?.textContent, e.getAttribute('title')]))).toEqual([
      ['blog', vault.path],
    ]);
    expect(app.errors).toEqual([]);
  });
});
