// Opens the real app page against a host and watches what it sends.

import type { Page, Route } from 'playwright-core';
import { callLog, type Browser, type LoggedCall } from './support/browser';
import type { Host } from './support/host';

export type AppPage = { page: Page; calls: LoggedCall[]; errors: string[] };

/// A fresh page logging its commands and script errors; not navigated yet.
export async function appPage(browser: Browser): Promise<AppPage> {
  const page = await browser.newPage();
  const calls = callLog(page);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return { page, calls, errors };
}

export const callsOf = (calls: LoggedCall[], cmd: string) => calls.filter((c) => c.cmd === cmd);
export const argsOf = (calls: LoggedCall[], cmd: string) => callsOf(calls, cmd).map((c) => c.args as Record<string, unknown>);
export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/// Runs `handler` for each command the page sends before letting it through (or answering it,
/// when the handler fulfils the route itself and answers true).
export async function routeCommands(page: Page, handler: (cmd: string, args: Record<string, unknown>, route: Route) => Promise<boolean | void>) {
  await page.route('**/ipc', async (route) => {
    let body: { cmd?: string; args?: Record<string, unknown> } = {};
    try {
      body = JSON.parse(route.request().postData() ?? '{}');
    } catch {
      // Not a call: let it through.
    }
    if (body.cmd && (await handler(body.cmd, body.args ?? {}, route))) return;
    await route.continue();
  });
}

/// Navigates to the app and waits until the boot shows the home screen (or its empty slot).
export async function bootToHome(app: AppPage, host: Host) {
  await app.page.goto(host.url);
  await app.page.waitForSelector('.wx-home, [data-slot="home"]');
}

/// The page's clock: milliseconds since navigation started.
export const pageNow = (page: Page) => page.evaluate(() => performance.now());

/// Waits until the vault's load has ended: its splash, which holds the main column while the tree
/// already shows, is gone.
export const loadEnded = (page: Page) => page.waitForFunction(() => document.querySelector('.wx-boot-splash') === null);

/// The boot splash's text, or null when it is not shown.
export const splashText = (page: Page) =>
  page.evaluate(() => document.querySelector('.wx-boot-splash')?.textContent?.trim() ?? null);
