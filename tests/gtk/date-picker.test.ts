// A year typed into a date field of the properties panel in the desktop window, one real key at a
// time: the file keeps its date until the year is whole and the field is left.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { copyFixture } from '../e2e/vault-page';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
const cleanups: (() => Promise<void>)[] = [];
afterEach(async () => {
  await app?.stop();
  app = null;
  for (const c of cleanups.splice(0)) await c();
});

type Box = { x: number; y: number; width: number; height: number };
const POST = '---\ntitle: First post\ndescription: Where it starts.\npubDate: 2022-07-15\n---\n\nThe first words.\n';

describe('the date picker in the desktop window', () => {
  it('writes a year typed key by key once it is whole and the field is left', async () => {
    const site = await copyFixture('blog-site');
    cleanups.push(site.remove);
    const path = join(site.path, 'src/content/blog/first-post.md');
    await writeFile(path, POST);
    // A site opened here asks nothing about its dev server.
    const config = join(site.path, '..', 'config');
    await mkdir(config, { recursive: true, mode: 0o700 });
    await writeFile(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true, devServerPolicy: 'manual' } }), { mode: 0o600 });
    app = await startDesktop({ args: ['--vault', site.path], configDir: config });
    const a = app;
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    const screen = (b: Box, dx: number): [number, number] => [
      shown.outer!.x + shown.frame!.left + Math.round(b.x + dx),
      shown.outer!.y + shown.frame!.top + Math.round(b.y + b.height / 2),
    ];
    await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path="${path}"]') !== null`), (v) => v);
    await a.js(`document.querySelector('.wx-tree-row[data-path="${path}"]').click(); return null;`);
    const picker = `document.querySelector('.wx-fm-field[data-field-key="pubDate"] input[type="date"]')`;
    await until(() => a.js<boolean>(`return ${picker} !== null`), (v) => v);
    // The note is open once the editor has the focus and the tab is drawn; then the panel holds still.
    await until(() => a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`), (v) => v);
    await new Promise((r) => setTimeout(r, 500));
    const box = await a.js<Box>(`const r = ${picker}.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`);
    // The year is the last part of the field as this locale writes it (mm/dd/yyyy).
    const year = await a.js<number>(`
      const input = ${picker};
      const c = document.createElement('canvas').getContext('2d');
      c.font = getComputedStyle(input).font;
      return parseFloat(getComputedStyle(input).paddingLeft) + c.measureText('07/15/').width + 8;`);
    const at = screen(box, year);
    await a.native({ native: 'pointer-drag', from: at, to: at });
    for (const digit of '2023') {
      await a.native({ native: 'keys', text: digit, gapMs: 10 });
      await new Promise((r) => setTimeout(r, 300));
      expect(await readFile(path, 'utf8'), `after ${digit}`).toContain('\npubDate: 2022-07-15\n');
    }
    expect(await a.js<string>(`return ${picker}.value`)).toBe('2023-07-15');
    // Leaving the field, by a click into the note, writes the date.
    const body = await a.js<Box>(`
      const line = [...document.querySelectorAll('.cm-content .cm-line')].find((el) => el.textContent.includes('first words'));
      const r = line.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
    const into = screen(body, 20);
    await a.native({ native: 'pointer-drag', from: into, to: into });
    await until(() => readFile(path, 'utf8'), (t) => t.includes('\npubDate: 2023-07-15\n'));
    expect(await readFile(path, 'utf8')).toBe(POST.replace('2022-07-15', '2023-07-15'));
  });
});
