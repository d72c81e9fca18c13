// Opens a temporary vault (a copy of a fixture site, or a folder of files) in the full app over
// the real core, for the suites of entry operations; waits until the vault has finished loading.

import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import type { Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { appPage, type AppPage } from './app-page';
import { copyFixture, makeVault, waitForTree, type TempVault } from './vault-page';

export type OpenVault = AppPage & { host: Host; vault: TempVault; V: string; close: () => Promise<void> };

/// `files` are written over the copy of `fixture` (or make up the whole vault without one).
export async function openVault(
  browser: Browser,
  files: Record<string, string>,
  opts: { fixture?: string; env?: NodeJS.ProcessEnv; settings?: Record<string, unknown> } = {},
): Promise<OpenVault> {
  const vault = opts.fixture ? await copyFixture(opts.fixture) : await makeVault({});
  for (const [rel, text] of Object.entries(files)) {
    const full = join(vault.path, rel);
    if (rel.endsWith('/')) await mkdir(full, { recursive: true });
    else {
      await mkdir(dirname(full), { recursive: true });
      await writeFile(full, text);
    }
  }
  const config = join(dirname(vault.path), 'config');
  await mkdir(config, { recursive: true });
  // A site opened here runs no dev server, so no question about running it covers the page.
  const settings = { hasOnboarded: true, devServerPolicy: 'manual', ...opts.settings };
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings }));
  const host = await startHost({ vault: vault.path, configDir: config, env: opts.env });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  // Keys and actions wait for the whole load: the collections are learned late in it.
  await app.page.waitForSelector('.wx-boot-splash', { state: 'detached' });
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

/// Runs a palette command by its name.
export async function runCommand(page: AppPage['page'], name: string) {
  await page.keyboard.press('Control+p');
  const input = page.locator('.wx-cp-input');
  await input.fill(name);
  await page.locator('.wx-cp-row.is-selected .wx-cp-name', { hasText: name }).waitFor();
  await page.keyboard.press('Enter');
}

/// Opens a tree row's context menu and picks an entry.
export async function rowAction(page: AppPage['page'], path: string, label: string) {
  await page.locator(`.wx-tree-row[data-path="${path}"]`).click({ button: 'right' });
  await page.locator('.wx-context-menu .wx-menu-item', { hasText: label }).click();
}

/// Answers the open confirmation with its OK button, after checking its text.
export async function confirmWith(page: AppPage['page'], ok: string): Promise<string> {
  const box = page.locator('.wx-confirm');
  await box.waitFor();
  const text = (await box.locator('.wx-modal-detail').textContent()) ?? '';
  await box.locator('.wx-btn-primary', { hasText: ok }).click();
  await box.waitFor({ state: 'detached' });
  return text;
}

/// Types into the open prompt and presses Enter.
export async function answerPrompt(page: AppPage['page'], text: string) {
  const input = page.locator('.wx-prompt input');
  await input.waitFor();
  await input.fill(text);
  await page.keyboard.press('Enter');
  await page.locator('.wx-prompt').waitFor({ state: 'detached' });
}

export const statusText = (page: AppPage['page']) => page.locator('.status-msg').textContent({ timeout: 15_000 });
export const tabPaths = (page: AppPage['page']) => page.$$eval('.wx-tab[data-path]', (els) => els.map((e) => e.getAttribute('data-path')));

/// Opens the tree's folders down to `path` (those still closed) and clicks its row.
export async function clickRow(page: AppPage['page'], vault: string, path: string) {
  const parts = path.slice(vault.length + 1).split('/');
  for (let i = 1; i <= parts.length; i++) {
    const at = `${vault}/${parts.slice(0, i).join('/')}`;
    const rowAt = page.locator(`.wx-tree-row[data-path="${at}"]`);
    if (i === parts.length) {
      await rowAt.click();
      return;
    }
    const next = page.locator(`.wx-tree-row[data-path="${vault}/${parts.slice(0, i + 1).join('/')}"]`);
    // A folder that is open stays open; the row inside may come with the next listing.
    if ((await rowAt.getAttribute('aria-expanded')) === 'false') await rowAt.click();
    await next.waitFor();
  }
}

/// Picks a folder in the open folder picker by clicking its row.
export async function pickFolderRow(page: AppPage['page'], folder: string) {
  const picker = page.locator('.wx-folder-picker');
  await picker.waitFor();
  await picker.locator('.wx-folder-row', { hasText: new RegExp(`^\\s*${folder.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\s*$`) }).click();
  await picker.waitFor({ state: 'detached' });
}
