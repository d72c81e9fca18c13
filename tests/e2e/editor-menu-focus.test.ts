// The editor's right-click menu in the real app: after Copy of a paragraph selected by a triple
// click, the keys go to the editor again, so Ctrl+End moves the caret to the end of the note and
// the next Return adds a line there instead of replacing the paragraph, still selected.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import type { Browser } from './support/browser';
import { browserPerFile } from './support/suites';
import { diskHas, openNote, openSite, type Site } from './properties-page';

let browser: Browser;
browserPerFile((b) => (browser = b));
let s: Site | null = null;
afterEach(async () => {
  await s?.close();
  s = null;
});

const NOTE = `---\ntitle: Beans\n---\n\nThe first paragraph about beans.\n\n${Array.from({ length: 40 }, (_, i) => `Paragraph ${i} about water.\n\n`).join('')}The last paragraph.\n`;

describe('the editor menu', () => {
  it('gives the keys back to the editor after Copy', async () => {
    s = await openSite(browser, { 'beans.md': NOTE });
    const { page } = s;
    const path = join(s.blog, 'beans.md');
    await openNote(page, path);
    const line = page.locator('.cm-line', { hasText: 'The first paragraph' });
    const box = (await line.boundingBox())!;
    const at = { x: box.x + 40, y: box.y + box.height / 2 };
    await page.mouse.click(at.x, at.y, { clickCount: 3 });
    expect(await page.evaluate(() => getSelection()?.toString())).toContain('The first paragraph about beans.');
    await page.mouse.click(at.x, at.y, { button: 'right' });
    await page.locator('.wx-context-menu').getByRole('menuitem', { name: 'Copy', exact: true }).click();
    await page.locator('.wx-context-menu').waitFor({ state: 'detached' });
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Third.', { delay: 30 });
    await diskHas(path, /Third\.$/);
    expect(await readFile(path, 'utf8')).toBe(`${NOTE}\nThird.`);
    await page.screenshot({ path: '/tmp/wexa-e2e-menu-after.png' });
  });
});
