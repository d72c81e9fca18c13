// The properties panel on a documentation site, whose collection schema comes from the theme's
// package: a copy of the Starlight fixture with its packages, synced as the site syncs itself,
// or not yet, and the site's own `astro sync` the judge of what the panel writes.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { repoRoot, startHost, type Host } from './support/host';
import { appPage } from './app-page';
import { copyFixture, row, waitForTree, type TempVault } from './vault-page';
import { diskHas, field } from './properties-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

const env = { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' };
const astro = (site: string, ...args: string[]) =>
  spawnSync(join(site, 'node_modules/.bin/astro'), args, { cwd: site, env, encoding: 'utf8', timeout: 120_000 });

describe('a documentation page’s properties', () => {
  it.each([
    ['synced', true],
    // Before its first sync the theme's own fields are still known for sure.
    ['not synced yet', false],
  ])('marks a value typed outside the theme schema’s list with the allowed values, the site %s', async (_name, sync) => {
    const packages = join(repoRoot, 'tests/fixtures/starlight-build/node_modules');
    expect(existsSync(join(packages, '@astrojs/starlight')), 'run scripts/fetch-fixtures.sh for the starlight-build fixture').toBe(true);
    vault = await copyFixture('starlight-site');
    await writeFile(join(vault.path, 'src/content/docs/guides/first.md'), '---\ntitle: First guide\ntemplate: splash\n---\n\nThe first steps.\n');
    spawnSync('cp', ['-al', packages, join(vault.path, 'node_modules')]);
    if (sync) {
      const synced = astro(vault.path, 'sync');
      expect(synced.status, synced.stdout + synced.stderr).toBe(0);
    }
    const configDir = join(dirname(vault.path), 'config');
    await mkdir(configDir, { recursive: true });
    await writeFile(join(configDir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, autosaveMs: 300, devServerPolicy: 'manual' } }));
    host = await startHost({ vault: vault.path, configDir });
    const app = await appPage(browser);
    const page = app.page;
    await page.goto(host.url);
    await waitForTree(app);
    // Opened by the folders' chevrons (a folder's row opens its index page).
    const docs = join(vault.path, 'src/content/docs');
    const first = join(docs, 'guides/first.md');
    for (const folder of [docs, join(docs, 'guides')]) {
      await row(page, folder).waitFor();
      if ((await row(page, folder).getAttribute('aria-expanded')) === 'false') await row(page, folder).locator('.wx-tree-chevron').click();
    }
    await row(page, first).click();
    await page.locator(`.wx-tab.is-active[data-path="${first}"]`).waitFor();

    const template = field(page, 'template');
    await template.locator('textarea').click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('fancy', { delay: 30 });
    await page.keyboard.press('Enter');
    await diskHas(first, /^template: fancy$/m);
    await expect.poll(() => template.getAttribute('class')).toContain('is-invalid');
    const title = await template.getAttribute('title');
    expect(title).toContain('Allowed: doc, splash');
    expect(title).toContain('template is "fancy", which is not one of the values the schema allows: doc, splash.');
    // The value is written as typed, and the site's own check refuses it, as the row says.
    const refused = astro(vault.path, 'sync');
    expect(refused.status).not.toBe(0);
    expect(refused.stdout + refused.stderr).toMatch(/template/);
    expect(app.errors).toEqual([]);
  });
});
