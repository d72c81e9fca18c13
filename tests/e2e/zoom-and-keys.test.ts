// Zoom from the stored level, its limits, full screen through the shell, and the web view's own
// find bar kept shut.
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, argsOf, bootToHome, routeCommands, type AppPage } from './app-page';

let browser: Browser;
let host: Host;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host]);

const zooms = (app: AppPage) => argsOf(app.calls, 'plugin:webview|set_zoom').map((a) => a.value as number);
const savedLevels = (app: AppPage) =>
  argsOf(app.calls, 'prefs_set').map((a) => (a.value as { settings: { zoomLevel: number } }).settings.zoomLevel);

async function pressTimes(app: AppPage, key: string, n: number) {
  for (let i = 0; i < n; i++) await app.page.keyboard.press(key);
}

describe('zoom and window keys', () => {
  it('zooms to the stored level before the reveal and stops at the limits', async () => {
    host = await startHost({ vault: false });
    await host.call('prefs_set', { value: { settings: { hasOnboarded: true, zoomLevel: 2 } } });
    const app = await appPage(browser);
    await bootToHome(app, host);
    const cmds = app.calls.map((c) => c.cmd);
    expect(cmds.indexOf('plugin:webview|set_zoom')).toBeLessThan(cmds.indexOf('reveal_window'));
    expect(zooms(app)[0]).toBeCloseTo(1.44, 10);

    await pressTimes(app, 'Control+Equal', 12);
    await expect.poll(() => zooms(app).length).toBe(13);
    expect(zooms(app).at(-1)).toBeCloseTo(1.2 ** 6, 10);
    expect(Math.max(...zooms(app))).toBeCloseTo(2.985984, 6);
    expect(savedLevels(app).at(-1)).toBe(6);

    await pressTimes(app, 'Control+Minus', 25);
    await expect.poll(() => zooms(app).length).toBe(38);
    expect(zooms(app).at(-1)).toBeCloseTo(1.2 ** -4, 10);
    expect(savedLevels(app).at(-1)).toBe(-4);
    expect(app.errors).toEqual([]);
  });

  it('toggles full screen through the shell and keeps Ctrl+F from the web view', async () => {
    host = await startHost({ vault: false });
    const app = await appPage(browser);
    // The headless host has no window; answer the full-screen query as a window would.
    let fullscreen = false;
    await routeCommands(app.page, async (cmd, args, route) => {
      if (cmd === 'plugin:window|set_fullscreen') fullscreen = args.value === true;
      if (cmd !== 'plugin:window|is_fullscreen') return false;
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: fullscreen }) });
      return true;
    });
    await bootToHome(app, host);
    await app.page.keyboard.press('F11');
    await expect.poll(() => argsOf(app.calls, 'plugin:window|set_fullscreen')).toEqual([{ value: true }]);
    await app.page.keyboard.press('F11');
    await expect.poll(() => argsOf(app.calls, 'plugin:window|set_fullscreen')).toEqual([{ value: true }, { value: false }]);

    await app.page.evaluate(() => {
      const w = window as unknown as { findPrevented: boolean[] };
      w.findPrevented = [];
      window.addEventListener('keydown', (e) => {
        if (e.key === 'f') w.findPrevented.push(e.defaultPrevented);
      });
    });
    await app.page.keyboard.press('Control+f');
    expect(await app.page.evaluate(() => (window as unknown as { findPrevented: boolean[] }).findPrevented)).toEqual([true]);
    expect(app.errors).toEqual([]);
  });
});
