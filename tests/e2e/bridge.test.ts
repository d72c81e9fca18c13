// The real UI in Chromium against the real core: the page boots, calls commands through the
// bridge and sees the answers.
import { describe, expect, it } from 'vitest';
import { callLog, launchBrowser, openHarness, type Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';

let browser: Browser;
let host: Host;

browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host]);

describe('the page and the core', () => {
  it('loads the UI and reveals the window through a command', async () => {
    host = await startHost();
    const page = await browser.newPage();
    const calls = callLog(page);
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const res = await page.goto(host.url);
    expect(res?.status()).toBe(200);
    expect(res?.headers()['content-security-policy']).toMatch(/^default-src 'self'; script-src 'self' 'sha256-/);
    await page.waitForFunction(() => (document.getElementById('app')?.childElementCount ?? 0) > 0);
    await expect.poll(() => calls.map((c) => c.cmd)).toContain('reveal_window');
    expect(errors).toEqual([]);
  });

  it('answers through invoke: values, refusals and raw bytes', async () => {
    host = await startHost();
    const page = await browser.newPage();
    await openHarness(page, host.url);
    const got = await page.evaluate(async () => {
      const settle = (p: Promise<unknown>) => p.then((ok) => ({ ok }), (e: Error) => ({ err: e.message }));
      const bytes = (await window.wexa.invoke('test_bytes', { count: 1000 })) as Uint8Array;
      return {
        reveal: await settle(window.wexa.invoke('reveal_window')),
        unknown: await settle(window.wexa.invoke('List_vault')),
        badArgs: await settle(window.wexa.invoke('test_sleep', { ms: 'soon' })),
        version: await settle(window.wexa.shell.appVersion()),
        update: await settle(window.wexa.shell.checkUpdate()),
        refusedOp: await settle(window.wexa.invoke('plugin:window|set_size', {})),
        bytesOk: bytes instanceof Uint8Array && bytes.length === 1000 && bytes.every((b, i) => b === ((i * 31 + 7) & 255)),
      };
    });
    expect(got).toEqual({
      reveal: { ok: null },
      unknown: { err: 'Command List_vault not found' },
      badArgs: { err: 'invalid args `ms` for command `test_sleep`: invalid type: string "soon", expected u64' },
      version: { ok: '0.1.33' },
      // Test hosts point the release check at a closed loopback port, which the guard refuses.
      update: { err: 'that address is on this computer or a private network, so Wexa will not fetch it' },
      refusedOp: { err: 'Command plugin:window|set_size not found' },
      bytesOk: true,
    });
  });

  it('answers tasks in the order they finish, and a throwing task does not stop the next call', async () => {
    host = await startHost();
    const page = await browser.newPage();
    await openHarness(page, host.url);
    const got = await page.evaluate(async () => {
      // The first task runs until the quick one has answered, however busy the machine is.
      const order: unknown[] = [];
      const held = window.wexa.invoke('test_hold', { key: 'slow' }).then((v) => order.push(v));
      await window.wexa.invoke('test_sleep', { ms: 30 }).then((v) => order.push(v));
      await window.wexa.invoke('test_release', { key: 'slow' });
      await held;
      const thrown = await window.wexa.invoke('test_throw').then(() => 'answered', (e: Error) => e.message);
      return { order, thrown, after: await window.wexa.invoke('test_sleep', { ms: 1 }) };
    });
    expect(got).toEqual({
      order: [30, 'slow'],
      thrown: 'Wexa hit an unexpected problem running test_throw: test_throw always throws',
      after: 1,
    });
  });

  it('delivers the core events to listeners', async () => {
    host = await startHost();
    const page = await browser.newPage();
    await openHarness(page, host.url);
    const payload = await page.evaluate(async () => {
      const seen = new Promise((resolve) => window.wexa.listen('vault-changed', resolve));
      // The stream opens with the first listener; give it a moment before emitting.
      for (let i = 0; i < 50; i++) {
        const got = await Promise.race([seen, new Promise((r) => setTimeout(() => r(undefined), 100))]);
        if (got !== undefined) return got;
        await window.wexa.invoke('test_emit', { event: 'vault-changed', payload: { changed: ['a.md'], n: i } });
      }
      return null;
    });
    expect(payload).toMatchObject({ changed: ['a.md'] });
  });

  it('does not run an inline script', async () => {
    host = await startHost();
    const page = await browser.newPage();
    const violations: string[] = [];
    page.on('console', (m) => {
      if (m.text().includes('Content Security Policy')) violations.push(m.text());
    });
    await openHarness(page, host.url, 'inline');
    expect(await page.evaluate(() => document.getElementById('inline')?.textContent)).toBe('not run');
    expect(await page.evaluate(() => (window as { inlineRan?: boolean }).inlineRan ?? false)).toBe(false);
    expect(violations.length).toBeGreaterThan(0);
  });
});
