// A core slow to answer the preferences, to a page served without them: the window shows over
// the splash at 4,000 ms, once, and the boot still completes. The page's clock is moved past the
// fallback while the answer is held, instead of holding it for five real seconds.
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, bootToHome, callsOf, pageNow, routeCommands, splashText } from './app-page';

let browser: Browser;
let host: Host;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host]);

describe('boot with slow preferences', () => {
  it('reveals over the splash at the fallback, once, and boots when the answer comes', async () => {
    host = await startHost({ vault: false });
    const app = await appPage(browser);
    // The host serves the preferences in the page; one served without them asks the core.
    await app.page.route(host.url, async (route) => {
      const served = await route.fetch();
      const body = (await served.text()).replace(/<script type="application\/json" id="wexa-served-answers">.*?<\/script>/s, '');
      await route.fulfill({ response: served, body });
    });
    const reveals: { at: number; splash: string | null }[] = [];
    await app.page.clock.install();
    await routeCommands(app.page, async (cmd) => {
      if (cmd === 'prefs_get') {
        // The answer comes only once the fallback has shown the window and its splash was read.
        await app.page.clock.fastForward(5000);
        await expect.poll(() => reveals.length).toBe(1);
      }
      if (cmd === 'reveal_window') reveals.push({ at: await pageNow(app.page), splash: await splashText(app.page) });
    });
    await bootToHome(app, host);
    expect(reveals).toHaveLength(1);
    expect(reveals[0].at).toBeGreaterThanOrEqual(4000);
    expect(reveals[0].splash).toBe('Starting…');
    expect(callsOf(app.calls, 'reveal_window')).toHaveLength(1);
    expect(app.calls.map((c) => c.cmd)).toContain('startup_vault');
    expect(app.errors).toEqual([]);
  });
});
