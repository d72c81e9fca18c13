// The folder named at start-up opens by itself; one deleted before the start leaves the home
// screen and the remembered vault alone.
import { rm } from 'node:fs/promises';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, bootToHome, routeCommands, splashText } from './app-page';
import { makeVault, treeLabels, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

describe('the start-up folder', () => {
  it('shows "Loading project…" while it loads, then its tree; listed before scanned', async () => {
    vault = await makeVault({ 'a.md': '# a', 'b.md': '# b' });
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const splashAtList: (string | null)[] = [];
    await routeCommands(app.page, async (cmd) => {
      if (cmd === 'list_vault') splashAtList.push(await splashText(app.page));
    });
    await app.page.goto(host.url);
    await waitForTree(app);
    expect(splashAtList[0]).toBe('Loading project…');
    // Notes of a plain vault without folders belong to its one root type, titled from their names.
    expect(await treeLabels(app.page)).toEqual(['A', 'B']);
    const cmds = app.calls.map((c) => c.cmd);
    expect(cmds.indexOf('startup_vault')).toBeLessThan(cmds.indexOf('list_vault'));
    expect(cmds.indexOf('list_vault')).toBeLessThan(cmds.indexOf('scan_notes'));
    expect(app.errors).toEqual([]);
  });

  it('shows the home screen when the folder is gone, keeping wexa.vault', async () => {
    vault = await makeVault({ 'a.md': '# a' });
    const gone = vault.path;
    await rm(gone, { recursive: true });
    host = await startHost({ vault: gone });
    const app = await appPage(browser);
    await app.page.addInitScript(() => {
      if (!sessionStorage.getItem('seeded')) localStorage.setItem('wexa.vault', '/remembered/vault');
      sessionStorage.setItem('seeded', '1');
    });
    await bootToHome(app, host);
    expect(await app.page.evaluate(() => localStorage.getItem('wexa.vault'))).toBe('/remembered/vault');
    expect(app.errors).toEqual([]);
  });
});
