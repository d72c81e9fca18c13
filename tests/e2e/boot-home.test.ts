// First start with no vault and an empty config folder: the splash, one reveal after the first
// render, then the home screen.
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, bootToHome, callsOf, pageNow, splashText } from './app-page';

let browser: Browser;
let host: Host;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host]);

describe('boot to the home screen', () => {
  it('shows "Starting…", reveals once after the first render, then the home slot', async () => {
    host = await startHost({ vault: false });
    const app = await appPage(browser);
    // Read the splash in the page at the moment the call leaves: the boot does not wait for the
    // answer, so a read from the test's side can come after the home screen replaced it.
    await app.page.addInitScript(() => {
      const w = window as unknown as { __splashAtReveal: (string | null)[] };
      w.__splashAtReveal = [];
      const send = window.fetch;
      window.fetch = function (this: unknown, input: RequestInfo | URL, init?: RequestInit) {
        if (typeof init?.body === 'string' && init.body.includes('"cmd":"reveal_window"'))
          w.__splashAtReveal.push(document.querySelector('.wx-boot-splash')?.textContent?.trim() ?? null);
        return send.call(this, input, init);
      } as typeof fetch;
    });
    await bootToHome(app, host);
    const atReveal = await app.page.evaluate(
      () => (window as unknown as { __splashAtReveal: (string | null)[] }).__splashAtReveal,
    );
    expect(atReveal).toEqual(['Starting…']);
    // Past the 4,000 ms fallback, which must find the reveal done.
    await app.page.waitForFunction(() => performance.now() > 4300, undefined, { timeout: 10_000 });
    expect(await pageNow(app.page)).toBeGreaterThan(4300);
    expect(callsOf(app.calls, 'reveal_window')).toHaveLength(1);
    expect(await splashText(app.page)).toBeNull();
    expect(app.errors).toEqual([]);
  });
});
