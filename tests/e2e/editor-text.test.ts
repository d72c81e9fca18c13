// The editor host in Chromium: line endings and text that comes from outside.

import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { h, info, log, lines, harnessPerTest } from './editor-harness';

let page: Page;
harnessPerTest((harness) => (page = harness.page));

describe('text from outside', () => {
  it('writes CR LF on every line of a CR LF file, added lines included', async () => {
    await h(page, 'open', '/v/crlf.md', 'one\r\ntwo\r\n');
    expect((await info(page)).doc).toBe('one\ntwo\n');
    await h(page, 'goToPosition', 8);
    await page.keyboard.type('three');
    await page.keyboard.press('Enter');
    await page.keyboard.type('four');
    expect(await h(page, 'save', '/v/crlf.md')).toBe('one\r\ntwo\r\nthree\r\nfour');
    expect(await h(page, 'dirty', '/v/crlf.md')).toBe(false);
  });

  it('keeps the recorded style when a text has no line break', async () => {
    await h(page, 'open', '/v/crlf.md', 'a\r\nb');
    await h(page, 'replace', '/v/crlf.md', 'single');
    expect(await h(page, 'restoreLineEndings', '/v/crlf.md', 'x\ny')).toBe('x\r\ny');
    await h(page, 'open', '/v/new.md', 'single');
    expect(await h(page, 'restoreLineEndings', '/v/new.md', 'x\ny')).toBe('x\ny');
    await h(page, 'replace', '/v/crlf.md', 'a\nb\n');
    expect(await h(page, 'restoreLineEndings', '/v/crlf.md', 'x\ny')).toBe('x\ny');
  });

  it('replaceFromDisk on the shown file keeps cursor and scroll, is not undoable and cancels autosave', async () => {
    const text = lines(400);
    await h(page, 'open', '/v/long.md', text);
    await h(page, 'goToPosition', text.indexOf('line 300') + 3);
    await h(page, 'scrollTo', 2000);
    await page.keyboard.type('X'); // dirty, save pending
    await page.waitForTimeout(50);
    const before = await info(page);
    expect(before.pending).toBe('/v/long.md');
    const disk = before.doc.replace('line 10\n', 'line ten\n').replace('line 380\n', 'line 380\nline 380b\n');
    expect(await h(page, 'replace', '/v/long.md', disk.replaceAll('\n', '\r\n'))).toBe(true);
    await page.waitForTimeout(50);
    const after = await info(page);
    expect(after.doc).toBe(disk);
    expect(after.cursor).toMatchObject({ line: before.cursor.line, col: before.cursor.col });
    expect(Math.abs(after.scrollTop - before.scrollTop)).toBeLessThanOrEqual(1);
    expect(after.pending).toBeNull();
    expect(await h(page, 'dirty', '/v/long.md')).toBe(false);
    expect(await h(page, 'replace', '/v/long.md', disk)).toBe(false); // nothing differs
    await h(page, 'undo');
    // Only the typed X is undone: the disk's lines stay.
    expect((await info(page)).doc).toBe(disk.replace('linXe 300', 'line 300'));
  });

  it('a parked clean file takes the disk text outside its undo history', async () => {
    await h(page, 'open', '/v/a.md', 'old text\n');
    await h(page, 'open', '/v/b.md', 'B');
    expect(await h(page, 'replace', '/v/a.md', 'new text\n')).toBe(true);
    expect(await log(page)).toEqual([expect.objectContaining({ kind: 'clean', path: '/v/a.md' })]);
    await h(page, 'show', '/v/a.md');
    await h(page, 'undo');
    expect((await info(page)).doc).toBe('new text\n');
    expect(await h(page, 'saved', '/v/a.md')).toBe('new text\n');
  });

  it('reloadInEditor can be undone', async () => {
    await h(page, 'open', '/v/a.md', 'old\n');
    expect(await h(page, 'reload', '/v/a.md', 'new\n')).toBe(true);
    expect((await info(page)).doc).toBe('new\n');
    await h(page, 'undo');
    expect((await info(page)).doc).toBe('old\n');
    expect(await h(page, 'dirty', '/v/a.md')).toBe(true);
  });
});
