// Typing at the bottom of a long note in a narrow window, a key at a time: the line being typed
// stays above the status pill that floats over the bottom of the editor.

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

type Box = { top: number; bottom: number; left: number; right: number };

const boxes = (page: Page) =>
  page.evaluate(() => {
    const box = (el: Element | null): Box | null => {
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
    };
    return { caret: box(document.querySelector('.cm-cursor-primary')), pill: box(document.querySelector('.status-pill')) };
  });

describe('the status pill', () => {
  it('never covers the caret typing the last line of a long note', async () => {
    const text = Array.from({ length: 80 }, (_, i) => `Line ${i + 1} of the note.`).join('\n\n') + '\n';
    vault = await makeVault({ 'note.md': text });
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const page = app.page;
    await page.setViewportSize({ width: 900, height: 600 });
    await page.goto(host.url);
    await waitForTree(app);
    await row(page, `${vault.path}/note.md`).click();
    await page.locator('.cm-line', { hasText: 'Line 1 of the note.' }).first().click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    const words = 'and then a last sentence typed at the very bottom, long enough to reach the right edge of the column where the pill is';
    for (const ch of words) {
      await page.keyboard.type(ch);
      const { caret, pill } = await boxes(page);
      expect(pill, 'the pill').not.toBeNull();
      expect(caret, 'the caret').not.toBeNull();
      const overlaps = caret!.bottom > pill!.top && caret!.top < pill!.bottom && caret!.right > pill!.left && caret!.left < pill!.right;
      expect(overlaps, `after "${ch}": caret ${JSON.stringify(caret)}, pill ${JSON.stringify(pill)}`).toBe(false);
      expect(caret!.bottom, 'the caret line above the pill').toBeLessThanOrEqual(pill!.top);
    }
    expect(app.errors).toEqual([]);
  });
});
