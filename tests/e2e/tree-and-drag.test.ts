// The tree in a real vault: an index-note folder opens its note, a reveal opens the folders above
// the active entry and flashes its row, and drag targets refuse a move that would do nothing or
// put a folder inside itself. A folder of hundreds of notes draws only the rows near the view,
// and a reveal, Tab and a drag still reach the rows beyond them.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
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

const FILES = {
  'blog/trip/index.md': '---\ntitle: Road trip\n---\nOn the road.\n',
  'blog/trip/photos/': '',
  'blog/post.md': '# Post\n',
  'docs/guide.md': '# Guide\n',
};

/// Starts dragging the row of `from`, passes over the row of `over` and answers whether that row
/// shows as a drop target; then ends the drag. The drag events are the page's own (the browser's
/// pointer-driven drag cannot be sampled between its steps).
async function dropTargetDuringDrag(page: Page, from: string, over: string): Promise<boolean> {
  return page.evaluate(
    async ([from, over]) => {
      const rowOf = (p: string) => document.querySelector<HTMLElement>(`.wx-tree-row[data-path="${p}"]`)!;
      const dataTransfer = new DataTransfer();
      const fire = (el: Element, type: string) =>
        el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer }));
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      fire(rowOf(from), 'dragstart');
      const label = rowOf(over).querySelector('.wx-tree-label')!;
      fire(label, 'dragenter');
      fire(label, 'dragover');
      await frame();
      const marked = rowOf(over).classList.contains('drop-target');
      fire(rowOf(from), 'dragend');
      await frame();
      return marked && document.querySelector('.drop-target') === null;
    },
    [from, over] as const,
  );
}

/// Opens a vault of `files` in the app and waits for its tree.
async function openTree(files: Record<string, string>) {
  vault = await makeVault(files);
  host = await startHost({ vault: vault.path });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  return { app, page: app.page, V: vault.path };
}

describe('the file tree', () => {
  it('opens an index-note folder as its note, reveals the active entry, and keeps drops sensible', async () => {
    const { app, page, V } = await openTree({ ...FILES });

    // The index folder is deeper than the top level, so it starts closed; open blog's child rows.
    await row(page, `${V}/blog/trip`).waitFor();
    expect(await row(page, `${V}/blog/trip`).textContent()).toContain('Road trip');
    await row(page, `${V}/blog/trip`).click();
    await page.waitForSelector('.wx-tab.is-active');
    expect(await page.textContent('.wx-tab.is-active .wx-tab-label')).toBe('Road trip');
    expect(await row(page, `${V}/blog/trip`).evaluate((el) => el.classList.contains('is-active'))).toBe(true);

    // Close blog, then reveal the active note: blog opens again and the row flashes.
    await row(page, `${V}/blog`).locator('.wx-tree-chevron').click();
    await row(page, `${V}/blog/trip`).waitFor({ state: 'detached' });
    await page.click('[data-tool="reveal"]');
    await page.waitForSelector(`.wx-tree-row.is-revealed[data-path="${V}/blog/trip"]`);

    // The tool row and its check-list hold all eight tools, the wrench saying what it needs here.
    const tools = page.locator('.wx-tree-tools [data-tool]');
    expect(await tools.evaluateAll((els) => els.map((el) => (el as HTMLElement).dataset.tool))).toEqual([
      'newContent', 'newFolder', 'openContent', 'reveal', 'sort', 'siteTree', 'showHidden', 'wrench',
    ]);
    expect(await page.getAttribute('[data-tool="wrench"]', 'title')).toBe('Open project config (needs Astro project)');
    await page.click('.wx-tree-tools', { button: 'right', position: { x: 2, y: 2 } });
    expect(await page.locator('.wx-context-menu .wx-menu-label').allTextContents()).toEqual([
      'New entry', 'New folder', 'Open entry', 'Reveal active entry', 'Sort order', 'Site files', 'Show hidden', 'Project config',
    ]);
    await page.keyboard.press('Escape');

    expect(await dropTargetDuringDrag(page, `${V}/blog/post.md`, `${V}/blog`)).toBe(false);
    expect(await dropTargetDuringDrag(page, `${V}/blog/post.md`, `${V}/docs`)).toBe(true);
    expect(await dropTargetDuringDrag(page, `${V}/blog`, `${V}/blog/trip`)).toBe(false);
    expect(await dropTargetDuringDrag(page, `${V}/docs`, `${V}/blog/trip`)).toBe(true);
    expect(app.errors).toEqual([]);
  });

  it('draws only the rows near the view of a long folder, and reveals, tabs to and drags the others', async () => {
    const NOTES = 600;
    const name = (i: number) => `n${String(i).padStart(3, '0')}.md`;
    const files: Record<string, string> = { 'archive/': '' };
    for (let i = 0; i < NOTES; i++) files[`notes/${name(i)}`] = `# Note ${i}\n`;
    const { app, page, V } = await openTree(files);
    const drawn = () => page.locator('.wx-tree-row').count();
    const scrollTreeTo = (top: number) =>
      page.$eval('.wx-tree', (el, top) => el.scrollTo({ top: top < 0 ? el.scrollHeight : top }), top);
    const inView = (path: string) =>
      page.$eval(
        `.wx-tree-row[data-path="${path}"]`,
        (el) => {
          const r = el.getBoundingClientRect();
          const t = el.closest('.wx-tree')!.getBoundingClientRect();
          return r.top >= t.top && r.bottom <= t.bottom;
        },
      );

    // The last note is not drawn until the tree scrolls to it; the tree is as tall as all rows.
    await row(page, `${V}/notes/${name(0)}`).waitFor();
    expect(await drawn()).toBeLessThan(NOTES / 2);
    expect(await row(page, `${V}/notes/${name(NOTES - 1)}`).count()).toBe(0);
    expect(await page.$eval('.wx-tree', (el) => el.scrollHeight)).toBeGreaterThan(26 * NOTES);
    await scrollTreeTo(-1);
    await row(page, `${V}/notes/${name(NOTES - 1)}`).waitFor();
    expect(await inView(`${V}/notes/${name(NOTES - 1)}`)).toBe(true);
    expect(await row(page, `${V}/notes/${name(0)}`).count()).toBe(0);

    // Open a note far down, go back to the top: Reveal scrolls back to its row and flashes it.
    const far = `${V}/notes/${name(NOTES - 20)}`;
    await row(page, far).click();
    await page.waitForSelector('.wx-tab.is-active');
    await scrollTreeTo(0);
    await row(page, far).waitFor({ state: 'detached' });
    await page.click('[data-tool="reveal"]');
    await page.waitForSelector(`.wx-tree-row.is-revealed[data-path="${far}"]`);
    await expect.poll(() => inView(far)).toBe(true);

    // Tab walks the rows one by one past those drawn at first, the focused row scrolled to.
    await scrollTreeTo(0);
    await row(page, `${V}/archive`).focus();
    const steps = 160;
    for (let i = 0; i < steps; i++) await page.keyboard.press('Tab');
    const focused = `${V}/notes/${name(steps - 2)}`;
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.path)).toBe(focused);
    expect(await inView(focused)).toBe(true);
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.path)).toBe(`${V}/notes/${name(steps - 3)}`);

    // A row dragged from the bottom stays while the tree scrolls up to the folder it is dropped on.
    await scrollTreeTo(-1);
    const dragged = `${V}/notes/${name(NOTES - 1)}`;
    await row(page, dragged).waitFor();
    await page.evaluate(async ([from, to]) => {
      const dataTransfer = new DataTransfer();
      const fire = (el: Element, type: string) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer }));
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const rowOf = (p: string) => document.querySelector<HTMLElement>(`.wx-tree-row[data-path="${p}"]`);
      fire(rowOf(from)!, 'dragstart');
      document.querySelector('.wx-tree')!.scrollTo({ top: 0 });
      for (let i = 0; i < 5 && !rowOf(to); i++) await frame();
      if (!rowOf(from)) throw new Error('the dragged row left the page');
      fire(rowOf(to)!, 'dragover');
      fire(rowOf(to)!, 'drop');
      fire(rowOf(from)!, 'dragend');
    }, [dragged, `${V}/archive`] as const);
    await row(page, `${V}/archive/${name(NOTES - 1)}`).waitFor();
    expect(existsSync(join(V, 'archive', name(NOTES - 1)))).toBe(true);
    expect(app.errors).toEqual([]);
  });
});
