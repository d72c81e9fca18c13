// A moved note's relative paths are rewritten where its text lives: in the editor for an open
// note (undoable, saved by autosave), on disk for a closed one.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { autosaves, h, harnessPerTest, info } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

const note = '![a](img/a.png)\n\ntext\n';
const calls = async (cmd: string) => (await h<{ cmd: string; args: Record<string, unknown> }[]>(page, 'calls')).filter((c) => c.cmd === cmd);

async function vault() {
  await h(page, 'linkVault', '/v', {});
  await h(page, 'script', 'path_exists', { answer: true });
}

describe('moving a note', () => {
  it('rewrites a dirty open note in its editor as one undoable edit that autosave writes', async () => {
    await vault();
    await h(page, 'open', '/v/posts/2024/a.md', note);
    await h(page, 'select', [[note.length, note.length]]);
    await page.keyboard.type('mine');
    expect(await h(page, 'rewriteMoved', '/v/posts/2024/a.md', 'posts', 'posts/2024')).toBe(true);
    expect((await info(page)).doc).toBe('![a](../img/a.png)\n\ntext\nmine');
    expect(await calls('path_exists')).toEqual([{ cmd: 'path_exists', args: { path: '/v/posts/img/a.png' } }]);
    expect(await calls('read_note')).toEqual([]);
    await page.waitForFunction(() => window.wxHarness.log.some((e) => e.kind === 'autosave'));
    expect((await autosaves(page)).at(-1)!.text).toBe('![a](../img/a.png)\n\ntext\nmine');
    await h(page, 'undo');
    expect((await info(page)).doc).toBe(note + 'mine');
  });

  it('rewrites a parked open note in its state, leaving it dirty and handing it to autosave', async () => {
    await vault();
    await h(page, 'open', '/v/posts/2024/a.md', note);
    await h(page, 'open', '/v/b.md', 'other');
    await h(page, 'clearLog');
    expect(await h(page, 'rewriteMoved', '/v/posts/2024/a.md', 'posts', 'posts/2024')).toBe(true);
    expect(await h(page, 'text', '/v/posts/2024/a.md')).toBe('![a](../img/a.png)\n\ntext\n');
    expect(await h(page, 'tabDirty', '/v/posts/2024/a.md')).toBe(true);
    expect((await autosaves(page)).map((e) => [e.path, e.text])).toEqual([['/v/posts/2024/a.md', '![a](../img/a.png)\n\ntext\n']]);
    await h(page, 'show', '/v/posts/2024/a.md');
    await h(page, 'undo');
    expect((await info(page)).doc).toBe(note);
  });

  it('reads and writes a closed note, and says so when the write fails', async () => {
    await vault();
    await h(page, 'script', 'read_note', { answer: note });
    await h(page, 'script', 'write_note', { answer: null });
    expect(await h(page, 'rewriteMoved', '/v/posts/2024/c.md', 'posts', 'posts/2024')).toBe(true);
    expect((await calls('write_note')).map((c) => c.args)).toEqual([{ vault: '/v', path: '/v/posts/2024/c.md', content: '![a](../img/a.png)\n\ntext\n', expected: note }]);
    await h(page, 'script', 'write_note', { reject: 'Wexa could not save c.md: the disk is full.' });
    expect(await h(page, 'rewriteMoved', '/v/posts/2024/c.md', 'posts', 'posts/2024')).toBe(false);
    expect(await h(page, 'status')).toBe('Moved c.md, but could not update the paths inside it: Wexa could not save c.md: the disk is full.');
  });
});
