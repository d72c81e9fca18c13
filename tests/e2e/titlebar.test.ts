// The title bar: without a vault only the window buttons and a drag region; the buttons and the
// empty bar reach the shell's window; the system title bar setting removes the buttons; an MDX
// tab carries its badge; tabs keep the order of the clicks whatever order the reads answer in.
import { afterEach, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, bootToHome, callsOf, routeCommands } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault | undefined;
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await host?.stop();
  await vault?.remove();
  vault = undefined;
});

const windowCalls = (calls: { cmd: string }[]) =>
  calls.map((c) => c.cmd).filter((c) => /^plugin:window\|(minimize|toggle_maximize|close|start_dragging)$/.test(c));

describe('the title bar', () => {
  it('holds only the window buttons and a drag region without a vault, and reaches the window', async () => {
    host = await startHost({ vault: false });
    const app = await appPage(browser);
    await bootToHome(app, host);
    const bar = app.page.locator('.wx-titlebar');
    expect(await bar.locator('button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')))).toEqual([
      'Minimize',
      'Maximize',
      'Close',
    ]);
    expect(await bar.locator('.wx-drag').count()).toBeGreaterThan(0);

    await bar.locator('button[aria-label="Minimize"]').click();
    await bar.locator('button[aria-label="Maximize"]').click();
    await bar.locator('button[aria-label="Close"]').click();
    await expect.poll(() => windowCalls(app.calls)).toEqual(['plugin:window|minimize', 'plugin:window|toggle_maximize', 'plugin:window|close']);

    const drag = await bar.locator('.wx-drag').last().boundingBox();
    await app.page.mouse.click(drag!.x + drag!.width / 2, drag!.y + drag!.height / 2);
    await expect.poll(() => callsOf(app.calls, 'plugin:window|start_dragging').length).toBe(1);
    await app.page.mouse.dblclick(drag!.x + drag!.width / 2, drag!.y + drag!.height / 2);
    await expect.poll(() => windowCalls(app.calls).slice(3)).toEqual([
      'plugin:window|start_dragging',
      'plugin:window|start_dragging',
      'plugin:window|toggle_maximize',
    ]);
    expect(app.errors).toEqual([]);
  });

  it('leaves the buttons to the system title bar when that is chosen', async () => {
    host = await startHost({ vault: false });
    await host.call('prefs_set', { value: { settings: { hasOnboarded: true, systemTitleBar: true } } });
    const app = await appPage(browser);
    await bootToHome(app, host);
    expect(await app.page.locator('.wx-titlebar button').count()).toBe(0);
  });

  it('marks MDX tabs', async () => {
    vault = await makeVault({ 'page.mdx': '# Page\n', 'note.md': '# Note\n' });
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    await app.page.goto(host.url);
    await waitForTree(app);
    await row(app.page, `${vault.path}/page.mdx`).click();
    await row(app.page, `${vault.path}/note.md`).click();
    const tabs = app.page.locator('.wx-titlebar .wx-tab:not(.wx-home-tab)');
    await expect.poll(() => tabs.count()).toBe(2);
    expect(await tabs.evaluateAll((ts) => ts.map((t) => [t.querySelector('.wx-tab-label')?.textContent, t.querySelector('.wx-badge')?.textContent ?? null]))).toEqual([
      ['Page', 'MDX'],
      ['Note', null],
    ]);
    expect(app.errors).toEqual([]);
  });

  it('keeps the order of two clicks and the second file shown when the first read answers last', async () => {
    vault = await makeVault({ 'page.mdx': '# Page\n\nPage body\n', 'note.md': '# Note\n\nNote body\n' });
    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    await routeCommands(app.page, async (cmd, args) => {
      if (cmd === 'read_note' && String(args.path).endsWith('page.mdx')) await held;
    });
    await app.page.goto(host.url);
    await waitForTree(app);
    await row(app.page, `${vault.path}/page.mdx`).click();
    await row(app.page, `${vault.path}/note.md`).click();
    const labels = () => app.page.locator('.wx-titlebar .wx-tab:not(.wx-home-tab) .wx-tab-label').allTextContents();
    const active = () => app.page.locator('.wx-titlebar .wx-tab.is-active .wx-tab-label').allTextContents();
    const shown = () => app.page.locator('.cm-content').innerText();
    await expect.poll(labels).toEqual(['Note']);
    expect(await active()).toEqual(['Note']);
    release();
    await expect.poll(labels).toEqual(['Page', 'Note']);
    expect(await active()).toEqual(['Note']);
    expect(await shown()).toContain('Note body');
    expect(await shown()).not.toContain('Page body');
    expect(app.errors).toEqual([]);
  });
});
