// The editor pane, its toolbar and the status pill, and the theme, on the pane harness page
// (ui/harness/pane.html) in Chromium.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page), 'pane');

type Info = {
  hostClass: string | null;
  hostVisible: string | null;
  toolbar: boolean;
  toolbarButtons: string[];
  hint: string | null;
  hintKeys: string[];
  media: string | null;
  pill: boolean;
  mode: string | null;
  message: string | null;
  count: string | null;
  countTitle: string | null;
  reached: boolean;
  check: boolean;
  fill: string | null;
  editorMode: string;
  status: string;
  light: boolean;
  vars: Record<string, string>;
  rootFontSize: string;
  pillFontSize: string;
  editorFontSize: string;
};

function p<T = unknown>(op: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([name, list]) =>
      (window as unknown as { wxPane: Record<string, (...a: unknown[]) => unknown> }).wxPane[name as string](...(list as unknown[])),
    [op, args] as const,
  ) as Promise<T>;
}
const info = () => p<Info>('info');
const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');

describe('editor pane', () => {
  it('with no tab: the host is invisible and the hint names the open hotkey, following an override', async () => {
    let i = await info();
    expect(i.hostClass).toContain('invisible');
    expect(i.hostVisible).toBe('hidden');
    expect(i.hint).toBe('Open an entry from the sidebar, or press Ctrl+O to search.');
    expect(i.hintKeys).toEqual(['Ctrl', 'O']);
    expect([i.mode, i.count]).toEqual([null, null]);
    await p('override', 'open-content', 'Ctrl+Shift+J');
    i = await info();
    expect(i.hintKeys).toEqual(['Ctrl', 'Shift', 'J']);
    expect(i.hint).toBe('Open an entry from the sidebar, or press Ctrl+Shift+J to search.');
  });

  it('an image tab shows the stand-in, hides the toolbar and keeps the mode button', async () => {
    await p('set', { showToolbar: true });
    await p('open', '/v/a.md', 'text');
    expect((await info()).toolbar).toBe(true);
    await p('open', '/v/pic.png', null, 'image');
    const i = await info();
    expect(i.hostClass).toContain('invisible');
    expect(i.media).toBe('pic.png');
    expect(i.toolbar).toBe(false);
    expect(i.mode).toBe('Live preview (click to cycle)');
  });

  it('reading hides the toolbar, zen hides toolbar and pill', async () => {
    await p('set', { showToolbar: true });
    await p('open', '/v/a.md', 'text');
    const i = await info();
    expect(i.toolbarButtons).toEqual([
      'Bold (Ctrl+B)', 'Italic (Ctrl+I)', 'Strikethrough', 'Highlight', 'Inline code', 'Cycle heading', 'Bullet list',
      'Numbered list', 'Quote', 'Task', 'Horizontal rule', 'Clear formatting',
    ]);
    await p('state', { editorMode: 'reading' });
    expect((await info()).toolbar).toBe(false);
    await p('state', { editorMode: 'live', zen: true });
    expect(await info()).toMatchObject({ toolbar: false, pill: false });
  });

  it('a toolbar button formats the note and leaves the focus in the editor', async () => {
    await p('set', { showToolbar: true });
    await p('open', '/v/a.md', 'word');
    await p('select', 0, 4);
    await page.click('.tb-btn[title="Bold (Ctrl+B)"]');
    const doc = await page.evaluate(() => document.querySelector('.cm-content')!.textContent);
    expect(doc).toBe('**word**');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('cm-content'))).toBe(true);
  });

  it('shows a reached goal', async () => {
    await p('open', '/v/a.md', words(1250));
    await p('goal', 1000);
    const i = await info();
    expect(i).toMatchObject({ count: '1,250 / 1,000 words', fill: '100%', check: true, reached: true });
    expect(i.countTitle).toContain(', goal reached');
  });

  it('counts a selection, and an empty note', async () => {
    await p('open', '/v/a.md', `hello ${words(249)}`);
    await p('select', 0, 5);
    let i = await info();
    expect(i.count).toBe('1 of 250 words');
    expect(i.countTitle).toBe('1 word and 5 characters selected, of 250 words.');
    await p('open', '/v/empty.md', '');
    i = await info();
    expect(i.count).toBe('0 words');
    expect(i.countTitle).toBe('0 words, 0 characters, about 1 minute to read. Click to set a word goal for this page.');
  });

  it("a status message takes the count's place; the mode button stays", async () => {
    await p('open', '/v/a.md', 'one two');
    await p('state', { status: 'Saved' });
    const i = await info();
    expect([i.message, i.count, i.mode]).toEqual(['Saved', null, 'Live preview (click to cycle)']);
  });

  it.each([
    ['1,500', 1500, ''],
    ['12.5', 0, 'A word goal is a whole number of words, like 1000.'],
    ['-3', 0, 'A word goal is a whole number of words, like 1000.'],
  ])('the goal prompt takes %s', async (typed, goal, status) => {
    await p('open', '/v/a.md', 'one two');
    await page.click('.status-count');
    await page.waitForSelector('.wx-prompt input');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('.wx-prompt'));
    expect(await p('goalOf')).toBe(goal);
    expect((await info()).status).toBe(status);
  });

  it('the mode button cycles live, source, reading', async () => {
    await p('open', '/v/a.md', 'text');
    const seen = [];
    for (let k = 0; k < 3; k++) {
      await page.click('.status-mode');
      const i = await info();
      seen.push([i.editorMode, i.mode]);
    }
    expect(seen).toEqual([
      ['source', 'Source mode (click to cycle)'],
      ['reading', 'Reading view (click to cycle)'],
      ['live', 'Live preview (click to cycle)'],
    ]);
  });
});

describe('theme', () => {
  it('an unknown accent gives manuscript, with its own link colours', async () => {
    await p('set', { scheme: 'dark', accent: 'bogus' });
    let i = await info();
    expect(i.vars).toMatchObject({ '--link': '#8eb4e8', '--accent': '#e6e6e6', '--bg-1': '#141414' });
    await p('set', { scheme: 'light' });
    i = await info();
    expect(i.vars['--link']).toBe('#1d4f91');
    expect(i.light).toBe(true);
    await p('set', { scheme: 'dark', accent: 'nord' });
    expect((await info()).vars['--link']).toBe('#88c0d0');
  });

  it('"system" follows the emulated preference without reload; "dark" ignores it', async () => {
    await page.emulateMedia({ colorScheme: 'dark' });
    await p('set', { scheme: 'system', accent: 'manuscript' });
    expect((await info()).light).toBe(false);
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => document.documentElement.classList.contains('wx-light'));
    expect((await info()).vars['--bg-1']).toBe('#fafafa');
    await p('set', { scheme: 'dark' });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.emulateMedia({ colorScheme: 'light' });
    expect((await info()).light).toBe(false);
  });

  it('uiFontSize scales rem sizes but not the editor text', async () => {
    await p('open', '/v/a.md', 'text');
    await p('set', { uiFontSize: 17, fontSize: 15.5 });
    const i = await info();
    expect(i.rootFontSize).toBe('17px');
    expect(i.pillFontSize).toBe(`${17 * 0.875}px`);
    expect(i.editorFontSize).toBe('15.5px');
  });

  it('modal surfaces are opaque on Linux', async () => {
    await p('set', { scheme: 'dark', accent: 'gilded' });
    expect((await info()).vars['--modal-surface']).toBe('rgb(25, 23, 18)');
  });
});
