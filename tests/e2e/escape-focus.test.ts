// Escape in a dialog or picker opened from the editor, in the app over the real core: the keyboard
// focus goes back to the editor at its caret, so the next keys typed land in the note (the file
// on disk the judge), not on the page or the properties form.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

const NOTE = '---\ntitle: Coffee\n---\n\nBrew it slowly.\n';

// The app on a vault of one note, open in the editor with the caret after "slowly.".
async function openNote(): Promise<{ page: Page; path: string }> {
  vault = await makeVault({ 'coffee.md': NOTE });
  const config = join(dirname(vault.path), 'config');
  await mkdir(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: vault.path, configDir: config });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  const path = join(vault.path, 'coffee.md');
  await row(app.page, path).click();
  await app.page.locator('.cm-line', { hasText: 'Brew it slowly.' }).click();
  await app.page.keyboard.press('End');
  return { page: app.page, path };
}

const inputFocused = (page: Page) => page.waitForFunction(() => document.activeElement?.tagName === 'INPUT');
const editorFocused = (page: Page) => page.waitForFunction(() => document.activeElement?.classList.contains('cm-content') === true);

async function typeAndRead(page: Page, path: string, want: string) {
  await page.keyboard.type(' Then pour.', { delay: 20 });
  await expect.poll(() => readFile(path, 'utf8')).toBe(want);
}

describe('Escape in a dialog opened from the editor', () => {
  it.each([
    ['quick open', 'Control+o'],
    ['settings', 'Control+,'],
    ['the link picker', 'Control+Shift+K'],
    ['rename', 'F2'],
    ['find and replace across the site', 'Control+Shift+F'],
  ])('%s gives the focus back to the editor at its caret', async (_name, key) => {
    const { page, path } = await openNote();
    await page.keyboard.press(key);
    await inputFocused(page);
    await page.keyboard.press('Escape');
    await editorFocused(page);
    await typeAndRead(page, path, NOTE.replace('slowly.', 'slowly. Then pour.'));
  });

  it.each([
    ['the move dialog, from the command palette', async (page: Page) => {
      await page.keyboard.press('Control+p');
      await inputFocused(page);
      await page.keyboard.type('Move current entry', { delay: 20 });
      await page.keyboard.press('Enter');
      await page.locator('.wx-folder-picker').waitFor();
    }],
    ['the insert image dialog, its alt text field clicked', async (page: Page) => {
      await page.keyboard.press("Control+'");
      await page.locator('.wx-ii-alt').click();
      await inputFocused(page);
    }],
  ])('%s gives the focus back to the editor at its caret', async (_name, open) => {
    const { page, path } = await openNote();
    await open(page);
    await page.keyboard.press('Escape');
    await page.locator('[role="dialog"]').waitFor({ state: 'detached' });
    await editorFocused(page);
    await typeAndRead(page, path, NOTE.replace('slowly.', 'slowly. Then pour.'));
  });

  it.each([
    ['with nothing selected', 0, NOTE.replace('slowly.', 'slowly. Then pour.')],
    ['over a selected word', 'slowly.'.length, NOTE.replace('slowly.', ' Then pour.')],
  ])('Ctrl+K and then Escape take the link markup out again, %s', async (_name, selected, want) => {
    const { page, path } = await openNote();
    for (let i = 0; i < selected; i++) await page.keyboard.press('Shift+ArrowLeft');
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Escape');
    if (selected) {
      // The selection is back as it was, and typing replaces it.
      await page.keyboard.type(' Then pour.', { delay: 20 });
      await expect.poll(() => readFile(path, 'utf8')).toBe(want);
    } else await typeAndRead(page, path, want);
  });

  it('after a replace across the site has rewritten the open note', async () => {
    const { page, path } = await openNote();
    await page.keyboard.press('Control+Shift+F');
    await inputFocused(page);
    await page.keyboard.type('slowly', { delay: 20 });
    await page.click('.wx-rp-replace');
    await page.keyboard.type('gently', { delay: 20 });
    await page.locator('.wx-rp-match').first().waitFor();
    await page.keyboard.press('Control+Enter');
    await expect.poll(() => readFile(path, 'utf8')).toBe(NOTE.replace('slowly', 'gently'));
    await page.locator('.cm-line', { hasText: 'Brew it gently.' }).waitFor();
    await page.keyboard.press('Escape');
    await editorFocused(page);
    await typeAndRead(page, path, NOTE.replace('slowly.', 'gently. Then pour.'));
  });
});
