// Callouts and `:::` boxes in Chromium: titles, colours, icons, folding and the GitHub card.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, harnessPerTest } from './editor-harness';
import { routeCommands } from './app-page';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

type Drawn = { line: number; text: string; cls: string };
const drawn = () => h<Drawn[]>(page, 'drawnLines');
const lineOf = async (n: number) => (await drawn()).find((l) => l.line === n) ?? null;
const classes = async (n: number) => ((await lineOf(n))?.cls ?? '').split(' ').filter((c) => c.startsWith('cm-') && c !== 'cm-line');
const open = async (text: string, cursor = text.length, path = '/v/note.md') => {
  await h(page, 'open', path, text);
  await h(page, 'select', [[cursor, cursor]]);
};
/// A computed style of a line's element (or of its ::before).
const lineStyle = (n: number, prop: string, pseudo: string | null = null) =>
  page.evaluate(
    ([n, prop, pseudo]) => {
      const w = window as unknown as { wxHarness: { view(): import('@codemirror/view').EditorView } };
      const v = w.wxHarness.view();
      const el = [...v.contentDOM.querySelectorAll('.cm-line')].find((e) => v.state.doc.lineAt(v.posAtDOM(e)).number === n);
      return el ? getComputedStyle(el, pseudo).getPropertyValue(prop as string) : null;
    },
    [n, prop, pseudo] as const,
  );
const press = async (selector: string) => {
  const box = (await page.locator(selector).first().boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
};

describe('callouts', () => {
  it('draws a head as a labelled box of its type; a title after the marker stays text', async () => {
    await open('> [!NOTE]\n> body\n\n> [!warning] Mind the gap\n> text\n\nend');
    expect(await classes(1)).toEqual(expect.arrayContaining(['cm-bq', 'cm-callout', 'cm-callout-note', 'cm-callout-head', 'cm-callout-first']));
    expect(await classes(2)).toEqual(expect.arrayContaining(['cm-callout-note', 'cm-callout-last']));
    expect(await page.locator('.cm-line').first().locator('.cm-callout-label').textContent()).toBe('Note');
    expect((await lineOf(1))!.text).toBe('Note');
    expect((await lineOf(2))!.text).toBe('body');
    expect((await lineOf(4))!.text).toBe('Mind the gap');
    expect(await page.locator('.cm-callout-title.cm-callout-title-gap').count()).toBe(1);
    expect(await lineStyle(1, 'border-left-color')).toBe('rgb(2, 122, 255)');
    expect(await lineStyle(1, 'font-weight')).toBe('600');
    expect(await lineStyle(4, 'border-left-color')).toBe('rgb(233, 151, 63)');
    expect(await lineStyle(1, 'mask-image', '::before')).toMatch(/^url\("data:image\/svg\+xml,/);
    // The cursor on the head shows its source.
    await h(page, 'select', [[3, 3]]);
    expect((await lineOf(1))!.text).toBe('> [!NOTE]');
  });

  it('an unknown type gets the default colour and no icon; indented and nested heads are plain quotes', async () => {
    await open('> [!zzz]\n> x\n\n  > [!note]\n  > y\n\n> > [!note]\n> > z\n\nend');
    expect(await classes(1)).toEqual(expect.arrayContaining(['cm-callout', 'cm-callout-zzz', 'cm-callout-head']));
    expect(await lineStyle(1, 'border-left-color')).toBe('rgb(2, 122, 255)');
    expect(await lineStyle(1, 'mask-image', '::before')).toBe('none');
    for (const n of [4, 7, 8]) {
      expect(await classes(n)).toContain('cm-bq');
      expect(await classes(n)).not.toContain('cm-callout');
    }
    expect(await page.locator('.cm-callout-title').count()).toBe(1);
  });

  it('a "-" callout starts collapsed and its chevron opens it', async () => {
    const text = '> [!tip]- Tricks\n> one\n> two\n> three\n\nend';
    await open(text);
    expect(await classes(1)).toContain('cm-callout-collapsed');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 5, 6]);
    expect(await page.locator('.cm-callout-chevron').getAttribute('aria-label')).toBe('Expand callout');
    await press('.cm-callout-chevron');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(await page.locator('.cm-callout-chevron').getAttribute('aria-label')).toBe('Collapse callout');
    expect(await classes(1)).not.toContain('cm-callout-collapsed');
    expect((await info(page)).cursor.pos).toBe(text.length);
  });

  it('a search match in a hidden body opens it while the selection is there', async () => {
    const text = '> [!tip]-\n> one\n> secret\n\nend';
    await open(text);
    expect((await drawn()).map((l) => l.line)).toEqual([1, 4, 5]);
    const at = text.indexOf('secret');
    await h(page, 'select', [[at, at + 6]], 'select.search');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 2, 3, 4, 5]);
    await h(page, 'select', [[text.length, text.length]]);
    expect((await drawn()).map((l) => l.line)).toEqual([1, 4, 5]);
  });

  it('collapsing with the cursor in the body brings the cursor to the end of the head', async () => {
    const text = '> [!tip]+ Open\n> one\n> two\n\nend';
    await open(text, text.indexOf('two') + 1);
    await press('.cm-callout-chevron');
    expect((await info(page)).cursor.pos).toBe('> [!tip]+ Open'.length);
    expect((await drawn()).map((l) => l.line)).toEqual([1, 4, 5]);
  });

  it('the title of a foldable callout toggles it; the fold state follows the tab and modes, and ends with the tab', async () => {
    const text = '> [!tip]-\n> one\n\nend';
    await open(text, text.length, '/v/a.md');
    await press('.cm-callout-title');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 2, 3, 4]);
    await open('other', 0, '/v/b.md');
    await h(page, 'show', '/v/a.md');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 2, 3, 4]);
    await h(page, 'mode', 'source');
    await h(page, 'mode', 'live');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 2, 3, 4]);
    await h(page, 'close', '/v/a.md');
    await open(text, text.length, '/v/a.md');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 3, 4]);
  });
});

describe('directives', () => {
  it('a caution box is a red "Danger", on a Starlight site an orange "Caution"', async () => {
    await open(':::caution\nCareful.\n:::\n\nend');
    expect((await lineOf(1))!.text).toBe('Danger');
    expect(await classes(1)).toEqual(expect.arrayContaining(['cm-callout', 'cm-callout-danger', 'cm-callout-head']));
    expect(await classes(2)).toContain('cm-callout-last');
    expect((await drawn()).map((l) => l.line)).toEqual([1, 2, 4, 5]);
    expect(await lineStyle(1, 'border-left-color')).toBe('rgb(251, 70, 76)');
    await h(page, 'themeFamily', 'starlight');
    expect((await lineOf(1))!.text).toBe('Caution');
    expect(await classes(1)).toContain('cm-callout-warning');
    expect(await lineStyle(1, 'border-left-color')).toBe('rgb(233, 151, 63)');
  });

  it('an icon attribute draws the Starlight icon the lookup knows, else the type icon', async () => {
    await open(':::note[Launch]{icon="rocket"}\nGo.\n:::\n\nend');
    expect((await lineOf(1))!.text).toBe('Launch');
    expect(await classes(1)).not.toContain('cm-callout-custom-icon');
    const typeIcon = await lineStyle(1, 'mask-image', '::before');
    expect(typeIcon).toMatch(/^url/);
    await h(page, 'starlightIcons', { rocket: '<path d="M1 1h22v22H1z"/>' });
    expect(await classes(1)).toContain('cm-callout-custom-icon');
    const custom = await lineStyle(1, 'mask-image', '::before');
    expect(custom).toMatch(/^url/);
    expect(custom).not.toBe(typeIcon);
  });

  it('a ::github line becomes a card that opens the repository; in code it stays text', async () => {
    const opened: string[] = [];
    await routeCommands(page, async (cmd, args, route) => {
      if (cmd !== 'open_url') return false;
      opened.push(args.url as string);
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: null }) });
      return true;
    });
    await open('::github{repo="o/r"}\n\n```\n::github{repo="o/r"}\n```\n\nend');
    const card = page.locator('.wx-admonition-github-card');
    expect(await card.count()).toBe(1);
    expect(await card.getAttribute('aria-label')).toBe('GitHub repository o/r');
    expect(await card.locator('.wx-admonition-github-subtitle').textContent()).toBe('github.com/o/r');
    expect((await lineOf(4))!.text).toBe('::github{repo="o/r"}');
    await card.focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => opened).toEqual(['https://github.com/o/r']);
  });

  it('a 250-line front matter gets no front-matter classes; a short one does', async () => {
    // Front matter of keys is drawn as the properties form; a list keeps its lines in view.
    const long = '---\n' + Array.from({ length: 248 }, (_, i) => `- v${i}`).join('\n') + '\n---\nbody';
    await open(long, long.length);
    await h(page, 'goToLine', 1);
    expect(await classes(1)).not.toContain('cm-frontmatter');
    await open('---\n- x\n---\nbody', 0, '/v/short.md');
    expect([await classes(1), await classes(3), await classes(4)].map((c) => c.includes('cm-frontmatter'))).toEqual([true, true, false]);
  });

  it('heading lines get their level class; one right under a heading loses its space above', async () => {
    await open('# One\n\n## Two\n\ntext\n\n### Three\n\nend', 0);
    await h(page, 'select', [[28, 28]]);
    expect(await classes(1)).toEqual(['cm-line-h1']);
    expect(await classes(3)).toEqual(['cm-line-h2', 'cm-line-h-after']);
    expect(await classes(7)).toEqual(['cm-line-h3']);
    expect(await lineStyle(3, 'padding-top')).toBe('0px');
    expect(await lineStyle(7, 'padding-top')).not.toBe('0px');
  });

  it('with directives off the heads stay text and get no box classes', async () => {
    await h(page, 'dialect', ['directives']);
    await open(':::note\nx\n:::\n\nend');
    expect((await lineOf(1))!.text).toBe(':::note');
    expect((await lineOf(3))!.text).toBe(':::');
    expect(await classes(1)).not.toContain('cm-callout');
  });
});
