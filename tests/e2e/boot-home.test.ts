// First start with no vault and an empty config folder: the splash, one reveal after the first
// render, then the home screen.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { appPage, bootToHome, callsOf, pageNow, routeCommands, splashText } from './app-page';

let browser: Browser;
let host: Host;
beforeAll(async () => void (browser = await launchBrowser()));
afterAll(() => browser?.close());
afterEach(() => host?.stop());

describe('boot to the home screen', () => {
  it('shows "Starting…", reveals once after the first render, then the home slot', async () => {
    host = await startHost({ vault: false });
    const app = await appPage(browser);
    const atReveal: (string | null)[] = [];
    await routeCommands(app.page, async (cmd) => {
      if (cmd === 'reveal_window') atReveal.push(await splashText(app.page));
    });
    await bootToHome(app, host);
    expect(atReveal).toEqual(['Starting…']);
    // Past the 4,000 ms fallback, which must find the reveal done.
    await app.page.waitForFunction(() => performance.now() > 4300, undefined, { timeout: 10_000 });
    expect(await pageNow(app.page)).toBeGreaterThan(4300);
    expect(callsOf(app.calls, 'reveal_window')).toHaveLength(1);
    expect(await splashText(app.page)).toBeNull();
    expect(app.errors).toEqual([]);
  });
});
