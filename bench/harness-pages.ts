// One browser and one host without a vault for a bench file, torn down after it.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { launchBrowser, openHarness, type Browser } from '../tests/e2e/support/browser';
import { startHost, type Host } from '../tests/e2e/support/host';

/// Starts them for the calling file; the answer opens a fresh page of the harness named `name`.
export function harnessPagesPerFile(name: string): () => Promise<Page> {
  let browser: Browser;
  let host: Host;
  beforeAll(async () => {
    browser = await launchBrowser();
    host = await startHost({ vault: false });
  });
  afterAll(async () => {
    await browser?.close();
    await host?.stop();
  });
  return async () => {
    const page = await browser.newPage();
    await openHarness(page, host.url, name);
    return page;
  };
}
