// Another program rewrites a heading of the note the writer is typing in, in the desktop window:
// real key presses keep landing in the editor, and the question of which version to keep waits for
// a pause without taking a key or writing over the other program's text.
import { readFile, rename, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
const cleanups: (() => Promise<void>)[] = [];
afterEach(async () => {
  await app?.stop();
  app = null;
  for (const c of cleanups.splice(0)) await c();
});

type Box = { x: number; y: number; width: number; height: number };
const note = '# Brewing\n\n## Where to go\n\nA paragraph about coffee.\n';
const theirs = note.replace('## Where to go', '## Where to travel');
const sentence = ' The V60 brews a clean cup every single morning.';

describe('an outside edit while typing in the desktop window', () => {
  it('keeps every key in the editor and asks once the typing paused', async () => {
    const vault = await tempDir('wexa-outside-typing-');
    cleanups.push(vault.remove);
    const path = join(vault.path, 'post.md');
    await writeFile(path, note);
    app = await startDesktop({ startPage: 'harness/tabs.html', args: ['--vault', vault.path] });
    const a = app;
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path="${path}"]') !== null`), (v) => v);
    await a.js(`document.querySelector('.wx-tree-row[data-path="${path}"]').click(); return null;`);
    await until(() => a.js<string>(`return document.querySelector('.cm-content')?.textContent ?? ''`), (t) => t.includes('coffee'));
    const line = await a.js<Box>(`
      const line = [...document.querySelectorAll('.cm-content .cm-line')].find((el) => el.textContent.includes('coffee'));
      const r = line.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
    // A real click past the end of the paragraph's line puts the caret at its end.
    const at = [shown.outer!.x + shown.frame!.left + Math.round(line.x + line.width - 4), shown.outer!.y + shown.frame!.top + Math.round(line.y + line.height / 2)];
    await a.native({ native: 'pointer-drag', from: at, to: at });

    const outside = new Promise<void>((resolve, reject) =>
      setTimeout(() => {
        writeFile(`${path}.tmp`, theirs)
          .then(() => rename(`${path}.tmp`, path))
          .then(resolve, reject);
      }, 1500),
    );
    await a.native({ native: 'keys', text: sentence, gapMs: 66 });
    await outside;
    const mine = note.replace('coffee.', `coffee.${sentence}`);
    await until(() => a.js<string>(`return window.wexaTabs.doc()`), (d) => d === mine || d.length >= mine.length);
    expect(await a.js<string>(`return window.wexaTabs.doc()`)).toBe(mine);
    expect(await a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`)).toBe(true);

    await until(() => a.js<boolean>(`return document.querySelector('.wx-cf-modal') !== null`), (v) => v);
    expect(await a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`)).toBe(true);
    expect(await readFile(path, 'utf8')).toBe(theirs);

    // A key typed while it is shown still lands in the note, and nothing is written.
    await a.native({ native: 'keys', text: '!', gapMs: 20 });
    await until(() => a.js<string>(`return window.wexaTabs.doc()`), (d) => d.endsWith('morning.!\n'));
    expect(await readFile(path, 'utf8')).toBe(theirs);
  });
});
