// The CSS snippets block in Chromium (ui/harness/snippets.html) against the real core: snippet
// files of .wexa/snippets listed off, switched on into the page's style, the switch kept in the
// settings for every vault, and the variable names of other Markdown editors mapped.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openHarness, type Browser } from './support/browser';
import { startHost, type Host } from './support/host';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { makeVault, type TempVault } from './vault-page';

let browser: Browser;
let host: Host | undefined;
let vaults: TempVault[] = [];
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, ...vaults.splice(0)]);

const DIM = '.cm-content { color: var(--text-muted); }\n';

async function harness(): Promise<Page> {
  const page = await browser.newPage();
  await openHarness(page, host!.url, 'snippets');
  return page;
}

const open = (page: Page, path: string) => page.evaluate((p) => (window as unknown as { wexaSnippets: { openVault(p: string): Promise<void> } }).wexaSnippets.openVault(p), path);
const userCss = (page: Page) => page.evaluate(() => document.getElementById('wx-user-snippets')?.textContent ?? null);
const editorColour = (page: Page) => page.$eval('[data-testid="editor-text"]', (el) => getComputedStyle(el).color);
const textDim = (page: Page) =>
  page.evaluate(() => {
    const probe = document.body.appendChild(document.createElement('span'));
    probe.style.color = 'var(--text-dim)';
    const c = getComputedStyle(probe).color;
    probe.remove();
    return c;
  });
const storedSnippets = async () => {
  const prefs = (await host!.call('prefs_get')) as { ok: { settings?: { cssSnippets?: unknown } } };
  return prefs.ok.settings?.cssSnippets;
};

describe('css snippets', () => {
  it('lists a snippet off, switches it on everywhere it exists, and off again', async () => {
    const a = await makeVault({ '.wexa/snippets/dim.css': DIM, 'note.md': '# a' }, 'a');
    const b = await makeVault({ '.wexa/snippets/dim.css': DIM, '.wexa/snippets/Wide.CSS': 'x{}' }, 'b');
    vaults.push(a, b);
    host = await startHost({ vault: a.path, args: ['--pick', b.path] });
    const page = await harness();
    await open(page, a.path);
    const toggle = page.getByRole('switch', { name: 'Enable dim' });
    await toggle.waitFor();
    expect(await toggle.isChecked()).toBe(false);
    expect(await page.locator('.wx-sn-name').allTextContents()).toEqual(['dim']);
    expect(await page.locator('.wx-sn-name').getAttribute('title')).toBe(join(a.path, '.wexa/snippets/dim.css'));
    expect(await userCss(page)).toBe('');

    await toggle.click();
    expect(await userCss(page)).toBe('/* snippet: dim */\n' + DIM);
    expect(await editorColour(page)).toBe(await textDim(page));
    await expect.poll(storedSnippets).toEqual({ dim: true });

    await host.call('plugin:dialog|open', { options: { directory: true } });
    await open(page, b.path);
    await page.locator('.wx-sn-name').first().waitFor();
    expect(await page.locator('.wx-sn-name').allTextContents()).toEqual(['dim']);
    expect(await page.getByRole('switch', { name: 'Enable dim' }).isChecked()).toBe(true);
    expect(await userCss(page)).toContain('/* snippet: dim */');

    await page.getByRole('switch', { name: 'Enable dim' }).click();
    expect(await userCss(page)).toBe('');
    expect(await editorColour(page)).not.toBe(await textDim(page));
    await expect.poll(storedSnippets).toEqual({ dim: false });
    await page.close();
  });

  it('says when a vault has none, and Reload finds a new file', async () => {
    const v = await makeVault({ 'note.md': '# a' });
    vaults.push(v);
    host = await startHost({ vault: v.path });
    const page = await harness();
    await open(page, v.path);
    await page.getByText('No snippets in this vault yet.').waitFor();
    expect((await page.locator('.wx-sn-desc').textContent())?.replace(/\s+/g, ' ').trim()).toMatch(
      /Variable names of snippets written for other Markdown editors resolve here too\.$/,
    );
    const dir = (await host.call('snippets_dir', { vault: v.path })) as { ok: string };
    expect(dir.ok).toBe(join(v.path, '.wexa/snippets'));
    await writeFile(join(dir.ok, 'fresh.css'), 'p { margin: 0; }');
    await page.getByRole('button', { name: 'Reload' }).click();
    await page.getByRole('switch', { name: 'Enable fresh' }).waitFor();
    await page.close();
  });
});
