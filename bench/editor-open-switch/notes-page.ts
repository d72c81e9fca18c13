// The editor harness page with the open-switch note generators installed in it, shared by the
// figures and their profile.
import type { Page } from 'playwright-core';
import { harnessPagesPerFile } from '../harness-pages';

/// One browser and one host without a vault for the file; the answer makes a fresh notes page.
export function notesPagesPerFile(): () => Promise<Page> {
  const editorPage = harnessPagesPerFile('editor');
  return async () => withNoteGenerators(await editorPage());
}

async function withNoteGenerators(page: Page): Promise<Page> {
  // Note texts are made in the page, so the figures carry no transfer from the test process.
  await page.evaluate(() => {
    const w = window as unknown as { note: (bytes: number, seed: string) => string; numbered: (n: number, tag: string) => string };
    w.note = (bytes, seed) => {
      const parts: string[] = [];
      let size = 0;
      for (let i = 0; size < bytes; i++) {
        const line =
          i % 12 === 0
            ? `## Section ${i} ${seed}\n`
            : `Paragraph ${i} of ${seed} with **bold**, a [link](other-${i}.md) and plain words to fill the line.\n`;
        parts.push(line);
        size += line.length;
      }
      return parts.join('');
    };
    // Paragraphs of four lines, as notes are written (one 10,000-line paragraph would make the
    // Markdown parser re-read all of it on every change).
    w.numbered = (n, tag) =>
      Array.from({ length: n }, (_, i) => (i % 5 === 4 ? '\n' : `${tag} line ${i} with some text ${i * 7}\n`)).join('');
  });
  return page;
}
