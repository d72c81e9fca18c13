// The learning step of a real vault load in Chromium: the content types of the fixture sites
// and of a plain folder, quick open's create row, and a late project answer of a vault that is
// no longer open storing nothing.
import { afterEach, describe, expect, it } from 'vitest';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { openHarness, type Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, routeCommands } from './app-page';
import { copyFixture, makeVault, waitForTree, type TempVault } from './vault-page';

type Printed = { contentRoot: string | null; defaultTypeId: string | null; learnedModel: boolean; types: Record<string, unknown>[] };
declare global {
  interface Window {
    wexaContentModel: {
      switchTo: (path: string) => Promise<boolean>;
      pick: () => Promise<unknown>;
      printed: () => Printed;
    };
    firstSwitch?: Promise<boolean>;
  }
}

let browser: Browser;
let host: Host | undefined;
let vaults: TempVault[] = [];
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await host?.stop();
  host = undefined;
  for (const v of vaults) await v.remove();
  vaults = [];
});

/// The harness page on a host that grants each of `folders` through one folder dialog.
async function harnessFor(folders: string[]): Promise<Page> {
  host = await startHost({ vault: false, args: folders.flatMap((f) => ['--pick', f]) });
  const page = await browser.newPage();
  await openHarness(page, host.url, 'content-model');
  for (let i = 0; i < folders.length; i++) await page.evaluate(() => window.wexaContentModel.pick());
  return page;
}

const switchTo = (page: Page, path: string) => page.evaluate((p) => window.wexaContentModel.switchTo(p), path);
const printed = (page: Page) => page.evaluate(() => window.wexaContentModel.printed());

describe('content model', () => {
  it('offers to create a note of the learned type in quick open', async () => {
    const site = await copyFixture('blog-site');
    vaults.push(site);
    const config = join(dirname(site.path), 'config');
    mkdirSync(config);
    // The site's dev server stays manual, so no question about running it covers the page.
    writeFileSync(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
    host = await startHost({ vault: site.path, configDir: config });
    const app = await appPage(browser);
    await app.page.goto(host.url);
    await waitForTree(app);
    await app.page.keyboard.press('Control+o');
    const input = app.page.locator('[aria-label="Quick open"] input');
    await input.waitFor();
    await input.fill('zzzz');
    await expect.poll(() => app.page.textContent('.wx-qo-create .wx-qo-detail')).toBe('Enter to create');
    expect(await app.page.textContent('.wx-qo-create .wx-qo-label')).toBe('zzzz');
    expect(app.errors).toEqual([]);
  });

  it('learns the types of the fixture sites and of a plain folder', async () => {
    const blog = await copyFixture('blog-site');
    const docs = await copyFixture('starlight-site');
    const plain = await makeVault({ 'posts/a.md': '---\ntitle: A\n---\n', 'assets/': '', '.hidden/b.md': '# B\n' });
    vaults.push(blog, docs, plain);
    const page = await harnessFor([blog.path, docs.path, plain.path]);

    expect(await switchTo(page, blog.path)).toBe(true);
    const b = await printed(page);
    expect(b.contentRoot).toBe(`${blog.path}/src/content`);
    expect([b.learnedModel, b.defaultTypeId]).toEqual([true, 'learned-blog']);
    expect(b.types).toHaveLength(1);
    expect(b.types[0]).toMatchObject({
      id: 'learned-blog',
      folder: 'blog',
      linkBasePath: '/blog/',
      routed: true,
      titleField: 'title',
      dateField: 'pubDate',
      imageField: '',
    });

    expect(await switchTo(page, docs.path)).toBe(true);
    const d = await printed(page);
    expect(d.types.map((t) => [t.id, t.folder, t.starlightDocs, t.linkBasePath])).toEqual([['learned-docs', 'docs', true, '/']]);

    expect(await switchTo(page, plain.path)).toBe(true);
    const p = await printed(page);
    expect(p.learnedModel).toBe(false);
    expect(p.types.map((t) => [t.id, t.folder, t.dateField])).toEqual([['posts', 'posts', 'published']]);
  });

  it('keeps only the newer vault when the first one learns late', async () => {
    const first = await copyFixture('blog-site');
    const second = await copyFixture('starlight-site');
    vaults.push(first, second);
    const page = await harnessFor([first.path, second.path]);
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    let asked!: () => void;
    const requested = new Promise<void>((r) => (asked = r));
    await routeCommands(page, async (cmd, args) => {
      if (cmd === 'learn_project' && args.projectRoot === first.path) {
        asked();
        await held;
      }
    });
    await page.evaluate((p) => void (window.firstSwitch = window.wexaContentModel.switchTo(p)), first.path);
    await requested;
    expect(await switchTo(page, second.path)).toBe(true);
    release();
    expect(await page.evaluate(() => window.firstSwitch)).toBe(false);
    const shown = await printed(page);
    expect(shown.contentRoot).toBe(`${second.path}/src/content`);
    expect(shown.types.map((t) => t.id)).toEqual(['learned-docs']);
  });
});
