// A full disk in the full app over the real core: a rename whose link update cannot be written
// says that the other notes still link to the old address, and a note that can be neither saved
// nor backed up says that its unsaved text is not protected. The folders that fill up are small
// tmpfs mounts inside the vault and the settings folder (mounting needs root, as in CI).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, type AppPage } from './app-page';
import { makeVault, waitForTree, type TempVault } from './vault-page';
import { answerPrompt, clickRow, statusText } from './entry-ops-page';

let browser: Browser;
browserPerFile((b) => (browser = b));

const root = process.getuid?.() === 0;
const mounted: string[] = [];
let host: Host | undefined;
let app: AppPage | undefined;
let vault: TempVault | undefined;

afterEach(async () => {
  await app?.page.close();
  await host?.stop();
  for (const dir of mounted.splice(0).reverse()) spawnSync('umount', ['-l', dir]);
  await vault?.remove();
  app = host = vault = undefined;
});

// A 256 KB file system on `dir`, holding `files`, with every free byte taken afterwards.
async function fullDisk(dir: string, files: Record<string, string> = {}) {
  await mkdir(dir, { recursive: true });
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', dir]);
  mounted.push(dir);
  for (const [name, text] of Object.entries(files)) await writeFile(join(dir, name), text);
  // dd ends with "No space left on device" once the disk is full.
  spawnSync('dd', ['if=/dev/zero', `of=${join(dir, '.filler')}`, 'bs=4k']);
}

async function open(prepare: (V: string, config: string) => Promise<void>) {
  vault = await makeVault({ 'idea.md': '# Idea\n' });
  const V = vault.path;
  const config = join(V, '..', 'config');
  await mkdir(config, { recursive: true });
  await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }));
  await prepare(V, config);
  host = await startHost({ vault: V, configDir: config });
  app = await appPage(browser);
  await app.page.goto(host.url);
  await waitForTree(app);
  await app.page.waitForSelector('.wx-boot-splash', { state: 'detached' });
  return { page: app.page, V };
}

describe('on a full disk', () => {
  // Mounting the small disks needs root: without it these tests fail rather than pass unrun.
  beforeEach(() => {
    if (!root) throw new Error('the full-disk tests mount tmpfs file systems and need root');
  });
  it('a rename stands and says that the links it could not update still name the old address', async () => {
    const { page, V } = await open((V) => fullDisk(join(V, 'notes'), { 'linker.md': 'See [the idea](../idea.md).\n' }));
    await clickRow(page, V, `${V}/idea.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/idea.md"]`).waitFor();
    await page.keyboard.press('F2');
    await answerPrompt(page, 'big-idea');
    await page.locator(`.wx-tab.is-active[data-path="${V}/big-idea.md"]`).waitFor();
    await expect
      .poll(() => statusText(page))
      .toBe('Renamed. Links in other notes still name the old address: There is no space left on the disk.');
    expect(await readFile(join(V, 'notes/linker.md'), 'utf8')).toBe('See [the idea](../idea.md).\n');
  });

  it('a note that can be neither saved nor backed up says its unsaved text is not protected', async () => {
    const { page, V } = await open(async (V, config) => {
      await fullDisk(join(V, 'notes'), { 'draft.md': '# Draft\n' });
      await fullDisk(join(config, 'recovery'));
    });
    await clickRow(page, V, `${V}/notes/draft.md`);
    await page.locator(`.wx-tab.is-active[data-path="${V}/notes/draft.md"]`).waitFor();
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' more', { delay: 30 });
    await expect
      .poll(() => statusText(page))
      .toBe('Could not keep a recovery copy of draft.md: The disk is full. Its unsaved text is not protected until it is saved.');
    expect(await readFile(join(V, 'notes/draft.md'), 'utf8')).toBe('# Draft\n');
  });
});
