// Unsaved text survives a killed host: the timer's backup, the dialog at the next open with its
// three actions, a note restored that was deleted meanwhile, and a page error while dirty (the
// whole app over the real core, ui/harness/tabs.html).
import { mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage, callsOf, type AppPage } from './app-page';
import { openFromTree, state, until } from './tabs-page';
import { makeVault, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let vault: TempVault | undefined;
// A fake clock holds for the whole browser profile, so the test that pauses time has its own.
let paused: Browser | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault, paused ? { stop: () => paused!.close().then(() => void (paused = undefined)) } : null]);

const SAVED = '---\ntitle: A\n---\nSaved line.\n';

async function setUp(): Promise<{ config: string; note: string }> {
  host = undefined;
  vault = await makeVault({ 'a.md': SAVED, 'b.md': 'other\n' });
  const config = join(dirname(vault.path), 'config');
  await mkdir(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, autosaveMs: 5000 } }));
  return { config, note: join(vault.path, 'a.md') };
}

async function openPage(config: string, clock = false): Promise<AppPage> {
  host ??= await startHost({ vault: vault!.path, configDir: config });
  if (clock) paused = await launchBrowser();
  const app = await appPage(clock ? paused! : browser);
  if (clock) await app.page.clock.install();
  await openHarness(app.page, host.url, 'tabs');
  await app.page.waitForSelector('.wx-tree');
  return app;
}

const entries = async (config: string) => {
  const dir = join(config, 'recovery');
  // A write in progress shows as a hidden temporary file beside the entries.
  const names = (await readdir(dir).catch(() => [] as string[])).filter((n) => !n.startsWith('.'));
  return Promise.all(names.map(async (n) => JSON.parse(await readFile(join(dir, n), 'utf8'))));
};

async function killHost() {
  const exited = new Promise((r) => host!.process.once('exit', r));
  host!.process.kill('SIGKILL');
  await exited;
  host = undefined;
}

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Recover unsaved work' });

describe('recovery', () => {
  it('backs up while typing, offers the text after a kill, and recovers it one undo from the saved file', async () => {
    const { config, note } = await setUp();
    const first = await openPage(config, true);
    await openFromTree(first.page, note);
    await first.page.locator('.cm-line', { hasText: 'Saved line.' }).click();
    await first.page.keyboard.press('Control+End');
    // Page time moves only when the test says: a key every 500 ms, so the autosave never sees
    // the note idle while the backup timer does its work.
    await first.page.clock.pauseAt((await first.page.evaluate(() => Date.now())) + 1000);
    for (let i = 0; i < 20; i++) {
      await first.page.keyboard.type('x');
      await first.page.clock.runFor(500);
    }
    await expect.poll(() => callsOf(first.calls, 'save_recovery_data').length, { timeout: 10_000 }).toBeGreaterThan(0);
    await expect.poll(async () => (await entries(config)).length, { timeout: 10_000 }).toBe(1);
    const [backup] = await entries(config);
    expect(backup).toMatchObject({ originalPath: note, vault: vault!.path, fileName: 'a.md', reason: 'backup' });
    expect(backup.content).toMatch(/^---\ntitle: A\n---\nSaved line\.\nx+$/);
    expect(await readFile(note, 'utf8')).toBe(SAVED);
    await killHost();
    await first.page.close();

    const second = await openPage(config);
    await dialog(second.page).waitFor();
    const d = dialog(second.page);
    expect(await d.getByRole('heading').textContent()).toBe('Unsaved work found');
    expect(await d.locator('.wx-rc-sub').textContent()).toBe('Wexa closed before these edits were written.');
    expect(await d.locator('.wx-rc-name').textContent()).toBe('a.md');
    expect(await d.locator('.wx-rc-preview').textContent()).toBe(backup.content.slice(backup.content.indexOf('Saved')));
    await d.getByRole('button', { name: 'Recover' }).click();
    await until(second.page, (s) => s.active === note && s.tabs.some((t) => t.path === note && t.dirty), 'the recovered tab');
    expect(await second.page.evaluate(() => window.wexaTabs.doc())).toBe(backup.content);
    expect(await dialog(second.page).count()).toBe(0);
    await second.page.locator('.cm-line', { hasText: 'Saved line.' }).click();
    await second.page.keyboard.press('Control+z');
    expect(await second.page.evaluate(() => window.wexaTabs.doc())).toBe(SAVED);
    await second.page.keyboard.press('Control+y');
    expect((await entries(config)).length).toBe(1);
    expect(await second.page.evaluate((p) => window.wexaTabs.savePath(p, false), note)).toBe(true);
    // The entry goes once the save is written, in its own call after it.
    await expect.poll(() => entries(config), { timeout: 10_000 }).toEqual([]);
    expect(await readFile(note, 'utf8')).toBe(backup.content);
    expect(second.errors).toEqual([]);
  });

  it('offers again after Decide later, writes back a note deleted meanwhile, and names one gone before', async () => {
    const { config, note } = await setUp();
    const stored = { timestamp: new Date().toISOString(), originalPath: note, vault: vault!.path, content: 'Kept text\n', fileName: 'a.md', reason: 'save-failed' };
    host = await startHost({ vault: vault!.path, configDir: config });
    expect(await host.call('save_recovery_data', { value: stored })).toEqual({ ok: null });
    const first = await openPage(config);
    await dialog(first.page).waitFor();
    expect(await dialog(first.page).locator('.wx-rc-sub').textContent()).toBe('The disk refused a save and the unsaved text was kept.');
    expect(await dialog(first.page).locator('.wx-rc-age').textContent()).toBe('moments ago');
    await first.page.keyboard.press('Escape');
    await dialog(first.page).waitFor({ state: 'detached' });
    expect((await entries(config)).length).toBe(1);
    await first.page.close();

    const second = await openPage(config);
    await dialog(second.page).waitFor();
    // Deleted while the dialog is up (a note already gone at the check is named, not offered).
    await rm(note);
    const treeRow = second.page.locator(`.wx-tree-row[data-path="${note}"]`);
    await treeRow.waitFor({ state: 'detached' });
    await dialog(second.page).getByRole('button', { name: 'Recover' }).click();
    await until(second.page, (s) => s.status === 'Restored a.md, which was no longer on disk.', 'the restore');
    expect(await readFile(note, 'utf8')).toBe('Kept text\n');
    await treeRow.waitFor({ timeout: 5000 });
    expect((await state(second.page)).active).toBe(note);
    await expect.poll(() => entries(config), { timeout: 10_000 }).toEqual([]);
    await second.page.close();

    expect(await host!.call('save_recovery_data', { value: { ...stored, originalPath: join(vault!.path, 'gone.md'), fileName: 'gone.md' } })).toEqual({ ok: null });
    const third = await openPage(config);
    await until(third.page, (s) => s.status === 'Old backups kept for gone.md, whose files have since moved or gone.', 'the note on gone backups');
    expect(await dialog(third.page).count()).toBe(0);
  });

  it('reports a page error while the note is dirty and keeps a "crashed" entry', async () => {
    const { config, note } = await setUp();
    const app = await openPage(config);
    await openFromTree(app.page, note);
    // The body line itself: the front matter above it is the properties form, with fields of its own.
    await app.page.locator('.cm-line', { hasText: 'Saved line.' }).click();
    await app.page.keyboard.press('End');
    await app.page.keyboard.type('unsaved ');
    await app.page.evaluate(() => setTimeout(() => {
      throw new Error('boom in a handler');
    }));
    await expect.poll(async () => (await entries(config)).map((e) => e.reason), { timeout: 10_000 }).toEqual(['crashed']);
    // The report and the entry are two calls under way at once: either may be stored first.
    const reportsFile = join(config, 'crash-reports.json');
    await expect.poll(() => readFile(reportsFile, 'utf8').then(() => true, () => false), { timeout: 10_000 }).toBe(true);
    const reports = JSON.parse(await readFile(reportsFile, 'utf8'));
    expect(reports[0]).toMatchObject({ message: 'boom in a handler', context: 'window.error', vault: vault!.path, activePath: note });
    expect(reports[0].stack).toContain('boom in a handler');
    expect((await entries(config))[0].content).toContain('unsaved ');
  });
});
