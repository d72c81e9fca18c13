// A vault holding a chain of folders 10,000 deep, as a cloned repository can, opened in the real
// app on the real core: the tree comes up saying that the folders past the bound are not shown,
// the page keeps answering and throws nothing, and the notes near the top open as usual.
import { execFileSync } from 'node:child_process';
import { mkdirSync, renameSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage } from './app-page';
import { makeVault, row, treeLabels, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

const DEPTH = 10_000;

/// Makes `<vault>/deep`, `depth` folders named d one inside the other, a note in each. Built from
/// the bottom up, each level moved into a new one by a short path: the chain's own paths are far
/// longer than the system takes.
function makeChain(at: string, depth: number) {
  const top = join(at, 'deep');
  mkdirSync(top);
  writeFileSync(join(top, 'n.md'), '# n\n');
  for (let level = 1; level < depth; level++) {
    const up = join(at, 'up');
    mkdirSync(up);
    writeFileSync(join(up, 'n.md'), '# n\n');
    renameSync(top, join(up, 'd'));
    renameSync(up, top);
  }
}

describe('a deep folder chain', () => {
  it('opens the vault with its tree, and the page keeps answering', async () => {
    vault = await makeVault({ 'a.md': '# A\n\nThe first note.\n' });
    makeChain(vault.path, DEPTH);
    const removeVault = vault.remove;
    // rm walks by descriptor, where a removal by path stops at the system's path length.
    vault.remove = async () => {
      execFileSync('rm', ['-rf', '--', vault.path]);
      await removeVault();
    };

    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const page = app.page;
    await page.goto(host.url);
    await waitForTree(app);
    await expect.poll(() => treeLabels(page), { timeout: 20_000 }).toEqual(expect.arrayContaining(['a', 'deep']));
    expect(await page.locator('.wx-boot-splash').count()).toBe(0);
    // What lies past the bound is not shown, and the tree says so.
    expect(await page.locator('.wx-tree-note').textContent()).toBe(
      'Folders more than 256 levels deep are not shown, searched or rewritten.',
    );
    await page.screenshot({ path: join(tmpdir(), 'wexa-deep-folders.png') });

    // The top folder starts open; open the chain a few levels further, then the note at the top.
    for (let path = `${vault.path}/deep/d`; path.length < `${vault.path}/deep/d/d/d`.length; path += '/d')
      await row(page, path).locator('.wx-tree-chevron').click();
    await expect.poll(() => row(page, `${vault.path}/deep/d/d/d`).count()).toBe(1);
    await row(page, `${vault.path}/a.md`).click();
    await expect.poll(() => page.textContent('.wx-tab.is-active .wx-tab-label')).toBe('a');
    expect(app.errors).toEqual([]);
  });
});
