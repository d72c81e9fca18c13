// The first-run dialog on a config folder the app has never seen: its five steps, a choice that
// applies and is stored at once, a keyboard that stays inside, and no second showing once done.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, tempDir, type Host } from './support/host';
import { appPage, bootToHome, callsOf, loadEnded, routeCommands } from './app-page';
import { copyFixture, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let config: Awaited<ReturnType<typeof tempDir>> | undefined;
let site: TempVault | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, config, site]);

/// A host on an empty config folder (nothing stored yet, as on a first run).
async function firstRun() {
  config = await tempDir('wexa-first-run-');
  const configDir = join(config.path, 'wexa');
  host = await startHost({ vault: false, configDir });
  const app = await appPage(browser);
  await bootToHome(app, host);
  return { ...app, configDir };
}

const storedSettings = async (configDir: string): Promise<Record<string, unknown>> => {
  try {
    return JSON.parse(await readFile(join(configDir, 'wexa-prefs.json'), 'utf8')).settings ?? {};
  } catch {
    return {};
  }
};

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Welcome to Wexa' });
const inDialog = (page: Page) => page.evaluate(() => document.activeElement?.closest('[role="dialog"]') != null);

describe('onboarding', () => {
  it('walks five steps with the keyboard kept inside, applies a choice at once and never shows again', async () => {
    const { page, configDir, errors } = await firstRun();
    const d = dialog(page);
    await d.waitFor();
    expect(await d.getByText("A fast, native writing app for your Astro site. A few choices and you're in.").isVisible()).toBe(true);
    expect(await d.getByRole('button', { name: 'Back' }).isDisabled()).toBe(true);

    // Escape neither closes nor skips.
    await page.keyboard.press('Escape');
    expect(await d.isVisible()).toBe(true);
    expect(await d.getByRole('button', { name: 'Back' }).isDisabled()).toBe(true);

    await d.getByRole('button', { name: 'Next' }).click();
    await d.getByRole('button', { name: 'Light', exact: true }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('wx-light'))).toBe(true);
    await expect.poll(async () => (await storedSettings(configDir)).scheme).toBe('light');

    // Tab and Shift+Tab go round the dialog's own controls: Skip, three schemes, sixteen
    // swatches, Back and Next, and back to the start.
    const ring = 1 + 3 + 16 + 2;
    await d.getByRole('button', { name: 'Skip' }).focus();
    for (let i = 0; i < ring; i++) {
      await page.keyboard.press('Tab');
      expect(await inDialog(page)).toBe(true);
    }
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Skip');
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Next');

    // Enter on a switch (not a button) goes on to the next step.
    await d.getByRole('button', { name: 'Next' }).click();
    await d.getByRole('switch', { name: 'Spellcheck' }).focus();
    await page.keyboard.press('Enter');
    await d.getByText('What opens when you load a vault.').waitFor();
    await d.getByRole('button', { name: /^Editor/ }).click();
    await expect.poll(async () => (await storedSettings(configDir)).defaultView).toBe('editor');

    await d.getByRole('button', { name: 'Next' }).click();
    expect(await d.getByText('You can revisit every choice in Settings (Ctrl+,).').isVisible()).toBe(true);
    await d.getByRole('button', { name: 'Start writing' }).click();
    await d.waitFor({ state: 'detached' });
    await expect.poll(async () => (await storedSettings(configDir)).hasOnboarded).toBe(true);
    expect(await storedSettings(configDir)).toMatchObject({ scheme: 'light', defaultView: 'editor' });

    await page.reload();
    await page.waitForSelector('.wx-home');
    expect(await dialog(page).count()).toBe(0);
    expect(await page.evaluate(() => document.documentElement.classList.contains('wx-light'))).toBe(true);
    expect(errors).toEqual([]);
  });

  it('is done for good after Skip on the first step', async () => {
    const { page, configDir } = await firstRun();
    await dialog(page).getByRole('button', { name: 'Skip' }).click();
    await dialog(page).waitFor({ state: 'detached' });
    await expect.poll(async () => (await storedSettings(configDir)).hasOnboarded).toBe(true);
    await page.reload();
    await page.waitForSelector('.wx-home');
    expect(await dialog(page).count()).toBe(0);
  });

  it("asks the opening site's question only after the welcome, and 'Not now' holds on the next load", async () => {
    site = await copyFixture('blog-site');
    config = await tempDir('wexa-first-run-');
    host = await startHost({ vault: site.path, configDir: join(config.path, 'wexa') });
    const { page, calls } = await appPage(browser);
    // No site code runs here, whatever gets answered.
    await routeCommands(page, async (cmd, _args, route) => {
      if (cmd !== 'start_dev_server' && cmd !== 'dev_server_status') return false;
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: 'not started in this test' }) });
      return true;
    });
    await page.goto(host.url);
    const question = page.locator('.wx-confirm');
    await dialog(page).waitFor();
    // The site has loaded behind the welcome, and nothing stands on top of it.
    await page.locator('.wx-tree-row').first().waitFor();
    await loadEnded(page);
    expect(await question.count()).toBe(0);
    await page.keyboard.press('Tab');
    expect(await inDialog(page)).toBe(true);

    await dialog(page).getByRole('button', { name: 'Skip' }).click();
    await question.getByRole('heading', { name: "Run this site's dev server?" }).waitFor();
    // Tab moves between the question's two buttons, and Enter answers it.
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Not now');
    await page.keyboard.press('Enter');
    await question.waitFor({ state: 'detached' });
    expect(callsOf(calls, 'start_dev_server')).toEqual([]);

    // The answer is kept for this folder, so the next load does not ask again.
    const prefs = async () => JSON.parse(await readFile(join(config!.path, 'wexa', 'wexa-prefs.json'), 'utf8')).settings?.devServerDeclinedRoots;
    await expect.poll(prefs).toEqual([site!.path]);
    await page.reload();
    await page.locator('.wx-tree-row').first().waitFor();
    await loadEnded(page);
    expect(await question.count()).toBe(0);
    expect(callsOf(calls, 'start_dev_server')).toEqual([]);
  });
});
