// Opening a project with the real core in Chromium: the first view and the learned types of a
// site, a plain folder and a pages folder; the project settings file read before the dialect and
// written by the visibility setters; relearning; and the question before a site's dev server runs.
import { afterEach, describe, expect, it } from 'vitest';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { callLog, openHarness, type Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { startHost, tempDir, type Host } from './support/host';
import { appPage, callsOf, loadEnded, routeCommands } from './app-page';
import { copyFixture, makeVault, type TempVault } from './vault-page';
import { unpackNpmPack } from '../support/npm_fixtures';

type Printed = { contentRoot: string | null; defaultTypeId: string | null; learnedModel: boolean; types: Record<string, unknown>[] };
type State = { view: string; status: string; dashTypeId: string; dialect: Record<string, unknown> | null };
type W = {
  wexaContentModel: {
    switchTo: (path: string) => Promise<boolean>;
    pick: () => Promise<unknown>;
    printed: () => Printed;
    state: () => State;
    relearn: () => Promise<void>;
    setVisible: (id: string, shown: boolean) => Promise<void>;
  };
};

let browser: Browser;
let host: Host | undefined;
let cleanups: (() => Promise<void>)[] = [];
browserPerFile((b) => (browser = b));
afterEach(async () => {
  await host?.stop();
  host = undefined;
  for (const c of cleanups) await c();
  cleanups = [];
});

async function keep<T extends TempVault>(v: Promise<T>): Promise<T> {
  const vault = await v;
  cleanups.push(vault.remove);
  return vault;
}

/// A config folder whose preferences hold these settings.
async function configWith(settings: Record<string, unknown>): Promise<string> {
  const dir = await tempDir('wexa-e2e-config-');
  cleanups.push(dir.remove);
  writeFileSync(join(dir.path, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, ...settings } }));
  return dir.path;
}

/// The content-model page on a host that grants each folder; the dev server stays manual.
async function harnessFor(folders: string[]): Promise<Page> {
  host = await startHost({ vault: false, args: folders.flatMap((f) => ['--pick', f]), configDir: await configWith({ devServerPolicy: 'manual' }) });
  const page = await browser.newPage();
  await openHarness(page, host.url, 'content-model');
  for (let i = 0; i < folders.length; i++) await page.evaluate(() => (window as unknown as W).wexaContentModel.pick());
  return page;
}

const switchTo = (page: Page, path: string) => page.evaluate((p) => (window as unknown as W).wexaContentModel.switchTo(p), path);
const printed = (page: Page) => page.evaluate(() => (window as unknown as W).wexaContentModel.printed());
const state = (page: Page) => page.evaluate(() => (window as unknown as W).wexaContentModel.state());
const typeRows = async (page: Page) => (await printed(page)).types.map((t) => [t.name, t.folder]);

describe('opening a project', () => {
  it('opens a site on its dashboard, a plain folder in the editor, and a pages folder as one type', async () => {
    const blog = await keep(copyFixture('blog-site'));
    const plain = await keep(makeVault({ 'posts/a.md': '---\ntitle: A\n---\n', 'ideas/b.md': '# B\n' }));
    const pages = await keep(
      makeVault({
        'package.json': '{"name":"p","dependencies":{"astro":"^5.0.0"}}',
        'astro.config.mjs': 'export default {};\n',
        'src/pages/blog/one.md': '---\ntitle: One\n---\n',
        'src/pages/blog/two.md': '---\ntitle: Two\n---\n',
      }),
    );
    const flat = await keep(makeVault({ 'a.md': '# A\n', 'b.md': '# B\n' }));
    const page = await harnessFor([blog.path, plain.path, flat.path, `${pages.path}/src/pages/blog`]);

    expect(await switchTo(page, blog.path)).toBe(true);
    expect((await state(page)).view).toBe('dashboard');
    expect(await typeRows(page)).toEqual([['Blog', 'blog']]);

    // A plain folder's types come from its folder names; the dashboard needs one with a folder.
    expect(await switchTo(page, plain.path)).toBe(true);
    expect((await printed(page)).types.map((t) => t.folder).sort()).toEqual(['ideas', 'posts']);
    expect((await state(page)).view).toBe('dashboard');
    expect(await switchTo(page, flat.path)).toBe(true);
    expect((await state(page)).view).toBe('editor');

    expect(await switchTo(page, `${pages.path}/src/pages/blog`)).toBe(true);
    expect((await printed(page)).contentRoot).toBe(`${pages.path}/src/pages/blog`);
    expect(await typeRows(page)).toEqual([['Blog', '']]);
  });

  it('does nothing for the open folder again, opens a folder that differs only in case, and relearns only a project', async () => {
    const v = await keep(makeVault({ 'blog/a.md': '# a\n', 'Blog/b.md': '# b\n' }));
    const page = await harnessFor([`${v.path}/blog`, `${v.path}/Blog`]);
    expect(await switchTo(page, `${v.path}/blog`)).toBe(true);
    expect(await switchTo(page, `${v.path}/blog/`)).toBe(false);
    expect(await switchTo(page, `${v.path}/Blog`)).toBe(true);
    expect((await printed(page)).contentRoot).toBe(`${v.path}/Blog`);
    await page.evaluate(() => (window as unknown as W).wexaContentModel.relearn());
    expect((await state(page)).status).toBe('No Astro project detected');
  });

  it('applies the settings file before the dialect, and relearning detects again', async () => {
    const blog = await keep(copyFixture('blog-site'));
    const dir = join(blog.path, 'src/content/.wexa');
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'config.json'), JSON.stringify({ markdownFeatures: { math: false }, mermaidRenderer: 'merman' }));
    const page = await harnessFor([blog.path]);
    const calls = callLog(page);
    expect(await switchTo(page, blog.path)).toBe(true);
    const dialect = (await state(page)).dialect as { features: Record<string, { renders: unknown; overridden?: boolean }>; mermaidRenderer: string };
    expect(dialect.features.math).toMatchObject({ renders: false, overridden: true });
    expect(dialect.mermaidRenderer).toBe('merman');
    const detections = callsOf(calls, 'list_stylesheets').length;
    expect(detections).toBeGreaterThan(0);
    await page.evaluate(() => (window as unknown as W).wexaContentModel.relearn());
    expect((await state(page)).status).toBe('Learned 1 content type');
    expect(callsOf(calls, 'list_stylesheets').length).toBe(detections + 1);
  });

  it('publishes the dialect of a real site: unified with its directive plugin, nothing else', async () => {
    const dir = await tempDir('wexa-e2e-accelerator-');
    cleanups.push(dir.remove);
    const site = await unpackNpmPack('astro-accelerator', dir.path);
    const page = await harnessFor([site]);
    expect(await switchTo(page, site)).toBe(true);
    const dialect = (await state(page)).dialect as { processor: string; astroMajor: number; imageGrid: unknown; features: Record<string, { renders: unknown; via: string[] }> };
    expect([dialect.processor, dialect.astroMajor, dialect.imageGrid]).toEqual(['unified', 5, null]);
    expect(dialect.features.directives).toMatchObject({ renders: true, via: ['remark-directive'] });
    const others = Object.entries(dialect.features).filter(([name]) => name !== 'directives');
    expect(others.map(([name, f]) => [name, f.renders])).toEqual(others.map(([name]) => [name, false]));
    expect(others).toHaveLength(9);
  });

  it('writes hiding into the settings file, and showing again removes the file and its folder', async () => {
    const blog = await keep(copyFixture('blog-site'));
    const page = await harnessFor([blog.path]);
    expect(await switchTo(page, blog.path)).toBe(true);
    const id = (await printed(page)).types[0].id as string;
    const wexa = join(blog.path, 'src/content/.wexa');
    await page.evaluate((i) => (window as unknown as W).wexaContentModel.setVisible(i, false), id);
    expect(JSON.parse(readFileSync(join(wexa, 'config.json'), 'utf8'))).toMatchObject({ hiddenCollections: ['blog'] });
    expect((await printed(page)).types[0].enabled).toBe(false);
    await page.evaluate((i) => (window as unknown as W).wexaContentModel.setVisible(i, true), id);
    expect(existsSync(wexa)).toBe(false);
    expect((await printed(page)).types[0].enabled).toBe(true);
  });

  it('says why a settings file with conflict markers is not used, and keeps its bytes', async () => {
    const blog = await keep(copyFixture('blog-site'));
    const file = join(blog.path, 'src/content/.wexa/config.json');
    mkdirSync(join(blog.path, 'src/content/.wexa'));
    const text = '{\n<<<<<<< HEAD\n  "linkForm": "url"\n=======\n  "linkForm": "relative"\n>>>>>>> other\n}\n';
    writeFileSync(file, text);
    const page = await harnessFor([blog.path]);
    expect(await switchTo(page, blog.path)).toBe(true);
    expect((await state(page)).status).toMatch(/config\.json/);
    const id = (await printed(page)).types[0].id as string;
    await page.evaluate((i) => (window as unknown as W).wexaContentModel.setVisible(i, false), id);
    expect(readFileSync(file, 'utf8')).toBe(text);
  });
});

describe('running a site on opening', () => {
  /// The app on a copy of blog-site with a background server policy; starts are answered here so
  /// no site code runs.
  async function openApp(configDir: string, site: string) {
    host = await startHost({ vault: site, configDir });
    const app = await appPage(browser);
    await routeCommands(app.page, async (cmd, _args, route) => {
      if (cmd !== 'start_dev_server' && cmd !== 'dev_server_status') return false;
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ error: 'not started in this test' }) });
      return true;
    });
    await app.page.goto(host.url);
    await app.page.waitForSelector('.wx-tree');
    await expect.poll(() => callsOf(app.calls, 'list_recovery_data').length, { timeout: 20_000 }).toBe(1);
    return app;
  }
  const question = (page: Page) => page.getByRole('heading', { name: "Run this site's dev server?" });

  it('asks once before the first start, and not again once told to run it', async () => {
    const site = await keep(copyFixture('blog-site'));
    const config = await configWith({ devServerPolicy: 'background' });
    const first = await openApp(config, site.path);
    await question(first.page).waitFor();
    expect(await first.page.textContent('.wx-modal-detail')).toBe(
      "Opening blog-site starts its development server, which runs the project's own code with your user rights.",
    );
    expect(callsOf(first.calls, 'start_dev_server')).toEqual([]);
    await first.page.getByRole('button', { name: 'Run it' }).click();
    await expect.poll(() => callsOf(first.calls, 'start_dev_server').length).toBe(1);
    await first.page.close();
    await host!.stop();

    const second = await openApp(config, site.path);
    await expect.poll(() => callsOf(second.calls, 'start_dev_server').length).toBe(1);
    expect(await question(second.page).count()).toBe(0);
  });

  it('starts nothing after "Not now", which holds for that folder on the next opening', async () => {
    const site = await keep(copyFixture('blog-site'));
    const config = await configWith({ devServerPolicy: 'background' });
    const first = await openApp(config, site.path);
    await question(first.page).waitFor();
    await first.page.getByRole('button', { name: 'Not now' }).click();
    await question(first.page).waitFor({ state: 'detached' });
    await first.page.close();
    await host!.stop();
    expect(callsOf(first.calls, 'start_dev_server')).toEqual([]);

    const second = await openApp(config, site.path);
    await second.page.locator('.wx-tree-row').first().waitFor();
    await loadEnded(second.page);
    expect(await question(second.page).count()).toBe(0);
    expect(callsOf(second.calls, 'start_dev_server')).toEqual([]);
  });
});
