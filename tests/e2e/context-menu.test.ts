// The one context menu in Chromium (ui/harness/context-menu.html): placement at the window's
// edges, separator cleaning, the keys and the ways it closes.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { harnessPagePerTest } from './support/suites';

let page: Page;
harnessPagePerTest('context-menu', (p) => (page = p), { width: 800, height: 600 });

type Spec = '-' | { label: string; disabled?: boolean };
declare const wexaHarness: { open: (x: number, y: number, specs: Spec[]) => void; isOpen: () => boolean; ran: string[] };

async function open(x: number, y: number, specs: Spec[]) {
  await page.evaluate(([x, y, specs]) => wexaHarness.open(x, y, specs), [x, y, specs] as const);
  await page.waitForSelector('.wx-context-menu');
}

/// The menu as drawn: item labels, '-' for separators.
const drawn = () =>
  page.$$eval('.wx-context-menu > *', (els) => els.map((e) => (e.classList.contains('wx-menu-separator') ? '-' : e.textContent?.trim())));
const highlighted = () => page.$eval('.wx-context-menu', (m) => m.querySelector('.is-highlighted')?.textContent?.trim() ?? null);
const isOpen = () => page.evaluate(() => wexaHarness.isOpen());

describe('the context menu', () => {
  it('opens up and to the left near the bottom-right corner, fully visible', async () => {
    const items: Spec[] = ['One', 'Two', 'Three', 'Four'].map((label) => ({ label }));
    await open(790, 595, items);
    await page.waitForFunction(() => {
      const r = document.querySelector('.wx-context-menu')!.getBoundingClientRect();
      return r.right <= 790 && r.bottom <= 595;
    });
    const r = await page.$eval('.wx-context-menu', (m) => m.getBoundingClientRect().toJSON());
    expect(r.left).toBeGreaterThanOrEqual(4);
    expect(r.top).toBeGreaterThanOrEqual(4);
    expect([Math.round(r.right), Math.round(r.bottom)]).toEqual([790, 595]);

    await open(20, 30, items);
    const near = await page.$eval('.wx-context-menu', (m) => m.getBoundingClientRect().toJSON());
    expect([near.left, near.top]).toEqual([20, 30]);
  });

  it('drops leading, trailing and doubled separators', async () => {
    await open(50, 50, ['-', { label: 'Open' }, '-', '-', { label: 'Copy' }, '-', { label: 'Hide' }, '-', '-']);
    expect(await drawn()).toEqual(['Open', '-', 'Copy', '-', 'Hide']);
  });

  it('moves with the arrows past disabled items, wrapping, and runs the highlighted one', async () => {
    await open(50, 50, [{ label: 'First' }, '-', { label: 'Off', disabled: true }, { label: 'Last' }]);
    expect(await highlighted()).toBeNull();
    const steps: (string | null)[] = [];
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp']) {
      await page.keyboard.press(key);
      steps.push(await highlighted());
    }
    expect(steps).toEqual(['First', 'Last', 'First', 'Last', 'First']);
    // Marked disabled for assistive technology, so the click has to be forced.
    await page.click('.wx-menu-item:has-text("Off")', { force: true });
    expect(await isOpen()).toBe(true);
    await page.keyboard.press('Enter');
    expect(await page.evaluate(() => wexaHarness.ran)).toEqual(['First']);
    expect(await isOpen()).toBe(false);
  });

  it('closes on Escape, on the wheel and on a press outside', async () => {
    const items: Spec[] = [{ label: 'A' }];
    await open(100, 100, items);
    await page.keyboard.press('Escape');
    expect(await isOpen()).toBe(false);
    await open(100, 100, items);
    await page.mouse.move(400, 400);
    await page.mouse.wheel(0, 40);
    await expect.poll(isOpen).toBe(false);
    await open(100, 100, items);
    await page.mouse.click(500, 500);
    expect(await isOpen()).toBe(false);
    await open(100, 100, items);
    await page.click('.wx-menu-item:has-text("A")');
    expect(await isOpen()).toBe(false);
    expect(await page.evaluate(() => wexaHarness.ran)).toEqual(['A']);
  });
});
