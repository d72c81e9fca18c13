// A theme update from Settings → Site in the whole app over the real core, in Chromium: the
// release served by the loopback server (its zips made here), the site a real repository, and
// fake package managers on the host's search path.

import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { strToU8, zipSync } from 'fflate';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { startHost, tempDir, type Host } from './support/host';
import { startHttpServer, type HttpServer } from './support/http-server';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { appPage, loadEnded } from './app-page';

let browser: Browser;
let host: Host | undefined;
let server: HttpServer | undefined;
let dir: { path: string; remove: () => Promise<void> } | undefined;
browserPerFile((b) => (browser = b));
// The server first: a request it holds open ends with it, so the host is not left waiting on it.
disposeAfterEach(() => [server ? { stop: () => server!.close() } : null, host, dir]);

const git = (cwd: string, ...args: string[]) => execFileSync('git', args, { cwd, encoding: 'utf8' }).trim();
const pkg = (version: string) => JSON.stringify({ name: 'site', version, dependencies: { astro: '5.0.0' } });
const release = (files: Record<string, string>) => zipSync(Object.fromEntries(Object.entries(files).map(([p, t]) => [`r/${p}`, strToU8(t)])));

// Install waits while `hold-install` exists; the build fails while `fail-build` exists.
const FAKE_PM = `#!/bin/sh
here=$(dirname "$0")
[ "$1" = --version ] && { echo 9.0.0; exit 0; }
case "$1" in
  install) while [ -f "$here/hold-install" ]; do sleep 0.05; done; echo installed;;
  run) if [ -f "$here/fail-build" ]; then echo "build failed: a component is missing" >&2; exit 1; fi; echo built;;
esac
`;

const SITE_CONFIG = "export const SITE = {\n  // [CONFIG:SITE_TITLE]\n  title: 'Site',\n};\n";

type Setup = { page: Page; site: string; bin: string };

async function openSite(siteConfig = SITE_CONFIG): Promise<Setup> {
  dir = await tempDir('wexa-e2e-theme-');
  const site = join(dir.path, 'site');
  mkdirSync(join(site, 'src/content/blog'), { recursive: true });
  mkdirSync(join(site, 'src/content/.wexa'), { recursive: true });
  writeFileSync(join(site, 'package.json'), pkg('1.0.0'));
  writeFileSync(join(site, 'astro.config.mjs'), 'export default {};\n');
  writeFileSync(join(site, 'src/a.ts'), 'one\ntwo\nthree\nfour\nfive\n');
  // Its config carries markers, which is what gives Settings its Site tab.
  writeFileSync(join(site, 'src/config.ts'), siteConfig);
  writeFileSync(join(site, 'src/content/blog/post.md'), '---\ntitle: Post\n---\nHello.\n');
  // The vault's own settings file chooses the theme.
  writeFileSync(join(site, 'src/content/.wexa/config.json'), JSON.stringify({ theme: 'fenwa' }));
  git(dir.path, 'init', '-q', '-b', 'main', site);
  git(site, 'config', 'user.name', 'Writer');
  git(site, 'config', 'user.email', 'writer@example.org');
  git(site, 'add', '-A');
  git(site, 'commit', '-qm', 'Site');
  writeFileSync(join(site, 'src/a.ts'), 'one mine\ntwo\nthree\nfour\nfive\n');

  const base = release({ 'package.json': pkg('1.0.0'), 'src/a.ts': 'one\ntwo\nthree\nfour\nfive\n', 'src/config.ts': SITE_CONFIG });
  const fresh = release({
    'package.json': pkg('1.1.0'),
    'src/a.ts': 'one\ntwo\nthree\nfour\nfive theme\n',
    'src/new.ts': 'new\n',
    'src/config.ts': SITE_CONFIG,
  });
  server = await startHttpServer();
  server.route('GET', '/rs/latest', { body: JSON.stringify({ version: '1.1.0' }), contentType: 'application/json' });
  server.route('GET', '/rs/download', (req) =>
    req.query.get('version') === '1.0.0'
      ? { body: base, contentType: 'application/zip', headers: { 'x-version': '1.0.0' } }
      : { body: fresh, contentType: 'application/zip', headers: { 'x-version': '1.1.0' } },
  );

  const bin = join(dir.path, 'bin');
  mkdirSync(bin);
  for (const pm of ['pnpm', 'npm']) {
    writeFileSync(join(bin, pm), FAKE_PM);
    chmodSync(join(bin, pm), 0o755);
  }
  const config = join(dir.path, 'config');
  mkdirSync(config);
  writeFileSync(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, settingsVersion: 2, devServerPolicy: 'manual' } }));
  host = await startHost({
    vault: site,
    configDir: config,
    args: ['--allow-loopback'],
    // No login shell to ask for its search path: the fake package managers come first on this one.
    env: { ...process.env, WEXA_THEME_RELEASES_URL: server.url('/rs'), SHELL: '/nonexistent', PATH: `${bin}:/usr/bin:/bin` },
  });
  const { page } = await appPage(browser);
  await page.goto(host.url);
  await page.waitForSelector('.wx-tree');
  await loadEnded(page);
  return { page, site, bin };
}

const wizard = (page: Page) => page.getByRole('dialog', { name: 'Theme update' });

async function siteSettings(page: Page) {
  await page.locator('.wx-tree-row').first().click();
  await page.keyboard.press('Control+,');
  await page.getByRole('button', { name: 'Site', exact: true }).click();
}

const updatesRow = (page: Page) => page.locator('.wx-site-theme .wx-set-row').nth(1);

describe('the theme update wizard', () => {
  it('shows the theme, previews with the source, updates to done with both commits, and undoes', async () => {
    const { page, site, bin } = await openSite();
    await siteSettings(page);
    const themeRow = page.locator('.wx-site-theme .wx-set-row').first();
    await themeRow.locator('.wx-set-help', { hasText: 'Fenwa 1.0.0.' }).waitFor();
    await updatesRow(page).getByText('Fenwa 1.1.0 is out. Your posts and settings stay as they are.').waitFor();
    await updatesRow(page).getByRole('button', { name: 'Update to 1.1.0' }).click();

    await wizard(page).getByText('Update Fenwa 1.0.0 to 1.1.0').waitFor();
    // The theme's own release server, which the test's environment points at the loopback one.
    expect(await wizard(page).locator('.wx-tu-source').innerText()).toBe('From releases.wexa.invalid.');
    expect(await wizard(page).locator('summary').allInnerTexts()).toEqual([
      'Theme files updated 1',
      'New theme files 1',
      'Your changes kept, merged with the new version 1',
    ]);

    writeFileSync(join(bin, 'hold-install'), '');
    await wizard(page).getByRole('button', { name: 'Update to 1.1.0' }).click();
    await wizard(page).locator('li[aria-current="step"]', { hasText: 'Install dependencies' }).waitFor();
    await page.keyboard.press('Escape');
    expect(await wizard(page).locator('li[aria-current="step"]').innerText()).toBe('Install dependencies');
    rmSync(join(bin, 'hold-install'));
    await wizard(page).getByText('Fenwa is now 1.1.0').waitFor();
    expect(git(site, 'log', '--format=%s')).toBe('Update Fenwa to 1.1.0\nBefore theme update\nSite');

    await wizard(page).getByRole('button', { name: 'Undo' }).click();
    await wizard(page).getByText('The theme is back as it was').waitFor();
    expect(git(site, 'log', '-1', '--format=%s')).toBe('Undo the Fenwa 1.1.0 update');
    await wizard(page).getByRole('button', { name: 'Close' }).click();
    await wizard(page).waitFor({ state: 'detached' });
  });

  it('is reached from the notice on a site whose config has no markers, where Site holds only the theme', async () => {
    const { page } = await openSite("export const SITE = { title: 'Site' };\n");
    await page.locator('.notice-text', { hasText: 'Fenwa 1.1.0 is out. Update it from Settings > Site.' }).waitFor();
    await siteSettings(page);
    await updatesRow(page).getByRole('button', { name: 'Update to 1.1.0' }).waitFor();
    expect(await page.locator('.wx-site-fields').count()).toBe(0);
    expect(await page.getByText('Edit as source').count()).toBe(0);
    await updatesRow(page).getByRole('button', { name: 'Update to 1.1.0' }).click();
    await wizard(page).getByText('Update Fenwa 1.0.0 to 1.1.0').waitFor();
  });

  it('offers undo or leaving it after a failed build, and Escape closes it while preparing', async () => {
    const { page, bin } = await openSite();
    await siteSettings(page);
    writeFileSync(join(bin, 'fail-build'), '');
    await updatesRow(page).getByRole('button', { name: 'Update to 1.1.0' }).click();
    await wizard(page).getByRole('button', { name: 'Update to 1.1.0' }).click();
    await wizard(page).getByText('The site did not build with the update').waitFor();
    expect(await wizard(page).locator('.wx-modal-buttons button').allInnerTexts()).toEqual(['Leave it to fix by hand', 'Undo the update']);
    await wizard(page).getByRole('button', { name: 'Undo the update' }).click();
    await wizard(page).getByText('The theme is back as it was').waitFor();
    await wizard(page).getByRole('button', { name: 'Close' }).click();

    // The undo detected the theme again; a check finds the release once more.
    await updatesRow(page).getByRole('button', { name: 'Check now' }).click();
    await updatesRow(page).getByRole('button', { name: 'Update to 1.1.0' }).waitFor();
    server!.hold('GET', '/rs/latest');
    await updatesRow(page).getByRole('button', { name: 'Update to 1.1.0' }).click();
    await wizard(page).getByText('Downloading the new version and working out what it changes. Nothing is written yet.').waitFor();
    await page.keyboard.press('Escape');
    await wizard(page).waitFor({ state: 'detached' });
  });
});
