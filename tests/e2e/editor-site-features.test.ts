// What the site renders, drawn in the live preview: overrides of the site's dialect and the
// marks on what it does not render, HTML blocks, inline tags and entities, wikilinks, icons on
// outside links, highlights, task boxes, tables and framed code.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, harnessPerTest, info, tableLetterPoint } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const count = (selector: string) => page.locator(selector).count();
const texts = (selector: string) => page.locator(selector).evaluateAll((els) => els.map((e) => e.textContent ?? ''));

async function openAt(text: string, at = text.length) {
  await h(page, 'open', '/v/a.md', text);
  await h(page, 'select', [[at, at]]);
  await h(page, 'painted');
}

async function pressOn(selector: string) {
  const box = (await page.locator(selector).first().boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

describe('site dialect', () => {
  it('turns highlights off on the user’s say, stores it, and marks them with the sentence', async () => {
    await h(page, 'linkVault', '/v', {});
    await h(page, 'script', 'write_wexa_json', { answer: null });
    await h(page, 'detectedDialect', []);
    await openAt('a ==x== b\n\nend');
    expect(await count('.wx-hl')).toBe(1);
    await h(page, 'featureOverride', 'highlights', false);
    const d = await h<{ features: Record<string, unknown> }>(page, 'siteDialect');
    expect(d.features.highlights).toEqual({ renders: false, via: ['test'], overridden: true, detected: true });
    await h(page, 'painted');
    expect(await count('.wx-hl')).toBe(0);
    expect(await page.locator('.cm-wx-unrendered').getAttribute('title')).toBe(
      'Your site has no plugin for highlights, so it shows the equals signs. If Wexa has this wrong, correct it in Settings > Content.',
    );
    expect(await texts('.cm-wx-unrendered')).toEqual(['==x==']);
    await h(page, 'featureOverride', 'highlights', null);
    await h(page, 'painted');
    expect(await count('.wx-hl')).toBe(1);
    expect(await count('.cm-wx-unrendered')).toBe(0);
    const writes = (await h<{ cmd: string; args: { relPath: string; updates: unknown } }[]>(page, 'calls')).filter((c) => c.cmd === 'write_wexa_json');
    expect(writes.map((w) => [w.args.relPath, w.args.updates])).toEqual([
      ['.wexa/config.json', { markdownFeatures: { highlights: false } }],
      ['.wexa/config.json', { markdownFeatures: null }],
    ]);
  });

  it('marks a mermaid fence by its line in every mode, and nothing when renders is unknown', async () => {
    await h(page, 'dialect', ['mermaid', 'wikilinks']);
    await openAt('```mermaid\ngraph TD\n```\n\n[[a]] and `[[b]]`\n', 0);
    for (const mode of ['live', 'source', 'reading'] as const) {
      await h(page, 'mode', mode);
      await h(page, 'painted');
      expect(await count('.cm-wx-unrendered-line'), mode).toBe(1);
      expect(await texts('.cm-wx-unrendered'), mode).toEqual(['[[a]]']);
    }
    await h(page, 'dialect', null);
    await h(page, 'painted');
    expect(await count('.cm-wx-unrendered, .cm-wx-unrendered-line')).toBe(0);
  });
});

describe('inline HTML', () => {
  it('draws a block inside its own box, however far its styles reach out', async () => {
    const style = 'margin:-2000px 0 0 -2000px;padding:3000px;background:red';
    await openAt(`above the block\n\n<div style="${style}">x</div>\n\nbelow`, 0);
    expect(await page.locator('.wx-html-block > div').getAttribute('style')).toContain('margin');
    const block = (await page.locator('.wx-html-block').boundingBox())!;
    const above = (await page.locator('.cm-line', { hasText: 'above the block' }).boundingBox())!;
    // Points on the line above the block, beside the editor, and at the pane's corner: none is the block's.
    const points = [
      [above.x + above.width - 4, above.y + above.height / 2],
      [Math.max(1, block.x - 6), block.y + 40],
      [2, 2],
    ];
    const hits = await page.evaluate(
      (at) => at.map(([x, y]) => document.elementFromPoint(x, y)?.closest('.wx-html-block') !== null),
      points,
    );
    expect(hits).toEqual([false, false, false]);
    // The line above still takes a click.
    await page.mouse.click(above.x + above.width - 4, above.y + above.height / 2);
    expect((await info(page)).cursor.line).toBe(1);
  });

  it('draws a div closing forty lines later as one block, and stops after 21 lines without a tag', async () => {
    const between = Array.from({ length: 38 }, (_, i) => (i % 5 === 0 ? `<p>para ${i}</p>` : `text ${i}`)).join('\n');
    await openAt(`<div class="x">\n${between}\n\n</div>\n\nafter`);
    expect(await count('.wx-html-block')).toBe(1);
    expect(await page.locator('.wx-html-block > div').getAttribute('class')).toBe('wx-note-x');
    expect(await page.locator('.wx-html-block p').count()).toBe(8);
    const plain = Array.from({ length: 30 }, (_, i) => `plain ${i}`).join('\n');
    const second = `<div>\n\n${plain}\n</div>\n\nafter`;
    await h(page, 'open', '/v/b.md', second);
    await h(page, 'select', [[second.length, second.length]]);
    await h(page, 'painted');
    const block = await page.locator('.wx-html-block').textContent();
    expect(block).toContain('plain 19');
    expect(block).not.toContain('plain 20');
    expect(await h(page, 'lineText', 23)).toBe('plain 20');
  });

  it('opens details inside the block and the editor follows its height', async () => {
    await openAt('<details>\n<summary>More</summary>\n<p>Hidden text</p>\n</details>\n\nend');
    const before = await page.locator('.wx-html-block').evaluate((e) => e.getBoundingClientRect().height);
    await pressOn('.wx-html-block summary');
    await page.waitForFunction((h0) => document.querySelector('.wx-html-block')!.getBoundingClientRect().height > h0 + 5, before);
    expect(await page.locator('.wx-html-block details').getAttribute('open')).toBe('');
    expect((await info(page)).cursor.pos).toBe((await info(page)).doc.length);
  });

  it('draws entities, inline tags and hides them while untouched', async () => {
    await openAt('a &amp; b &bogus; <kbd>K</kbd> <abbr title="Hyper">H</abbr>\n\nend');
    expect(await texts('.wx-html-entity')).toEqual(['&']);
    expect(await texts('.wx-ihtml-kbd')).toEqual(['K']);
    expect(await page.locator('.wx-ihtml-abbr').getAttribute('title')).toBe('Hyper');
    expect(await h(page, 'lineText', 1)).toBe('a & b &bogus; K H');
    await h(page, 'select', [[20, 20]]);
    expect(await h(page, 'lineText', 1)).toContain('<kbd>K</kbd>');
  });
});

describe('wikilinks, icons, highlights and task boxes', () => {
  it('shows a label, and the raw link marked active with the cursor inside', async () => {
    await openAt('see [[Page|Label]] and `[[code]]`\n\nend');
    expect(await texts('.cm-wikilink')).toEqual(['Label']);
    await h(page, 'select', [[8, 8]]);
    expect(await texts('.cm-wikilink-active')).toEqual(['[[Page|Label]]']);
  });

  it('puts the icon on outside links only', async () => {
    await openAt('[m](mailto:a@b.c) [r][ref] [f](file:///x) [s](/x) [h](#x) <https://h.org>\n\n[ref]: https://h.org/r\n', 0);
    await h(page, 'painted');
    const lines = await page.locator('.cm-line').first().evaluate((line) =>
      [...line.querySelectorAll('.wx-external-icon')].map((icon) => icon.previousSibling?.textContent ?? ''),
    );
    expect(lines).toHaveLength(3);
  });

  it('draws no highlight for === or in code, and toggles task boxes without moving the cursor', async () => {
    await openAt('a ==hi== b === c `==no==`\n\n- [ ] one\n- [X] two\n\nend');
    expect(await texts('.wx-hl:not(.wx-hl-mark)')).toEqual(['hi']);
    expect(await count('.wx-task-checkbox')).toBe(2);
    expect(await texts('.wx-task-done')).toEqual(['two']);
    const end = (await info(page)).doc.length;
    await pressOn('.wx-task-checkbox >> nth=0');
    await pressOn('.wx-task-checkbox >> nth=1');
    const after = await info(page);
    expect(after.doc).toContain('- [x] one\n- [ ] two');
    expect(after.cursor.pos).toBe(end);
    await h(page, 'mode', 'reading');
    await pressOn('.wx-task-checkbox >> nth=0');
    expect((await info(page)).doc).toContain('- [x] one');
  });
});

describe('tables', () => {
  it('draws rows, pads short ones, keeps escaped pipes and quoted tables', async () => {
    await openAt('| a | b | c |\n|:-|:-:|-:|\n| 1 \\| 2 | x |\n| p | q | r | s |\n\n> | q | r |\n> |---|---|\n> | 1 | 2 |\n\n> > | n |\n> > |---|\n> > | 5 |\n\nend');
    const tables = await page.locator('.wx-table').evaluateAll((ts) =>
      ts.map((t) => [...t.querySelectorAll('tr')].map((r) => [...r.children].map((c) => c.textContent))),
    );
    expect(tables).toEqual([
      [['a', 'b', 'c'], ['1 | 2', 'x', ''], ['p', 'q', 'r', 's']],
      [['q', 'r'], ['1', '2']],
      [['n'], ['5']],
    ]);
    expect(await page.locator('.wx-table th >> nth=1').evaluate((e) => (e as HTMLElement).style.textAlign)).toBe('center');
  });

  it('shows the source on a click, and follows cell links', async () => {
    await h(page, 'linkVault', '/v', { 'b.md': 'B' });
    await h(page, 'script', 'open_url', { answer: null });
    const text = 'intro\n\n| l |\n|---|\n| [B](b.md) [F](#x) [W](https://h.org) |\n\nend';
    await openAt(text);
    expect(await count('.wx-table-link .wx-external-icon')).toBe(1);
    await pressOn('.wx-table-link >> nth=1');
    await pressOn('.wx-table-link >> nth=2');
    expect((await h<{ cmd: string }[]>(page, 'calls')).filter((c) => c.cmd === 'open_url')).toHaveLength(1);
    await pressOn('.wx-table-link >> nth=0');
    await page.waitForFunction(() => window.wxHarness.opened.length > 0);
    expect(await page.evaluate(() => window.wxHarness.opened)).toEqual(['/v/b.md']);
    await h(page, 'show', '/v/a.md');
    // A press beside the cells (the frame's padding) puts the cursor at the table's start.
    const box = (await page.locator('.wx-table-wrap').boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + 1);
    expect((await info(page)).cursor.pos).toBe(text.indexOf('|'));
    expect(await count('.wx-table')).toBe(0);
  });

  // Where in a drawn table the pointer presses: the letter `at` of the first cell text `word`,
  // or the right edge of cell number `cell` of row `row`.
  type Press = { word: string; at: number } | { row: number; cell: number };

  async function pressInTable(press: Press) {
    const point =
      'word' in press
        ? await tableLetterPoint(page, press.word, press.at)
        : await page.evaluate(({ row, cell }) => {
            const r = document.querySelectorAll('.wx-table tr')[row].children[cell].getBoundingClientRect();
            return { x: r.right - 3, y: r.top + r.height / 2 };
          }, press);
    await page.mouse.click(point.x, point.y);
  }

  const TABLE = '| Level | Name |\n| --- | --- |\n| 1 | alpha |\n| 2 | a long long name |\n';
  it.each<[string, string, Press, string]>([
    ['on a letter in a body cell', TABLE, { word: 'alpha', at: 2 }, TABLE.replace('alpha', 'alZZpha')],
    ['on a letter in a header cell', TABLE, { word: 'Name', at: 0 }, TABLE.replace('Name', 'ZZName')],
    ['beside the text of a cell', TABLE, { row: 0, cell: 0 }, TABLE.replace('Level', 'LevelZZ')],
    ['on a letter in strong text', '| a | b |\n|---|---|\n| x | **alpha** beta |\n', { word: 'alpha', at: 0 }, '| a | b |\n|---|---|\n| x | **ZZalpha** beta |\n'],
    ['on a letter after an escaped pipe', '| a |\n|---|\n| p \\| q |\n', { word: 'q', at: 0 }, '| a |\n|---|\n| p \\| ZZq |\n'],
    ['on a letter in code', '| a |\n|---|\n| `x*y` |\n', { word: 'x*y', at: 2 }, '| a |\n|---|\n| `x*ZZy` |\n'],
    ['on a letter of a quoted table', '> | q | r |\n> |---|---|\n> | 1 | two |\n', { word: 'two', at: 1 }, '> | q | r |\n> |---|---|\n> | 1 | tZZwo |\n'],
    ['on a cell the row leaves out', '| a | b |\n|---|---|\n| 1 |\n', { row: 1, cell: 1 }, '| a | b |\n|---|---|\n| 1 |ZZ\n'],
  ])('a press %s puts the cursor there in the source', async (_name, table, press, want) => {
    await openAt(`intro\n\n${table}\nend`, 0);
    await page.locator('.wx-table').waitFor();
    await pressInTable(press);
    expect(await count('.wx-table')).toBe(0);
    await page.keyboard.type('ZZ', { delay: 20 });
    expect((await info(page)).doc).toBe(`intro\n\n${want}\nend`);
  });
});

describe('code frames', () => {
  const lineClasses = () => h<{ line: number; text: string; cls: string }[]>(page, 'drawnLines');

  it('draws the options of a fence', async () => {
    const code = Array.from({ length: 6 }, (_, i) => `line${i + 1}`).join('\n');
    await openAt('```js title="app.js" showLineNumbers {2-3} ins={5} del={"Old":6}\n' + code + '\n```\n\nend');
    expect(await texts('.cm-ec-title')).toEqual(['app.js']);
    expect(await texts('.cm-ec-lang')).toEqual(['js']);
    expect(await texts('.cm-ec-ln')).toEqual(['1', '2', '3', '4', '5', '6']);
    const cls = await lineClasses();
    const state = (n: number) => ['cm-ec-mark', 'cm-ec-ins', 'cm-ec-del'].filter((c) => cls.find((l) => l.line === n)!.cls.includes(c));
    expect([2, 3, 4, 5, 6, 7].map(state)).toEqual([[], ['cm-ec-mark'], ['cm-ec-mark'], [], ['cm-ec-ins'], ['cm-ec-del']]);
    expect(cls.find((l) => l.line === 8)!.cls).toContain('cm-ec-close');
  });

  it.each<[string, string[], string]>([
    ['bash', ['Terminal'], 'cm-ec-terminal'],
    ['bash frame="code"', ['bash'], 'cm-ec-code'],
    ['js frame="none"', ['js'], 'cm-ec-none'],
    ['js startLineNumber=x showLineNumbers', ['js'], 'cm-ec-code'],
  ])('%s', async (infoString, title, frame) => {
    await openAt('```' + infoString + '\necho hi\n```\n\nend');
    expect(await texts('.cm-ec-title')).toEqual(title);
    expect((await lineClasses())[0].cls).toContain(frame);
    expect(await count('.cm-ec-dot')).toBe(frame === 'cm-ec-terminal' ? 3 : 0);
    if (infoString.includes('startLineNumber')) expect(await texts('.cm-ec-ln')).toEqual(['1']);
  });

  it('colours diff lines, titles from a comment and shows the source under the cursor', async () => {
    await openAt('```diff\n+++ b\n--- a\n+ add\n- gone\n```\n\n```\n<!-- main.ts -->\nx\n```\n\nend');
    const cls = await lineClasses();
    const of = (n: number) => cls.find((l) => l.line === n)!.cls;
    expect([2, 3, 4, 5].map((n) => [of(n).includes('cm-ec-ins'), of(n).includes('cm-ec-del')])).toEqual([
      [false, false],
      [false, false],
      [true, false],
      [false, true],
    ]);
    expect(await texts('.cm-ec-title')).toEqual(['diff', 'main.ts']);
    expect(await h(page, 'lineText', 9)).toBe('<!-- main.ts -->');
    await h(page, 'select', [[0, 0]]);
    expect(await texts('.cm-ec-title')).toEqual(['main.ts']);
  });

  it('copies the code without fences, and says so when the clipboard refuses', async () => {
    await openAt('```js\na\nb\n```\n\nend');
    await h(page, 'clipboard', true);
    await pressOn('.cm-ec-copy');
    await page.locator('.cm-ec-copy.is-copied').waitFor();
    expect(await texts('.cm-ec-copy')).toEqual(['Copied']);
    expect(await h(page, 'copied')).toEqual(['a\nb']);
    await h(page, 'clipboard', false);
    await page.locator('.cm-ec-copy:not(.is-copied)').waitFor();
    await pressOn('.cm-ec-copy');
    await page.locator('.cm-ec-copy.is-failed').waitFor();
    expect(await texts('.cm-ec-copy')).toEqual(['Copy failed']);
  });
});
