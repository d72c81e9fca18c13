// The editor's right-click menu in the desktop window, used with the real pointer and keyboard:
// after Copy of a paragraph selected by a triple click, the keys go to the editor again, so
// Ctrl+End moves the caret to the end of the note and the next Return adds a line there instead
// of replacing the paragraph, still selected, with an empty line.
import { readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopPerTest, onScreen, openFromTree, until, type WindowState } from './support/desktop';

const suite = desktopPerTest();

type Box = { x: number; y: number; width: number; height: number };
const middle = (w: WindowState, b: Box) => onScreen(w, b.x + b.width / 2, b.y + b.height / 2);

const NOTE = `# Beans\n\nThe first paragraph about beans.\n\n${Array.from({ length: 60 }, (_, i) => `Paragraph ${i} about water.\n\n`).join('')}The last paragraph.\n`;

describe('the editor menu in the desktop window', () => {
  it('gives the keys back to the editor after Copy', async () => {
    const vault = await tempDir('wexa-menu-');
    suite.cleanups.push(vault.remove);
    const path = join(vault.path, 'beans.md');
    await writeFile(path, NOTE);
    const a = await suite.start({ args: ['--vault', vault.path] });
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    await openFromTree(a, path, 'first paragraph');
    const line = await a.js<Box>(`
      const line = [...document.querySelectorAll('.cm-content .cm-line')].find((el) => el.textContent.includes('first paragraph'));
      const r = line.getBoundingClientRect();
      return { x: r.x, y: r.y, width: Math.min(r.width, 200), height: r.height };`);
    const at = middle(shown, line);
    await a.native({ native: 'click', at, count: 3 });
    await until(() => a.js<string>(`return getSelection().toString()`), (t) => t.includes('first paragraph'));
    await a.native({ native: 'click', at, button: 3 });
    const copy = await until(
      () =>
        a.js<Box | null>(`
          const row = [...document.querySelectorAll('.wx-context-menu .wx-menu-item')].find((el) => el.textContent.trim() === 'Copy');
          if (!row) return null;
          const r = row.getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };`),
      (box) => box !== null,
    );
    await a.native({ native: 'snapshot', path: join(tmpdir(), 'wexa-menu-open.png') });
    // Pressed as a hand does, the button held for a moment.
    const c = middle(shown, copy!);
    await a.native({ native: 'pointer-drag', from: c, to: c });
    await until(() => a.js<boolean>(`return document.querySelector('.wx-context-menu') === null`), (v) => v);
    await a.native({ native: 'keys', keys: ['ctrl+End', 'Return'] });
    await a.native({ native: 'type', text: 'Third.', gapMs: 30 });
    // The autosave writes what the keys made.
    const saved = await until(() => readFile(path, 'utf8'), (t) => t.includes('Third.') || !t.includes('first paragraph'));
    expect(saved).toBe(`${NOTE}\nThird.`);
    await a.native({ native: 'snapshot', path: join(tmpdir(), 'wexa-menu-after.png') });
    expect(await a.js<boolean>(`return document.activeElement?.closest('.cm-content') != null`)).toBe(true);
  });
});
