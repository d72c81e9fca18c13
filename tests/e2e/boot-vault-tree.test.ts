// Opening the start-up folder in the real app page: the file tree shows from the one listing of
// the vault while the rest of the load is still under way, the main column holding the splash
// until the load has ended.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, tempDir, type Host } from './support/host';
import { appPage, callsOf, routeCommands, splashText } from './app-page';

let browser: Browser;
let host: Host;
let vault: { path: string; remove: () => Promise<void> };
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

describe('opening the start-up folder', () => {
  it('shows the tree from the first listing while the notes are still being scanned', async () => {
    vault = await tempDir('wexa-e2e-tree-');
    await mkdir(join(vault.path, 'posts'));
    await writeFile(join(vault.path, 'posts', 'first.md'), '---\ntitle: First\n---\n\nBody.\n');
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    let releaseScan!: () => void;
    const scanHeld = new Promise<void>((r) => (releaseScan = r));
    await routeCommands(app.page, async (cmd) => {
      if (cmd === 'scan_notes') await scanHeld;
    });
    await app.page.goto(host.url);

    const row = app.page.locator('.wx-tree-row', { hasText: 'posts' });
    await row.waitFor({ state: 'visible' });
    expect(callsOf(app.calls, 'scan_notes')).toHaveLength(1);
    // The tree is drawn beside the splash of the load, which holds the main column only.
    expect(await splashText(app.page)).toBe('Loading project…');
    expect(await app.page.locator('.wx-main-column .wx-boot-splash').count()).toBe(1);

    releaseScan();
    await app.page.waitForFunction(() => document.querySelector('.wx-boot-splash') === null);
    await expect.poll(() => row.isVisible()).toBe(true);
    expect(callsOf(app.calls, 'list_vault')).toHaveLength(1);
    expect(app.errors).toEqual([]);
  });
});
