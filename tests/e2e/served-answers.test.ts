// The host serves the preferences and the start-up folder in the page itself: the boot paints
// and opens the folder without asking for either, sees exactly what the file holds (a value that
// looks like the end of the block included), and a write made before the page loads is in it.
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, callsOf, type AppPage } from './app-page';
import { makeVault, treeLabels, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

const hostile = '</script><img id="broke-out" src="x"><!-- <script> & </SCRIPT >';

async function bootWith(commitTemplate: string): Promise<AppPage> {
  expect(await host.call('prefs_set', { value: { settings: { hasOnboarded: true, commitTemplate } } })).toEqual({ ok: null });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  return app;
}

const seenTemplate = (app: AppPage) =>
  app.page.evaluate(() => (JSON.parse(localStorage.getItem('wexa.settings') ?? '{}') as { commitTemplate?: string }).commitTemplate);

describe('answers served in the page', () => {
  it('boot without asking, keep a hostile value whole, and carry a write made before the page loaded', async () => {
    vault = await makeVault({ 'a.md': '# a' });
    host = await startHost({ vault: vault.path });

    const first = await bootWith(hostile);
    expect(await treeLabels(first.page)).toEqual(['A']);
    expect(await seenTemplate(first)).toBe(hostile);
    expect(await first.page.evaluate(() => document.getElementById('broke-out'))).toBeNull();
    expect(await first.page.evaluate(() => document.getElementById('wexa-served-answers'))).toBeNull();
    expect(callsOf(first.calls, 'prefs_get')).toEqual([]);
    expect(callsOf(first.calls, 'startup_vault')).toEqual([]);
    expect(first.errors).toEqual([]);
    await first.page.close();

    const second = await bootWith('Publish {{title}}');
    expect(await seenTemplate(second)).toBe('Publish {{title}}');
    expect(callsOf(second.calls, 'prefs_get')).toEqual([]);
    expect(second.errors).toEqual([]);
  });
});
