// The hooks most end-to-end files share: a browser for the file, a host and a page per test, and
// whatever a test started stopped or removed after it.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { launchBrowser, openHarness, type Browser } from './browser';
import { startHost, type Host } from './host';

type Disposable = { stop(): Promise<void> } | { remove(): Promise<void> } | null | undefined;

async function dispose(thing: Disposable) {
  if (!thing) return;
  if ('stop' in thing) await thing.stop();
  else await thing.remove();
}

/// One browser for the whole file: handed to `use` once it is up, closed after the last test.
export function browserPerFile(use: (browser: Browser) => void) {
  let browser: Browser | undefined;
  beforeAll(async () => use((browser = await launchBrowser({ testPages: true }))));
  afterAll(() => browser?.close());
}

/// After each test, stops the hosts and removes the folders that `current` names, in its order;
/// the ones a test did not set are passed over.
export function disposeAfterEach(current: () => Disposable[]) {
  afterEach(async () => {
    for (const thing of current()) await dispose(thing);
  });
}

/// One browser and one host without a vault for the file; each test gets a fresh page on the
/// harness page `name` (ui/harness/<name>.html).
export function harnessPagePerTest(
  name: string,
  use: (page: Page, host: Host) => void,
  viewport?: { width: number; height: number },
) {
  let browser: Browser | undefined;
  let host: Host | undefined;
  let page: Page | undefined;
  beforeAll(async () => {
    browser = await launchBrowser({ testPages: true });
    host = await startHost({ vault: false, keepAssets: true });
  });
  afterAll(async () => {
    await host?.stop();
    await browser?.close();
  });
  beforeEach(async () => {
    page = await browser!.newPage();
    if (viewport) await page.setViewportSize(viewport);
    await openHarness(page, host!.url, name);
    use(page, host!);
  });
  afterEach(() => page?.close());
}
