// Notes far larger than people write, opened in the real app on the real core: one over the
// core's cap is refused with its sentence, one of megabytes, with a very long line or with a
// paragraph of thousands of links opens read only and plain, saying so, and nothing of either is
// written back; a normal note still opens with its live preview.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile, disposeAfterEach } from './support/suites';
import { startHost, type Host } from './support/host';
import { appPage, callsOf, sleep } from './app-page';
import { makeVault, row, waitForTree, type TempVault } from './vault-page';

let browser: Browser;
let host: Host;
let vault: TempVault;
browserPerFile((b) => (browser = b));
disposeAfterEach(() => [host, vault]);

const MB = 1024 * 1024;

describe('large notes', () => {
  it('refuses a note over the cap, opens a large one read only and plain, and writes nothing back', async () => {
    vault = await makeVault({ 'normal.md': '---\ntitle: Normal\n---\n# Heading\n\nSome **bold** words.\n' });
    // One line of 20 MB; 300,000 characters on one line of a short note; front matter of 200,000 tags.
    writeFileSync(join(vault.path, 'one-line.md'), 'x'.repeat(20 * MB));
    const longLine = `# Long\n\n${'word '.repeat(60_000)}\n`;
    writeFileSync(join(vault.path, 'long-line.md'), longLine);
    const tags = `---\ntitle: Tags\ntags:\n${Array.from({ length: 200_000 }, (_, i) => `  - tag-${i}\n`).join('')}---\nBody\n`;
    writeFileSync(join(vault.path, 'tags.md'), tags);
    expect(tags.length).toBeGreaterThan(2 * MB);
    // A short note whose front matter holds 10,000 tags.
    const manyTags = `---\ntags: [${Array.from({ length: 10_000 }, (_, i) => `tag-${i}`).join(', ')}]\n---\nBody\n`;
    writeFileSync(join(vault.path, 'many-tags.md'), manyTags);
    // Marks of every kind over and over, under both bounds: 15 lines at the line bound, and 1 MB
    // of ordinary lines, each one paragraph.
    const marks = '**b** [[x]] #t `c` [l](x.md) ';
    const denseLong = Array.from({ length: 15 }, () => marks.repeat(131_072 / marks.length)).join('\n') + '\n';
    const denseLines = Array.from({ length: 10_485 }, () => marks.repeat(3).trimEnd()).join('\n') + '\n';
    expect(denseLong.length).toBeLessThan(2 * MB);
    writeFileSync(join(vault.path, 'dense-long.md'), denseLong);
    writeFileSync(join(vault.path, 'dense-lines.md'), denseLines);

    host = await startHost({ vault: vault.path });
    const app = await appPage(browser);
    const page = app.page;
    await page.goto(host.url);
    await waitForTree(app);

    await row(page, `${vault.path}/one-line.md`).click();
    await expect
      .poll(() => page.locator('.status-msg').textContent(), { timeout: 15_000 })
      .toBe('Cannot open file: This note is too large to open (20971520 bytes, cap is 16 MiB).');

    for (const [name, text] of [
      ['long-line.md', longLine],
      ['tags.md', tags],
      ['many-tags.md', manyTags],
      ['dense-long.md', denseLong],
      ['dense-lines.md', denseLines],
    ] as const) {
      await row(page, `${vault.path}/${name}`).click();
      // The start of the first line: of one as long as the bound, the editor draws what is in view.
      const firstLine = text.slice(0, Math.min(text.indexOf('\n'), 1000));
      const shown = async () => (await page.locator('.cm-line').first().textContent())?.slice(0, firstLine.length);
      await expect.poll(shown, { timeout: 15_000 }).toBe(firstLine);
      expect(await page.locator('.wx-large-note').textContent()).toBe(
        'This note is too large to edit here, so it is shown read only and without formatting.',
      );
      // Plain: no properties panel, the first line's marks shown as typed; and keys change nothing.
      expect(await page.locator('.wx-fm-container').count()).toBe(0);
      expect(await page.locator('.cm-content').getAttribute('aria-readonly')).toBe('true');
      await page.locator('.cm-line').first().click();
      await page.keyboard.type('ab', { delay: 30 });
      await page.keyboard.press('Enter');
      expect(await shown()).toBe(firstLine);
      expect(readFileSync(join(vault.path, name), 'utf8') === text).toBe(true);
    }
    // Past the autosave delay, nothing was saved.
    await sleep(2500);
    expect(callsOf(app.calls, 'write_note')).toEqual([]);
    expect(readFileSync(join(vault.path, 'tags.md'), 'utf8') === tags).toBe(true);

    // A normal note keeps its live preview and shows no notice.
    await row(page, `${vault.path}/normal.md`).click();
    await page.waitForSelector('.wx-fm-container', { timeout: 15_000 });
    expect(await page.locator('.wx-large-note').count()).toBe(0);
    expect(app.errors).toEqual([]);
  });
});
