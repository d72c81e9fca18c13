// The shell around an open vault: the resize handles stop at their limits, the width follows in
// the CSS variable and is saved on release; zen mode hides the handles and the right dock; a
// narrow window keeps a readable text column, the side panels narrowing and then folding.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, argsOf, type AppPage } from './app-page';
import { makeVault, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

async function dragHandle(page: Page, label: string, dx: number) {
  const box = (await page.locator(`[aria-label="${label}"]`).boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y, { steps: 4 });
  await page.mouse.move(x + dx, y, { steps: 4 });
  await page.mouse.up();
}

const cssWidth = (page: Page, name: string) =>
  page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name);
const boxWidth = async (page: Page, selector: string) => Math.round((await page.locator(selector).boundingBox())!.width);
const savedWidths = (app: AppPage, key: 'sidebarWidth' | 'rightPanelWidth') =>
  argsOf(app.calls, 'prefs_set')
    .map((a) => (a.value as { settings?: Record<string, number> }).settings?.[key])
    .filter((w) => w !== undefined);

describe('the shell layout', () => {
  it('limits the handles, follows them in the CSS variables, saves on release, and hides them in zen', async () => {
    vault = await makeVault({ 'a.md': '# A\n' });
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const page = app.page;
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.goto(host.url);
    await waitForTree(app);

    await dragHandle(page, 'Resize left sidebar', 600);
    expect([await cssWidth(page, '--sidebar-w'), await boxWidth(page, '.wx-sidebar')]).toEqual(['480px', 480]);
    await expect.poll(() => savedWidths(app, 'sidebarWidth').at(-1)).toBe(480);
    await dragHandle(page, 'Resize left sidebar', -600);
    expect([await cssWidth(page, '--sidebar-w'), await boxWidth(page, '.wx-sidebar')]).toEqual(['180px', 180]);
    await expect.poll(() => savedWidths(app, 'sidebarWidth').at(-1)).toBe(180);

    await page.click('button[aria-label="Show right panel"]');
    await dragHandle(page, 'Resize right panel', -900);
    expect([await cssWidth(page, '--right-w'), await boxWidth(page, '.wx-right-dock')]).toEqual(['720px', 720]);
    await expect.poll(() => savedWidths(app, 'rightPanelWidth').at(-1)).toBe(720);
    await dragHandle(page, 'Resize right panel', 900);
    expect(await cssWidth(page, '--right-w')).toBe('240px');
    await expect.poll(() => savedWidths(app, 'rightPanelWidth').at(-1)).toBe(240);

    await page.keyboard.press('Control+Shift+Z');
    await page.waitForSelector('.frame.zen');
    expect(await page.locator('[role="separator"][aria-label^="Resize"]').count()).toBe(0);
    expect(await page.locator('.wx-right-dock.is-open').count()).toBe(0);
    expect(app.errors).toEqual([]);
  });
});

describe('a narrow window', () => {
  const textWidth = (page: Page) => page.evaluate(() => Math.round(document.querySelector('.cm-line')!.getBoundingClientRect().width));
  const open = (page: Page) => page.evaluate(() => ({
    tree: document.querySelector('.wx-tree') !== null,
    right: document.querySelector('.wx-right-dock.is-open') !== null,
  }));

  it('narrows the side panels, then folds the one opened earlier, and opens it again once there is room', async () => {
    // The right panel is opened after the tree: the tree folds first, and in half a laptop
    // screen the tree is open beside the text while the right panel waits.
    vault = await makeVault({ 'a.md': `# A\n\n${'A sentence long enough to fill the text column of the note from one side to the other. '.repeat(4)}\n` });
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const page = app.page;
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.goto(host.url);
    await waitForTree(app);
    await page.locator('.wx-tree-row', { hasText: 'A' }).first().click();
    await page.locator('.cm-line').first().waitFor();
    await page.click('button[aria-label="Show right panel"]');
    await page.locator('.wx-right-dock.is-open').waitFor();
    expect(await open(page)).toEqual({ tree: true, right: true });
    const wide = await textWidth(page);
    const savedRight = () =>
      argsOf(app.calls, 'prefs_set')
        .map((a) => (a.value as { settings?: Record<string, unknown> }).settings?.rightOpen)
        .filter((v) => v !== undefined);
    await expect.poll(() => savedRight().at(-1)).toBe(true);
    const savesBefore = savedRight().length;

    // Half a laptop screen and the small window of the report: the text column stays readable.
    const seen: Record<number, { text: number; tree: boolean; right: boolean }> = {};
    for (const [width, height] of [[800, 600], [683, 700], [1280, 720]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(200);
      seen[width] = { text: await textWidth(page), ...(await open(page)) };
      await page.screenshot({ path: `/tmp/wexa-e2e-narrow-${width}.png` });
    }
    expect(seen[800]).toMatchObject({ tree: false, right: true });
    expect(seen[800].text).toBeGreaterThanOrEqual(400);
    expect(seen[683]).toMatchObject({ tree: true, right: false });
    expect(seen[683].text).toBeGreaterThanOrEqual(400);
    expect(seen[1280]).toEqual({ text: wide, tree: true, right: true });
    // The fold was the window's, not the writer's: the saved choice keeps the panel open.
    expect(savedRight().slice(savesBefore)).not.toContain(false);

    // Opening the folded panel in the narrow window folds the other one instead.
    await page.setViewportSize({ width: 800, height: 600 });
    await expect.poll(() => open(page)).toEqual({ tree: false, right: true });
    await page.click('button[aria-label="Toggle sidebar"]');
    await expect.poll(() => open(page)).toEqual({ tree: true, right: false });
    expect(await textWidth(page)).toBeGreaterThanOrEqual(400);
    expect(app.errors).toEqual([]);
  });
});
