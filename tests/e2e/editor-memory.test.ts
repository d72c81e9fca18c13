// What the page holds while the writer types a long note in the real app over the real core: once
// the page has collected its garbage, the heap after 1,500 keys is about what it was before them,
// in live preview and in source mode. A key may make new syntax trees and new cached answers;
// nothing may keep the ones it replaced.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';
import { heapAfterCollection, markedNote, typeKeys } from './typing-memory';

vi.setConfig({ testTimeout: 240_000 });

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

const KEYS = 1500;
// A few MB: what the heap moves by between two collections with nothing retained.
const ALLOWED_GROWTH = 4 * 1024 * 1024;

describe('memory while typing', () => {
  it.each(['live', 'source'] as const)('stays flat over 1,500 keys in a 22 KB note (%s)', async (mode) => {
    const text = markedNote(22 * 1024);
    vault = await makeVault({});
    const path = join(vault.path, 'long.md');
    await writeFile(path, text);
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const page = app.page;
    await page.goto(host.url);
    await waitForTree(app);
    await row(page, path).click();
    await page.locator('.cm-line', { hasText: 'Section 2' }).first().click();
    if (mode === 'source') {
      await page.keyboard.press('Control+p');
      await page.keyboard.type('Toggle source mode');
      await page.keyboard.press('Enter');
      await page.waitForSelector('.source-mode');
      await page.locator('.cm-line', { hasText: 'Section 2' }).first().click();
    }
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    const cdp = await page.context().newCDPSession(page);
    // The first keys load what typing needs once.
    await typeKeys(page, 0, 100);
    const before = await heapAfterCollection(cdp);
    await typeKeys(page, 100, 100 + KEYS);
    const after = await heapAfterCollection(cdp);
    expect(await page.locator('.cm-content').textContent()).toContain('then I pour');
    expect(app.errors).toEqual([]);
    expect(after - before, `heap grew from ${(before / 1048576).toFixed(1)} to ${(after / 1048576).toFixed(1)} MB`).toBeLessThan(ALLOWED_GROWTH);
  });
});
