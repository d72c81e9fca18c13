// Link upkeep on a documentation site, whose pages link each other by page address: the Links
// tab, the broken-link marks and a rename over the real core, on the Starlight fixture opened at
// its content folder (where the docs collection's folder is not part of an address).

import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { repoRoot, startHost, type Host } from './support/host';
import { appPage, type AppPage } from './app-page';
import { answerPrompt, rowAction, statusText } from './entry-ops-page';
import { copyFixture, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

/// The fixture with German beside English; with `validate`, the theme's link validator checks
/// every link of a build, fallback pages of a language without a translation counting as pages.
async function openDocs(validate = false): Promise<AppPage & { docs: string }> {
  vault = await copyFixture('starlight-site');
  // The German pages are translations of the English ones.
  const config = join(vault.path, 'astro.config.mjs');
  // The sidebar names one page by its slug, besides the folder it builds a group from.
  let text = (await readFile(config, 'utf8'))
    .replace(
      "title: 'Field Notes',",
      "title: 'Field Notes',\n\t\t\tdefaultLocale: 'root',\n\t\t\tlocales: { root: { label: 'English', lang: 'en' }, de: { label: 'Deutsch' } },",
    )
    .replace("autogenerate: { directory: 'guides' } }]", "autogenerate: { directory: 'guides' } }, { label: 'Start here', items: ['guides/pages'] }]");
  if (validate) {
    text = text
      .replace("import starlight from '@astrojs/starlight';", "import starlight from '@astrojs/starlight';\nimport starlightLinksValidator from 'starlight-links-validator';")
      .replace("title: 'Field Notes',", "title: 'Field Notes',\n\t\t\tplugins: [starlightLinksValidator({ errorOnFallbackPages: false })],");
    // The authoring sample shows the editor's syntax; it imports a component the fixture has not.
    await rm(join(vault.path, 'src/content/docs/guides/authoring.mdx'));
  }
  await writeFile(config, text);
  const configDir = join(dirname(vault.path), 'config');
  await mkdir(configDir, { recursive: true });
  await writeFile(join(configDir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  host = await startHost({ vault: vault.path, configDir });
  const app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  return { ...app, docs: join(vault.path, 'src/content/docs') };
}

/// Opens the folders from the content folder down to a note by their chevrons (a folder with an
/// index page opens that page on a click of its row) and opens the note.
async function openNote(page: Page, docs: string, rel: string) {
  const parts = rel.split('/');
  for (let i = 0; i < parts.length; i++) {
    const at = [docs, ...parts.slice(0, i)].join('/');
    const r = row(page, at);
    await r.waitFor();
    if ((await r.getAttribute('aria-expanded')) === 'false') await r.locator('.wx-tree-chevron').click();
  }
  await row(page, `${docs}/${rel}`).click();
  await page.locator(`.wx-tab.is-active[data-path="${docs}/${rel}"]`).waitFor();
}

const linksTab = (page: Page) => page.locator('.wx-right-tab[data-tab="links"]');

/// Opens a note and the right panel's Links tab beside it.
async function showLinks(page: Page, docs: string, rel: string) {
  await openNote(page, docs, rel);
  await page.keyboard.press('Control+Alt+X');
  await linksTab(page).click();
}
const rows = (page: Page, section: string) =>
  page
    .locator(`.links [data-section="${section}"] .links-row`)
    .evaluateAll((els) => els.map((e) => `${e.querySelector('.links-title')?.textContent} ${e.querySelector('.links-where')?.textContent}`))
    .then((r) => r.sort());

describe('links by page address on a documentation site', () => {
  it('lists the links and backlinks of a page, and marks and lists an address no page has', async () => {
    const { page, docs, errors } = await openDocs();
    await showLinks(page, docs, 'guides/pages.md');
    await expect
      .poll(() => rows(page, 'outgoing'))
      .toEqual(['Configuration reference markdown · L7', 'Seiten markdown · L11', 'Sidebar navigation markdown · L6']);
    expect(await rows(page, 'backlinks')).toEqual([
      'Configuration reference markdown · L13',
      'Seiten markdown · L7',
      'Sidebar navigation markdown · L6',
    ]);

    // An address under the docs' folders that no page has is marked; one a page has is not.
    await page.locator('.cm-line', { hasText: 'Read the German version' }).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' See [gone](/guides/gone/) and [the sidebar](/guides/sidebar).');
    // The live view shows a link by its text: only "gone" is marked, not "the sidebar".
    await expect.poll(() => page.locator('.cm-wx-broken-link').allTextContents().then((t) => t.join(''))).toBe('gone');
    expect(await page.locator('.cm-wx-broken-link').first().getAttribute('title')).toBe(
      'No page on your site has this address. It may have been renamed or deleted.',
    );
    await page.keyboard.press('Control+s');
    await expect.poll(() => readFile(`${docs}/guides/pages.md`, 'utf8')).toContain('[gone](/guides/gone/)');
    await page.locator('.wx-right-tab[data-tab="outline"]').click();
    await linksTab(page).click();
    await expect.poll(() => rows(page, 'broken')).toEqual(['/guides/gone/ markdown · L11']);
    expect(errors).toEqual([]);
  });

  it('a renamed page takes the links to its address along, and the question names its translations', async () => {
    const { page, docs, errors } = await openDocs();
    await openNote(page, docs, 'manual-setup.md');
    await page.keyboard.press('F2');
    await answerPrompt(page, 'manual-install');
    await page.locator(`.wx-tab.is-active[data-path="${docs}/manual-install.md"]`).waitFor();
    // The fragment stays, and so does the link written without a trailing slash.
    await expect.poll(() => readFile(`${docs}/guides/sidebar.mdx`, 'utf8')).toContain('[manual setup](/manual-install#use-a-subpath)');
    await expect.poll(() => statusText(page)).toBe('Updated links in 1 file. This site keeps no redirects, so the old address will stop working.');

    await openNote(page, docs, 'guides/pages.md');
    await page.keyboard.press('F2');
    await expect
      .poll(() => page.locator('.wx-prompt .wx-modal-detail').textContent())
      .toBe(
        'Its translation docs/de/guides/pages.md keeps the old name. The sidebar in astro.config.mjs names this page on line 11: the site will not build until that line names the new slug.',
      );
    await answerPrompt(page, 'custom-pages');
    await page.locator(`.wx-tab.is-active[data-path="${docs}/guides/custom-pages.md"]`).waitFor();
    await expect.poll(() => readFile(`${docs}/reference/configuration.md`, 'utf8')).toContain('[custom pages](/guides/custom-pages/#custom-pages)');
    expect(await readFile(`${docs}/de/guides/pages.md`, 'utf8')).toContain('[englischen Fassung](/guides/custom-pages/#custom-pages)');
    expect(await readFile(`${docs}/guides/sidebar.mdx`, 'utf8')).toContain('[custom pages](/guides/custom-pages/)');
    await expect.poll(() => statusText(page)).toBe('Updated links in 3 files. This site keeps no redirects, so the old address will stop working.');

    // The page opened next finds its backlinks at the new place, under no broken link.
    await page.keyboard.press('Control+Alt+X');
    await linksTab(page).click();
    await expect.poll(() => rows(page, 'backlinks')).toHaveLength(3);
    expect(await rows(page, 'broken')).toEqual([]);
    expect(errors).toEqual([]);
  });
});

describe('links to fallback pages and in attributes on a documentation site', () => {
  it('resolves and marks them as the site serves them', async () => {
    const { page, docs, errors } = await openDocs();
    // German has no translation of these pages: the site serves the English ones at /de/.
    await showLinks(page, docs, 'de/getting-started.md');
    await expect.poll(() => rows(page, 'outgoing')).toEqual(['Configuration reference markdown · L6', 'First guide markdown · L7']);
    expect(await rows(page, 'broken')).toEqual([]);
    expect(await page.locator('.cm-wx-broken-link').count()).toBe(0);

    // Cards, buttons and elements link pages by address in their attributes.
    await openNote(page, docs, 'guides/components.mdx');
    await expect
      .poll(() => rows(page, 'outgoing'))
      .toEqual([
        'Configuration reference markdown · L15',
        'Configuration reference markdown · L18',
        'Configuration reference markdown · L8',
        'First guide markdown · L10',
      ]);
    await page.locator('.cm-line', { hasText: 'groups the pages' }).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('See <a href="/guides/gone/">gone</a> and <a href="/guides/sidebar/">the sidebar</a>.', { delay: 5 });
    await expect.poll(() => page.locator('.cm-wx-broken-link').count()).toBe(1);
    expect(await page.locator('.cm-wx-broken-link').getAttribute('title')).toBe(
      'No page on your site has this address. It may have been renamed or deleted.',
    );
    expect(await page.locator('.cm-wx-broken-link').textContent()).toContain('/guides/gone/');
    expect(errors).toEqual([]);
  });

  it('after a rename and a move in the UI the site builds with every link valid', { timeout: 240_000 }, async () => {
    const packages = join(repoRoot, 'tests/fixtures/starlight-build/node_modules');
    expect(existsSync(join(packages, 'starlight-links-validator')), 'run scripts/fetch-fixtures.sh for the starlight-build fixture').toBe(true);
    const pinned = JSON.parse(readFileSync(join(repoRoot, 'tests/fixtures/npm-packs.json'), 'utf8')).packs.find((p: { name: string }) => p.name === 'starlight-links-validator');
    expect(JSON.parse(readFileSync(join(packages, 'starlight-links-validator/package.json'), 'utf8')).version).toBe(pinned.version);
    const { page, docs, errors } = await openDocs(true);

    await openNote(page, docs, 'reference/configuration.md');
    await page.keyboard.press('F2');
    await answerPrompt(page, 'options');
    await page.locator(`.wx-tab.is-active[data-path="${docs}/reference/options.md"]`).waitFor();
    await expect.poll(() => readFile(`${docs}/de/getting-started.md`, 'utf8')).toContain('[Konfiguration](/de/reference/options/#sidebar)');

    // The move's question names the translation that stays behind; this move is not made.
    await openNote(page, docs, 'guides/pages.md');
    await rowAction(page, `${docs}/guides/pages.md`, 'Move entry to...');
    const picker = page.locator('.wx-folder-picker');
    await expect
      .poll(() => picker.locator('.wx-modal-detail').textContent())
      .toBe(
        'Its translation docs/de/guides/pages.md stays where it is. The sidebar in astro.config.mjs names this page on line 13: the site will not build until that line names the new slug.',
      );
    await page.keyboard.press('Escape');
    await picker.waitFor({ state: 'detached' });

    // So does renaming the folder the sidebar builds a group from; this rename is not made.
    await rowAction(page, `${docs}/guides`, 'Rename folder');
    await expect
      .poll(() => page.locator('.wx-prompt .wx-modal-detail').textContent())
      .toBe(
        'The sidebar in astro.config.mjs builds a group from this folder on line 13: the group stays empty until that line names the new folder. The sidebar in astro.config.mjs names pages in this folder on line 13: the site will not build until that line names their new slugs.',
      );
    await page.keyboard.press('Escape');
    await page.locator('.wx-prompt').waitFor({ state: 'detached' });

    await rowAction(page, `${docs}/guides/first.md`, 'Move entry to...');
    await picker.waitFor();
    expect(await picker.locator('.wx-modal-detail').count()).toBe(0);
    await page.keyboard.type('docs/reference', { delay: 20 });
    await picker.locator('.wx-folder-row.is-selected', { hasText: /^\s*docs\/reference\s*$/ }).waitFor();
    await page.keyboard.press('Enter');
    await expect.poll(() => statusText(page)).toBe('Moved to docs/reference. Updated links in 3 files');
    expect(await readFile(`${docs}/index.mdx`, 'utf8')).toContain('      link: /reference/first/\n');
    const components = await readFile(`${docs}/guides/components.mdx`, 'utf8');
    expect(components).toContain('<LinkButton href="/reference/first/">');
    expect(components).toContain('\thref="/reference/options/#editlink"\n');
    expect(await readFile(`${docs}/de/getting-started.md`, 'utf8')).toContain('[erste Leitfaden](/de/reference/first/)');
    expect(errors).toEqual([]);

    // The site's own build, with the theme's link validator, is the judge.
    const site = vault.path;
    spawnSync('cp', ['-al', packages, join(site, 'node_modules')]);
    const built = spawnSync(join(site, 'node_modules/.bin/astro'), ['build'], {
      cwd: site,
      env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' },
      encoding: 'utf8',
      timeout: 180_000,
    });
    const output = built.stdout + built.stderr;
    expect(output).toContain('validating links');
    expect(output).not.toMatch(/invalid link/);
    expect(built.status, output).toBe(0);
  });
});
