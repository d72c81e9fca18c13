// The settings from the preferences file set the look before the window shows, and a change
// made with a key survives a restart of the host.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, tempDir, type Host } from './support/host';
import { appPage, argsOf, bootToHome, routeCommands } from './app-page';

let browser: Browser;
let host: Host | undefined;
let config: Awaited<ReturnType<typeof tempDir>> | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, config]);

type Look = { accent: string; light: boolean; font: string; bg: string };

describe('the settings store', () => {
  it('paints the stored theme by the reveal and keeps a zoom change over a restart', async () => {
    config = await tempDir('wexa-settings-');
    const configDir = join(config.path, 'wexa');
    host = await startHost({ vault: false, configDir });
    await host.call('prefs_set', {
      value: { settings: { hasOnboarded: true, accent: 'gilded', scheme: 'light', fontSize: '16', zoomLevel: 2, settingsVersion: 2 } },
    });
    const app = await appPage(browser);
    let atReveal: Look | null = null;
    await routeCommands(app.page, async (cmd) => {
      if (cmd !== 'reveal_window' || atReveal) return;
      atReveal = await app.page.evaluate(() => {
        const root = document.documentElement;
        return {
          accent: root.style.getPropertyValue('--accent'),
          light: root.classList.contains('wx-light'),
          font: root.style.getPropertyValue('--editor-font-size'),
          bg: root.style.getPropertyValue('--bg-1'),
        };
      });
    });
    await bootToHome(app, host);
    expect(atReveal).toEqual({ accent: '#8a6519', light: true, font: '12px', bg: '#faf7f0' });
    expect(argsOf(app.calls, 'plugin:webview|set_zoom')[0].value).toBeCloseTo(1.44, 10);
    expect(argsOf(app.calls, 'plugin:window|set_background_color').at(-1)).toEqual({ value: [250, 247, 240] });

    await app.page.keyboard.press('Control+Equal');
    const file = join(configDir, 'wexa-prefs.json');
    await expect.poll(async () => JSON.parse(await readFile(file, 'utf8')).settings.zoomLevel).toBe(2.5);
    expect(JSON.parse(await readFile(file, 'utf8')).settings).toMatchObject({ accent: 'gilded', scheme: 'light', fontSize: 12 });
    await app.page.close();

    await host.stop();
    host = await startHost({ vault: false, configDir });
    const again = await appPage(browser);
    await bootToHome(again, host);
    expect(argsOf(again.calls, 'plugin:webview|set_zoom')[0].value).toBeCloseTo(1.2 ** 2.5, 10);
    expect(again.errors).toEqual([]);
  });
});
