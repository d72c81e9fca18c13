// A known vault deleted on disk: clicking it on the home screen offers to remove it from the
// list; declining keeps it.
import { rm } from 'node:fs/promises';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, bootToHome } from './app-page';
import { makeVault, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let kept: TempVault;
let gone: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, kept, gone]);

describe('a known vault that is gone', () => {
  it('asks to remove it, keeps it when declined and drops it when confirmed', async () => {
    kept = await makeVault({ 'a.md': '# a' }, 'kept');
    gone = await makeVault({ 'b.md': '# b' }, 'travel');
    await rm(gone.path, { recursive: true });
    host = await startHost({ vault: false });
    await host.call('prefs_set', { value: { recentVaults: [kept.path, gone.path] } });
    const app = await appPage(browser);
    await bootToHome(app, host);
    const names = () => app.page.$$eval('.wx-home-name', (els) => els.map((e) => e.textContent));
    expect(await names()).toEqual(['kept', 'travel']);

    await app.page.click('.wx-home-vault:has-text("travel")');
    await app.page.waitForSelector('.wx-confirm');
    expect(await app.page.textContent('.wx-confirm .wx-modal-title')).toBe('Project not found');
    expect(await app.page.textContent('#wx-confirm-message')).toBe(
      `"travel" could not be opened. It may have been moved, renamed, or deleted.\n\n${gone.path}\n\nRemove it from recent projects?`,
    );
    await app.page.click('.wx-confirm button:has-text("Cancel")');
    await app.page.waitForSelector('.wx-confirm', { state: 'detached' });
    expect(await names()).toEqual(['kept', 'travel']);

    await app.page.click('.wx-home-vault:has-text("travel")');
    await app.page.click('.wx-confirm button:has-text("Remove from recents")');
    await expect.poll(names).toEqual(['kept']);
    expect(app.errors).toEqual([]);
  });
});
