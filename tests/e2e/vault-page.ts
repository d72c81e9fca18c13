// Temporary vaults written from a table of files, and waits for the opened vault's tree.

import { cp, mkdir, writeFile } from 'node:fs/promises';
import { basename, dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { repoRoot, tempDir } from './support/host';
import { loadEnded, type AppPage } from './app-page';

export type TempVault = { path: string; remove: () => Promise<void> };

/// A folder holding `files` (relative path → text; a path ending in "/" is an empty folder),
/// optionally below `nest` inside the temporary folder.
export async function makeVault(files: Record<string, string>, nest = 'vault'): Promise<TempVault> {
  const dir = await tempDir('wexa-e2e-vault-');
  const path = join(dir.path, nest);
  await mkdir(path, { recursive: true });
  for (const [rel, text] of Object.entries(files)) {
    const full = join(path, rel);
    if (rel.endsWith('/')) await mkdir(full, { recursive: true });
    else {
      await mkdir(dirname(full), { recursive: true });
      await writeFile(full, text);
    }
  }
  return { path, remove: dir.remove };
}

/// A temporary copy of the site `tests/fixtures/<name>` (without installed packages or the
/// generated `.astro` folder), so a test may change it.
export async function copyFixture(name: string): Promise<TempVault> {
  const dir = await tempDir('wexa-e2e-site-');
  const path = join(dir.path, name);
  const from = join(repoRoot, 'tests/fixtures', name);
  await cp(from, path, {
    recursive: true,
    filter: (src) => !['node_modules', '.astro'].includes(basename(src)),
  });
  return { path, remove: dir.remove };
}

/// The labels of the tree's rows, top to bottom, as drawn.
export const treeLabels = (page: Page) =>
  page.$$eval('.wx-tree-row .wx-tree-label', (els) => els.map((e) => e.textContent?.trim() ?? ''));

/// Waits until the vault's tree is on screen and the vault has loaded.
export async function waitForTree(app: AppPage) {
  await app.page.waitForSelector('.wx-tree');
  await loadEnded(app.page);
}

/// The tree row of a path.
export const row = (page: Page, path: string) => page.locator(`.wx-tree-row[data-path="${path}"]`);
