// The editor host in Chromium: autosave after the last key, at a switch, never while composing.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, log, now, autosaves, waitForLog, trackKeys, lastKeyAt, harnessPerTest } from './editor-harness';

let page: Page;
// Page time flows as usual, and a test that must show a save does not come moves it on past the
// delay instead of waiting it out.
harnessPerTest((harness) => (page = harness.page), 'editor', (p) => p.clock.install());

describe('autosave', () => {
  it('saves once, not before the delay after the last key', async () => {
    await trackKeys(page);
    await h(page, 'open', '/v/a.md', 'Hello');
    await page.keyboard.type('X');
    await waitForLog(page, 'autosave');
    const [save] = await autosaves(page);
    expect(save.at - (await lastKeyAt(page))).toBeGreaterThanOrEqual(900);
    expect(save).toMatchObject({ path: '/v/a.md', text: 'XHello' });
    await page.clock.runFor(1000);
    expect(await autosaves(page)).toHaveLength(1);
  });

  it('follows the autosaveMs setting', async () => {
    await trackKeys(page);
    await h(page, 'settings', { autosaveMs: 2000 });
    await h(page, 'open', '/v/a.md', 'Hello');
    await page.keyboard.type('X');
    await page.clock.runFor(1500);
    expect(await autosaves(page)).toHaveLength(0);
    await waitForLog(page, 'autosave');
    const [save] = await autosaves(page);
    expect(save.at - (await lastKeyAt(page))).toBeGreaterThanOrEqual(2000);
  });

  it('waits while an input method composes', async () => {
    await h(page, 'open', '/v/a.md', 'Hello');
    await h(page, 'goToPosition', 5);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'か', selectionStart: 1, selectionEnd: 1 });
    expect((await info(page)).doc).toBe('Helloか');
    await page.clock.runFor(1800);
    expect(await autosaves(page)).toHaveLength(0);
    const committedAt = await now(page);
    await cdp.send('Input.insertText', { text: 'か' });
    await waitForLog(page, 'autosave');
    const saves = await autosaves(page);
    expect(saves).toHaveLength(1);
    expect(saves[0].text).toBe('Helloか');
    expect(saves[0].at).toBeGreaterThan(committedAt);
  });

  it('saves at once on a switch to another file', async () => {
    await trackKeys(page);
    await h(page, 'open', '/v/a.md', 'A');
    await h(page, 'open', '/v/b.md', 'B');
    await h(page, 'show', '/v/a.md');
    await page.keyboard.type('x');
    await h(page, 'show', '/v/b.md');
    const saves = await autosaves(page);
    expect(saves.map((s) => [s.path, s.text])).toEqual([['/v/a.md', 'xA']]);
    expect(saves[0].at - (await lastKeyAt(page))).toBeLessThan(900);
    expect((await info(page)).pending).toBeNull();
  });

  it('undoing back to the saved text is clean, with nothing pending', async () => {
    // A delay longer than any busy machine takes between the key and the undo: the save must be
    // cancelled by the undo, not merely not due yet.
    await h(page, 'settings', { autosaveMs: 4000 });
    await h(page, 'open', '/v/a.md', 'Hello');
    await page.keyboard.type('X');
    expect(await h(page, 'tabDirty', '/v/a.md')).toBe(true);
    expect((await info(page)).pending).toBe('/v/a.md');
    await page.keyboard.press('Control+z');
    expect((await info(page)).doc).toBe('Hello');
    expect(await h(page, 'tabDirty', '/v/a.md')).toBe(false);
    expect((await info(page)).pending).toBeNull();
    expect((await log(page)).map((e) => [e.kind, e.path])).toEqual([['clean', '/v/a.md']]);
    await page.clock.runFor(4300);
    expect(await autosaves(page)).toHaveLength(0);
  });

  it('closing a tab cancels its pending save', async () => {
    await h(page, 'settings', { autosaveMs: 4000 });
    await h(page, 'open', '/v/a.md', 'Hello');
    await page.keyboard.type('X');
    await h(page, 'close', '/v/a.md');
    expect((await info(page)).pending).toBeNull();
    await page.clock.runFor(4300);
    expect(await autosaves(page)).toHaveLength(0);
  });
});
