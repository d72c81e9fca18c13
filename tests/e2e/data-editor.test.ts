// The data-collection editor in Chromium (ui/harness/data-editor.html) against the real core, on
// a temporary site whose data files lie outside its content folder: a JSON list of authors, one
// YAML file per team member and a TOML collection.
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { makeVault, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let site: TempVault | undefined;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, site]);

const AUTHORS = `[
  { "id": "ann", "name": "Ann Lee", "bio": "Writes about trains." },
  { "id": "bo",  "name": "Bo Berg", "bio": "Edits." }
]
`;

const CONFIG = `import { defineCollection } from 'astro:content';
import { file, glob } from 'astro/loaders';
export const collections = {
  authors: defineCollection({ loader: file('src/data/authors.json') }),
  team: defineCollection({ loader: glob({ pattern: '*.yaml', base: './src/data/team' }) }),
  places: defineCollection({ loader: file('src/data/places.toml') }),
};
`;

async function openCollection(name: string): Promise<Page> {
  site = await makeVault(
    {
      'package.json': '{"name":"s","dependencies":{"astro":"^5.0.0"}}',
      'astro.config.mjs': 'export default {};\n',
      'src/content.config.ts': CONFIG,
      'src/content/blog/first.md': '---\ntitle: First\n---\n',
      'src/data/authors.json': AUTHORS,
      'src/data/team/cy.yaml': 'name: Cy\nrole: design\n',
      'src/data/team/di.yaml': 'name: Di\nrole: code\n',
      'src/data/places.toml': '[oslo]\nname = "Oslo"\n',
    },
    'site',
  );
  host = await startHost({ vault: site.path });
  const page = await browser.newPage();
  await openHarness(page, host.url, 'data-editor');
  await page.evaluate(
    ([root, n]) => (window as unknown as { wexaData: { open(r: string, n: string): Promise<void> } }).wexaData.open(root, n),
    [join(site.path, 'src/content'), name],
  );
  return page;
}

const authorsFile = () => join(site!.path, 'src/data/authors.json');
const entryNames = (page: Page) => page.locator('.wx-data-label').allTextContents();
const status = (page: Page) => page.locator('.wx-data-status');

describe('the data-collection editor', () => {
  it('searches, saves one value, and asks before leaving unsaved edits', async () => {
    const page = await openCollection('authors');
    await expect.poll(() => entryNames(page)).toEqual(['Ann Lee', 'Bo Berg']);
    await page.getByRole('searchbox', { name: 'Search entries' }).fill('berg');
    await expect.poll(() => entryNames(page)).toEqual(['Bo Berg']);
    await page.getByRole('searchbox', { name: 'Search entries' }).fill('');
    await page.getByRole('button', { name: /Ann Lee/ }).click();
    const bio = page.getByLabel('bio');
    await bio.fill('Writes about ferries.');

    await page.getByRole('button', { name: /Bo Berg/ }).click();
    const ask = page.getByRole('alertdialog', { name: 'Unsaved changes' });
    await ask.waitFor();
    expect(await ask.textContent()).toContain('Leave this entry without saving your changes?');
    await ask.getByRole('button', { name: 'Cancel' }).click();
    expect(await page.locator('.wx-data-heading').textContent()).toContain('Ann Lee');

    // Another program edits the other entry after the view read the file.
    await writeFile(authorsFile(), AUTHORS.replace('"Edits."', '"Edits books."'));
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => status(page).textContent()).toBe('Saved ann.');
    expect(await readFile(authorsFile(), 'utf8')).toBe(AUTHORS.replace('"Edits."', '"Edits books."').replace('Writes about trains.', 'Writes about ferries.'));
  });

  it('reports an entry removed elsewhere instead of writing it back', async () => {
    const page = await openCollection('authors');
    await page.getByRole('button', { name: /Bo Berg/ }).click();
    await page.getByLabel('bio').fill('Gone?');
    const without = '[\n  { "id": "ann", "name": "Ann Lee", "bio": "Writes about trains." }\n]\n';
    await writeFile(authorsFile(), without);
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => status(page).textContent()).toBe('bo is no longer in the file. It may have been renamed or removed elsewhere.');
    expect(await readFile(authorsFile(), 'utf8')).toBe(without);
  });

  it('deletes an entry after the question, and adds one through the prompt', async () => {
    const page = await openCollection('authors');
    await page.getByRole('button', { name: /Bo Berg/ }).click();
    await page.getByRole('button', { name: 'Delete' }).click();
    const ask = page.getByRole('alertdialog', { name: 'Delete entry' });
    await ask.waitFor();
    expect(await ask.textContent()).toContain('Delete bo from authors? Pages that reference it will fail to build until they no longer do.');
    await ask.getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => status(page).textContent()).toBe('Deleted bo.');
    expect(await readFile(authorsFile(), 'utf8')).toBe('[\n  { "id": "ann", "name": "Ann Lee", "bio": "Writes about trains." }\n]\n');

    await page.getByRole('button', { name: 'New entry' }).click();
    const prompt = page.getByRole('dialog', { name: 'New entry in authors' });
    await prompt.waitFor();
    expect(await prompt.textContent()).toContain('Its id, which is what other pages use to reference it.');
    await prompt.getByRole('textbox').fill('cy');
    await prompt.getByRole('button', { name: 'Add' }).click();
    await expect.poll(() => status(page).textContent()).toBe('Added cy.');
    expect(await page.locator('.wx-data-heading').textContent()).toContain('cy');
    expect(JSON.parse(await readFile(authorsFile(), 'utf8'))).toEqual([
      { id: 'ann', name: 'Ann Lee', bio: 'Writes about trains.' },
      { id: 'cy' },
    ]);
  });

  it('edits one YAML file of a glob loader and keeps TOML read only', async () => {
    const page = await openCollection('team');
    await expect.poll(() => entryNames(page)).toEqual(['Cy', 'Di']);
    await page.getByRole('button', { name: /Di/ }).click();
    expect(await page.getByRole('button', { name: 'Delete' }).count()).toBe(0);
    await page.getByLabel('role').fill('code review');
    await page.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => status(page).textContent()).toBe('Saved di.');
    expect(await readFile(join(site!.path, 'src/data/team/di.yaml'), 'utf8')).toBe('name: Di\nrole: code review\n');
    expect(await page.getByRole('button', { name: 'New entry' }).count()).toBe(0);

    await page.evaluate(
      (root) => (window as unknown as { wexaData: { open(r: string, n: string): Promise<void> } }).wexaData.open(root, 'places'),
      join(site!.path, 'src/content'),
    );
    await page
      .getByText('Editing TOML is not supported yet, so this collection is read only. References to its entries are still checked.')
      .waitFor();
    expect(await page.locator('.wx-data-entry').count()).toBe(0);
  });
});
