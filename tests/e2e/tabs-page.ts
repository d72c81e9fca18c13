// Drives the tabs harness page (ui/harness/tabs.html): the whole app over the real core, a real
// temporary vault, the editor host in the pane's place, and window.wexaTabs to read its state.

import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { launchBrowser, openHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { appPage, type AppPage } from './app-page';
import { makeVault, row, type TempVault } from './vault-page';

export type TabState = {
  contentRoot: string | null;
  loading: boolean;
  active: string | null;
  view: string;
  tabs: { path: string; name: string; kind: string; dirty: boolean; missing: boolean; saveFailed: boolean }[];
  status: string;
  conflicts: { path: string; name: string; mine: string; theirs: string }[];
  navBack: string[];
  navFwd: string[];
};

export type Tabs = AppPage & { host: Host; vault: TempVault; V: string; close: () => Promise<void> };

let browser: Browser | null = null;

export async function startBrowser() {
  browser ??= await launchBrowser({ testPages: true });
}

export async function stopBrowser() {
  await browser?.close();
  browser = null;
}

/// The hooks of a file whose tests each open the tabs page: the browser is shared by the file, and
/// after each test the page that `current` names is closed and `forget` clears it.
export function tabsPagePerTest(current: () => Tabs | null, forget: () => void) {
  beforeAll(() => startBrowser(), 120_000);
  afterEach(async () => {
    await current()?.close();
    forget();
  });
  afterAll(() => stopBrowser());
}

/// A fresh host on a vault of `files`, the harness page open on it and the tree shown.
/// `settings` are stored in the preferences before the host starts (a long autosave delay keeps a
/// tab dirty while a test changes its file outside).
export async function openTabs(files: Record<string, string>, settings: Record<string, unknown> = {}): Promise<Tabs> {
  await startBrowser();
  const vault = await makeVault(files);
  const config = join(dirname(vault.path), 'config');
  await mkdir(config, { recursive: true });
  // A site opened here runs no dev server unless a test asks for one.
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual', ...settings } }));
  const host = await startHost({ vault: vault.path, configDir: config });
  const app = await appPage(browser!);
  await openHarness(app.page, host.url, 'tabs');
  await app.page.waitForSelector('.wx-tree');
  await app.page.waitForFunction(() => !window.wexaTabs.state().loading);
  return {
    ...app,
    host,
    vault,
    V: vault.path,
    close: async () => {
      await app.page.close();
      await host.stop();
      await vault.remove();
    },
  };
}

export const state = (page: Page) => page.evaluate(() => window.wexaTabs.state()) as Promise<TabState>;
export const textOf = (page: Page, path: string) => page.evaluate((p) => window.wexaTabs.text(p), path);
export const settled = (page: Page) => page.evaluate(() => window.wexaTabs.settled());

/// Waits until `test` holds for the page's state.
export async function until(page: Page, test: (s: TabState) => boolean, what = 'the state') {
  const deadline = Date.now() + 15_000;
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/// Opens a file by clicking its tree row and waits until it is the active tab.
export async function openFromTree(page: Page, path: string) {
  await row(page, path).click();
  await until(page, (s) => s.active === path, `${path} to be active`);
}

/// Puts the caret at the end of the document and types.
export async function typeAtEnd(page: Page, text: string) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

/// Resolves after the page has read `path` again (an outside change reached it) and handled every
/// event so far. `before` is the number of reads before the change.
export async function afterReread(t: AppPage, path: string, before: number) {
  const deadline = Date.now() + 15_000;
  while (t.calls.filter((c) => c.cmd === 'read_note' && (c.args as { path: string }).path === path).length <= before) {
    if (Date.now() > deadline) throw new Error(`${path} was never read again`);
    await new Promise((r) => setTimeout(r, 25));
  }
  await settled(t.page);
}

export const readsOf = (t: AppPage, path: string) =>
  t.calls.filter((c) => c.cmd === 'read_note' && (c.args as { path: string }).path === path).length;

export const tabOf = (s: TabState, path: string) => s.tabs.find((t) => t.path === path);

