// A code fence typed on the real keyboard into the desktop window's editor, a key at a time, with
// the file on disk the judge: the closing marks the pairing adds stay on a line of their own after
// the code, at the fence's container prefix and never shorter than the opening marks, whatever the
// fence's language does with Enter.
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopPerTest, until } from './support/desktop';

const suite = desktopPerTest();

type Box = { x: number; y: number; width: number; height: number };

const NOTE = 'Intro\n\n\n\nAfter the code.\n';

describe('a code fence typed in the desktop editor', () => {
  it.each([
    ['JavaScript', '```js\na();\nb();', /^```js\na\(\);\nb\(\);\n```$/],
    // Python indents after "def f():" with a tab, if need be once its support has loaded.
    ['Python', '```python\ndef f():\nreturn 1', /^```python\ndef f\(\):\n\treturn 1\n```$/],
    // The closing marks are as long as the opening ones; the sample's shorter fence is code.
    ['four backticks around a sample', '````md\n```js\nx', /^````md\n```js\nx\n````$/],
    ['tildes in a list in a quote', '> - ~~~sh\necho hi\nls', /^> - ~~~sh\n>   echo hi\n>   ls$/],
    ['backticks in a list in a quote', '> - ```sh\necho hi\nls', /^> - ```sh\n>   echo hi\n>   ls\n>   ```$/],
  ])('%s: the closing fence stays a closing fence after the code', async (_name, keys, block) => {
    const vault = await tempDir('wexa-fence-');
    suite.cleanups.push(vault.remove);
    const note = join(vault.path, 'note.md');
    await writeFile(note, NOTE);
    const a = await suite.start({ startPage: 'harness/tabs.html', args: ['--vault', vault.path] });
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path="${note}"]') !== null`), (v) => v);
    await a.js(`document.querySelector('.wx-tree-row[data-path="${note}"]').click(); return null;`);
    await until(() => a.js<number>(`return document.querySelectorAll('.cm-content .cm-line').length`), (n) => n === 6);
    // A real click on the empty third line, as the user puts the caret there.
    const line = await a.js<Box>(`
      const r = document.querySelectorAll('.cm-content .cm-line')[2].getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
    const at = [shown.outer!.x + shown.frame!.left + Math.round(line.x + 20), shown.outer!.y + shown.frame!.top + Math.round(line.y + line.height / 2)];
    await a.native({ native: 'pointer-drag', from: at, to: at });
    await until(() => a.js<number>(`return window.wexaTabs.cursorLine()`), (n) => n === 3);
    await a.native({ native: 'type', text: keys });
    await until(() => a.js<boolean>(`return window.wexaTabs.state().tabs.some((t) => t.dirty)`), (dirty) => !dirty);
    const text = await readFile(note, 'utf8');
    expect(text.startsWith('Intro\n\n') && text.endsWith('\n\nAfter the code.\n'), text).toBe(true);
    // A language that arrives after the keys indents the lines typed before it, and is saved again.
    await expect.poll(async () => (await readFile(note, 'utf8')).slice('Intro\n\n'.length, -'\n\nAfter the code.\n'.length)).toMatch(block);
  });
});
