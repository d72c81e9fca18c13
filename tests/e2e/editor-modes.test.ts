// The editor host in Chromium: modes, rename, reset and the keys left to the app.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, log, lines, autosaves, waitForLog, trackKeys, keysSeen, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

describe('modes and keys', () => {
  it('remembers source mode per file', async () => {
    await h(page, 'open', '/v/a.md', 'A');
    await h(page, 'mode', 'source');
    await h(page, 'open', '/v/b.md', 'B');
    expect((await info(page)).editorMode).toBe('live');
    await h(page, 'show', '/v/a.md');
    expect(await info(page)).toMatchObject({ editorMode: 'source', sourceMode: true });
  });

  it('keeps reading mode across files and forgets their source marks', async () => {
    await h(page, 'open', '/v/a.md', 'A');
    await h(page, 'mode', 'source');
    await h(page, 'mode', 'reading');
    expect(await info(page)).toMatchObject({ reading: true, readOnly: true, editable: false });
    await h(page, 'open', '/v/b.md', 'B');
    expect(await info(page)).toMatchObject({ editorMode: 'reading', reading: true, readOnly: true });
    await h(page, 'show', '/v/a.md');
    expect((await info(page)).editorMode).toBe('reading');
    await h(page, 'mode', 'live');
    await h(page, 'show', '/v/b.md');
    await h(page, 'show', '/v/a.md');
    expect(await info(page)).toMatchObject({ editorMode: 'live', reading: false, editable: true });
  });

  it('toggles from reading to source', async () => {
    await h(page, 'open', '/v/a.md', 'A');
    await h(page, 'mode', 'reading');
    await h(page, 'toggleSource');
    expect(await info(page)).toMatchObject({ editorMode: 'source', reading: false, editable: true });
    await h(page, 'toggleSource');
    expect((await info(page)).editorMode).toBe('live');
  });

  it('a JSON file changes only the app state', async () => {
    await h(page, 'open', '/v/d.json', '{}', 'text');
    await h(page, 'mode', 'reading');
    expect(await info(page)).toMatchObject({ editorMode: 'reading', reading: false, readOnly: false, editable: true });
    await h(page, 'mode', 'source');
    expect(await info(page)).toMatchObject({ editorMode: 'source', sourceMode: true });
  });

  it('renaming the shown file keeps undo, scroll and mode, and its pending save follows', async () => {
    await h(page, 'open', '/v/a.md', lines(300));
    await h(page, 'mode', 'source');
    await h(page, 'goToLine', 200);
    // The longest autosave delay keeps the save pending until the rename, however busy the page.
    await h(page, 'settings', { autosaveMs: 5000 });
    await page.keyboard.type('Z');
    const before = await info(page);
    await h(page, 'rename', '/v/a.md', '/v/renamed.md');
    const after = await info(page);
    expect(after).toMatchObject({ path: '/v/renamed.md', pending: '/v/renamed.md', editorMode: 'source', scrollTop: before.scrollTop });
    await waitForLog(page, 'autosave');
    expect((await autosaves(page)).map((s) => s.path)).toEqual(['/v/renamed.md']);
    await h(page, 'undo');
    expect((await info(page)).doc).toBe(lines(300));
    // Source mode belongs to the new name now.
    await h(page, 'open', '/v/b.md', 'B');
    await h(page, 'show', '/v/renamed.md');
    expect((await info(page)).editorMode).toBe('source');
  });

  it('resetEditor hands unsaved text to the discard handler and zeroes the counts', async () => {
    await h(page, 'open', '/v/a.md', 'clean words');
    await h(page, 'open', '/v/b.md', 'two words');
    await page.keyboard.type('more ');
    await h(page, 'reset');
    const entries = await log(page);
    expect(entries.filter((e) => e.kind === 'discard').map((e) => [e.path, e.text])).toEqual([['/v/b.md', 'more two words']]);
    expect(await info(page)).toMatchObject({ path: null, doc: '', words: 0, chars: 0, selectedWords: 0, selectedChars: 0 });
    expect(await h(page, 'text', '/v/a.md')).toBeNull();
  });

  it('lets Ctrl+Shift+Z and Alt+ArrowLeft through to the app', async () => {
    await trackKeys(page);
    await h(page, 'open', '/v/a.md', 'alpha beta');
    await h(page, 'goToPosition', 6);
    await page.keyboard.type('x');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+Shift+Z');
    await page.keyboard.press('Alt+ArrowLeft');
    await page.keyboard.press('Alt+ArrowRight');
    const keys = await keysSeen(page);
    const pressed = (key: string) => keys.filter((k) => k.key === key).map((k) => k.prevented);
    expect(pressed('z')).toEqual([true]); // undo is the editor's
    expect(pressed('Z')).toEqual([false]);
    expect(pressed('ArrowLeft')).toEqual([false]);
    expect(pressed('ArrowRight')).toEqual([false]);
    expect((await info(page)).doc).toBe('alpha beta');
  });
});
