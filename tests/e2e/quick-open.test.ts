// Quick open over a real vault: Ctrl+O, recent notes first, titles ranked first, Enter opens,
// Tab stays on Content without a project, the create row when nothing matches, Escape closes.
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

// The app on a vault of `files`, its tree shown.
async function openApp(files: Record<string, string>) {
  vault = await makeVault(files);
  host = await startHost({ vault: vault.path });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  return { app, page: app.page };
}

describe('quick open', () => {
  it('jumps to notes by title, recent ones first', async () => {
    const { app, page } = await openApp({
      'a.md': '# A\n',
      'roadmap/plan.md': '# Plan\n',
      'travel/road.md': '---\ntitle: Road trip\n---\n',
      'work/meeting.md': '---\ntitle: Weekly meeting\n---\n',
    });
    await row(page, `${vault.path}/work/meeting.md`).click();
    await page.waitForSelector('.wx-tab.is-active');

    const labels = () => page.$$eval('.wx-qo-row .wx-qo-label', (els) => els.map((e) => e.textContent));
    await page.keyboard.press('Control+o');
    const input = page.locator('[aria-label="Quick open"] input');
    await input.waitFor();
    expect(await input.getAttribute('placeholder')).toBe('Jump to content…');
    // The rest follow in index order, which is the file system's.
    await expect.poll(async () => (await labels()).length).toBe(4);
    const shown = await labels();
    // roadmap/ is a content type of the plain vault, so its plan.md is titled from its name.
    expect([shown[0], shown.slice(1).sort()]).toEqual(['Weekly meeting', ['Plan', 'Road trip', 'a']]);

    await input.fill('road');
    await expect.poll(async () => (await labels())[0]).toBe('Road trip');
    expect(await labels()).toEqual(['Road trip', 'Plan']);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[aria-label="Quick open"]', { state: 'detached' });
    // The tab opens once the note has been read.
    await expect.poll(() => page.textContent('.wx-tab.is-active .wx-tab-label')).toBe('Road trip');

    await page.keyboard.press('Control+o');
    await input.waitFor();
    await page.keyboard.press('Tab');
    expect(await input.getAttribute('placeholder')).toBe('Jump to content…');
    expect(await page.isDisabled('[aria-label="Quick open"] [role="tab"]:has-text("Site files")')).toBe(true);
    // Nothing matches; the vault has content types, so quick open offers to create the note.
    await input.fill('qqqq');
    await expect.poll(() => page.textContent('.wx-qo-create .wx-qo-detail')).toBe('Enter to create');
    await page.keyboard.press('Escape');
    await page.waitForSelector('[aria-label="Quick open"]', { state: 'detached' });
    expect(app.errors).toEqual([]);
  });

  it.each([
    ['Themes', 'guides/themes.md'],
    ['styling', 'guides/styling.md'],
  ])('"%s" and Enter open the page rather than its longer-pathed translation', async (query, want) => {
    // The translations keep the titles, so only the paths tell them apart.
    const { app, page } = await openApp({
      'de/guides/themes.md': '---\ntitle: Themes\n---\n',
      'de/guides/styling.md': '---\ntitle: Styling\n---\n',
      'guides/themes.md': '---\ntitle: Themes\n---\n',
      'guides/styling.md': '---\ntitle: Styling\n---\n',
    });
    await page.keyboard.press('Control+o');
    const input = page.locator('[aria-label="Quick open"] input');
    await input.waitFor();
    await page.keyboard.type(query, { delay: 30 });
    await expect.poll(() => page.$$eval('.wx-qo-row .wx-qo-label', (els) => els.length)).toBe(2);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[aria-label="Quick open"]', { state: 'detached' });
    await expect.poll(() => page.$$eval('.wx-tab.is-active', (els) => els.map((e) => e.getAttribute('data-path')))).toEqual([`${vault.path}/${want}`]);
    expect(app.errors).toEqual([]);
  });
});
