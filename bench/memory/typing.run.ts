// What the app page holds while the writer types: the JS heap after a full collection, before
// typing and after 500 and 1,500 keys typed one at a time near the start of notes of 10, 100
// and 500 KB, in the served app (wexa-headless --serve, the release build) in Debian's
// Chromium, in live preview. A key makes new syntax trees and new cached answers; the heap after
// a collection shows whether anything keeps the ones it replaced.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { it } from 'vitest';
import { launchBrowser } from '../../tests/e2e/support/browser';
import { startHost, tempDir } from '../../tests/e2e/support/host';
import { heapAfterCollection, markedNote, typeKeys } from '../../tests/e2e/typing-memory';

const SIZES_KB = (process.env.WEXA_TYPING_SIZES_KB ?? '10,100,500').split(',').map(Number);
const STEPS = [0, 500, 1500];
async function measure(kb: number): Promise<{ heaps: number[]; ms: number }> {
  const dir = await tempDir('wexa-bench-typing-');
  const vault = join(dir.path, 'vault');
  const text = markedNote(kb * 1024);
  await mkdir(vault);
  await writeFile(join(vault, 'long.md'), text);
  const host = await startHost({ release: true, vault });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(host.url);
    await page.waitForSelector('.wx-tree-row');
    await page.locator(`.wx-tree-row[data-path="${join(vault, 'long.md')}"]`).click();
    await page.waitForSelector('.cm-line');
    await page.locator('.cm-line', { hasText: 'Section 2' }).first().click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    const cdp = await page.context().newCDPSession(page);
    const heaps: number[] = [];
    const started = performance.now();
    for (let s = 0; s < STEPS.length; s++) {
      await typeKeys(page, STEPS[s - 1] ?? 0, STEPS[s]);
      heaps.push(await heapAfterCollection(cdp));
    }
    return { heaps, ms: performance.now() - started };
  } finally {
    await browser.close();
    await host.stop();
    await dir.remove();
  }
}

const mb = (n: number) => (n / 1048576).toFixed(1).padStart(6);

it('prints the page heap after keys typed into notes of 10, 100 and 500 KB', async () => {
  const rows = [`editor memory, Chromium: JS heap after a full collection, MB, by keys typed (${STEPS.join(', ')})`];
  for (const kb of SIZES_KB) {
    const { heaps, ms } = await measure(kb);
    rows.push(
      `  ${`${kb} KB note`.padEnd(14)} ${heaps.map(mb).join(' ')}   grew ${mb(heaps[heaps.length - 1] - heaps[0]).trim()} MB over ${STEPS[STEPS.length - 1]} keys (${(ms / 1000).toFixed(0)} s of typing)`,
    );
  }
  console.log(rows.join('\n'));
});
