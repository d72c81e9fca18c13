// Far jumps in a long note (an 11,600-line changelog with pictures, tables, fences, callouts and,
// in .mdx, components): Ctrl+End, Ctrl+Home, going to a line, a heading picked in the outline and
// a scrollbar drag each land where asked, the editor's measure loop settles without giving up,
// and its estimate of a plain line's height stays that of the note's text.

import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { h, harnessPerTest, harnessVault, info } from './editor-harness';
import { changelog } from './support/changelog';

let page: Page;
let warnings: string[] = [];
harnessPerTest((harness) => {
  page = harness.page;
  warnings = [];
  page.on('console', (m) => {
    if (/Measure loop restarted|Viewport failed to stabilize/.test(m.text())) warnings.push(m.text());
  });
});

let sites = 0;
async function openChangelog(mdx: boolean) {
  const note = changelog({ mdx });
  const root = join(harnessVault(), `site${++sites}`);
  for (const [name, bytes] of Object.entries(note.images)) {
    await mkdir(dirname(join(root, name)), { recursive: true });
    await writeFile(join(root, name), bytes);
  }
  await h(page, 'openProject', harnessVault());
  await h(page, 'mediaRoots', root, null);
  await h(page, 'open', `${root}/changelog.${mdx ? 'mdx' : 'md'}`, note.text);
  await h(page, 'mode', 'live');
  await page.locator('.cm-content').focus();
  await settled();
  return note;
}

// Until the pictures in view are in and the editor has measured what they changed.
async function settled() {
  await page.waitForFunction(() =>
    [...document.querySelectorAll<HTMLImageElement>('.wx-inline-image-img')].every((img) => img.complete),
  );
  for (let i = 0; i < 3; i++) await h(page, 'painted');
}

type Box = { top: number; bottom: number };
const scroller = () => page.locator('.cm-scroller').evaluate((el) => el.getBoundingClientRect()) as Promise<Box>;

async function expectSteady(what: string) {
  expect(warnings, what).toEqual([]);
  const { estimate, text } = await h<{ estimate: number; text: number }>(page, 'lineHeights');
  expect(Math.abs(estimate - text), `${what}: the plain line height`).toBeLessThan(0.5);
}

describe.each([false, true])('a long changelog (mdx: %s)', (mdx) => {
  it('lands every far jump where asked, with a measure loop that settles', async () => {
    const note = await openChangelog(mdx);
    const starts = [0];
    for (let i = 0; i < note.text.length; i++) if (note.text[i] === '\n') starts.push(i + 1);
    const lines = starts.length;
    const box = await scroller();
    const lineTop = async (line: number) => (await h<Box | null>(page, 'coords', starts[line - 1]))?.top ?? null;

    // A line put at the top, as going to a line and the outline do.
    const atTop = async (line: number, what: string) => {
      await settled();
      expect((await info(page)).cursor.line, what).toBe(line);
      const top = await lineTop(line);
      expect(top, what).not.toBeNull();
      expect(top! - box.top, what).toBeGreaterThanOrEqual(0);
      expect(top! - box.top, what).toBeLessThan((box.bottom - box.top) / 3);
      await expectSteady(what);
    };
    // The cursor on screen, as after Ctrl+End and Ctrl+Home.
    const cursorShown = async (line: number, what: string) => {
      await settled();
      const n = await info(page);
      expect(n.cursor.line, what).toBe(line);
      const at = await h<Box | null>(page, 'coords', n.cursor.pos);
      expect(at, what).not.toBeNull();
      expect(at!.top, what).toBeGreaterThanOrEqual(box.top);
      expect(at!.bottom, what).toBeLessThanOrEqual(box.bottom);
      await expectSteady(what);
    };

    // Drawn from the tree in the first frame, not as bare source restyled a moment later.
    const styledAtOnce = async (what: string) => {
      await h(page, 'painted');
      expect(await page.locator('.cm-content :is(.cm-line-h2, .cm-line-h3, .cm-hr-wrap)').count(), `${what}, first frame`).toBeGreaterThan(0);
    };

    // Twice over: first into parts of the note never drawn, then into parts drawn before.
    for (const pass of ['first', 'again']) {
      // A drag of the scrollbar: the scroll position jumps, the cursor stays.
      for (const share of [0.9, 0.5, 0.1, 1]) {
        await page.locator('.cm-scroller').evaluate((el, f) => (el.scrollTop = (el.scrollHeight - el.clientHeight) * f), share);
        await styledAtOnce(`${pass}: scrolled to ${share}`);
        await settled();
        const top = await h<number>(page, 'topLine');
        expect(Math.abs(top / lines - share), `${pass}: scrolled to ${share}, line ${top} at the top`).toBeLessThan(0.15);
        await expectSteady(`${pass}: scrolled to ${share}`);
      }
      await page.keyboard.press('Control+Home');
      await cursorShown(1, `${pass}: Ctrl+Home`);
      await page.keyboard.press('Control+End');
      await styledAtOnce(`${pass}: Ctrl+End`);
      await cursorShown(lines, `${pass}: Ctrl+End`);
      for (const line of [Math.round(lines * 0.55), 300, lines - 600]) {
        await h(page, 'goToLine', line);
        await atTop(line, `${pass}: line ${line}`);
      }
      for (const heading of [note.headings[40], note.headings[3], note.headings[note.headings.length - 1]]) {
        await h(page, 'goToPosition', heading.from);
        await atTop(heading.line, `${pass}: heading ${heading.text}`);
      }
    }
  });
});

describe('the plain line height', () => {
  it('is taken from the note\'s text, never from a code line or a box drawn first', async () => {
    const prose = Array.from({ length: 400 }, (_, i) => `Paragraph ${i + 1} of the release notes, long enough to be no sample line.`).join('\n\n');
    const fence = ['```', '$ npx site-kit check', '3 warnings', '0 errors', '```'].join('\n');
    const box = [':::note', 'Short line', ':::'].join('\n');
    for (const [name, text] of [
      ['fence', `${fence}\n\n${prose}`],
      ['box', `${box}\n\n${prose}`],
      ['fence at the end', `${prose}\n\n${fence}\n`],
    ]) {
      await h(page, 'open', `/v/${name}.md`, text);
      await h(page, 'mode', 'live');
      if (name.endsWith('end')) await page.keyboard.press('Control+End');
      for (let i = 0; i < 3; i++) await h(page, 'painted');
      const { estimate, text: plain } = await h<{ estimate: number; text: number }>(page, 'lineHeights');
      expect(Math.abs(estimate - plain), name).toBeLessThan(0.5);
    }
  });
});

