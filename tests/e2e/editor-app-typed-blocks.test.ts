// Blocks written as a person writes them, in the app over the real core and a real vault, the
// file on disk the judge: code fences typed a key at a time, a click on a drawn table's cell
// followed by typing, and rich HTML pasted before a heading.

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { readFile } from 'node:fs/promises';
import { tableLetterPoint } from './editor-harness';
import { openFromTree, openTabs, tabOf, until, type Tabs, tabsPagePerTest } from './tabs-page';

let t: Tabs | null = null;
tabsPagePerTest(() => t, () => (t = null));

// Opens the note, puts the caret on its line `line` (1-based) with the keyboard, and answers the
// note's path.
async function openOnLine(text: string, line: number): Promise<string> {
  t = await openTabs({ 'note.md': text });
  const path = `${t.V}/note.md`;
  await openFromTree(t.page, path);
  await t.page.click('.cm-content');
  await t.page.keyboard.press('Control+Home');
  for (let i = 1; i < line; i++) await t.page.keyboard.press('ArrowDown');
  return path;
}

async function written(path: string): Promise<string> {
  await until(t!.page, (s) => !tabOf(s, path)!.dirty, 'the autosave');
  return readFile(path, 'utf8');
}

// Keys typed one at a time; "\n" is Enter.
async function typeKeys(page: Page, keys: string) {
  for (const part of keys.split(/(\n)/)) {
    if (part === '\n') await page.keyboard.press('Enter');
    else if (part !== '') await page.keyboard.type(part, { delay: 30 });
  }
}

describe('a code fence typed a key at a time', () => {
  it.each([
    ['two lines of JavaScript', '```js\na();\nb();', '```js\na();\nb();\n```'],
    ['an empty line first, then code', '```js\n\nx = 1', '```js\n\nx = 1\n```'],
    ['Enter after the last code line', '```js\na();\n', '```js\na();\n\n```'],
    ['in a list item', '- ```sh\nls', '- ```sh\n  ls\n  ```'],
    ['in a quote', '> ```sh\nls', '> ```sh\n> ls\n> ```'],
    ['in a list in a quote', '> - ```sh\necho hi', '> - ```sh\n>   echo hi\n>   ```'],
    ['tildes in a list in a quote', '> - ~~~sh\necho hi\nls', '> - ~~~sh\n>   echo hi\n>   ls'],
    ['four backticks around a sample fence', '````md\n```js\nx', '````md\n```js\nx\n````'],
    ['four backticks, the sample closed', '````md\n```js\nx\n```\ny', '````md\n```js\nx\n```\ny\n````'],
    ['two code lines in a quote', '> ```sh\nls\npwd', '> ```sh\n> ls\n> pwd\n> ```'],
    ['tildes in a list', '- ~~~sh\nls', '- ~~~sh\n  ls'],
    ['five backticks', '`````md\nx', '`````md\nx\n`````'],
  ])('%s: the closing fence stays on its own line after the code', async (_name, keys, block) => {
    const path = await openOnLine('Intro\n\n\n\nAfter the code.\n', 3);
    await typeKeys(t!.page, keys);
    expect(await written(path)).toBe(`Intro\n\n${block}\n\nAfter the code.\n`);
  });

  it('Python indents its body with a tab, and the fence stays a closing fence at the margin', async () => {
    const path = await openOnLine('Intro\n\n\n\nAfter the code.\n', 3);
    await typeKeys(t!.page, '```python\ndef f():\nreturn 1\n');
    const text = await written(path);
    // The indentation is the Python language's (a tab, once its support has loaded).
    expect(text).toMatch(/^Intro\n\n```python\ndef f\(\):\n\t?return 1\n\t?\n```\n\nAfter the code\.\n$/);
    expect(text.split('\n').filter((l) => l.includes('```'))).toEqual(['```python', '```']);
  });

  it('lines entered before the Python support has arrived take its indentation when it does', async () => {
    const path = await openOnLine('Intro\n\n\n\nAfter the code.\n', 3);
    // The support is held back, as a busy machine delays it, until the lines are typed.
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    let asked = false;
    await t!.page.route(/\.js$/, async (route) => {
      const response = await route.fetch();
      const body = await response.text();
      if (/name:\s*["'`]python["'`]/.test(body)) {
        asked = true;
        await held;
      }
      await route.fulfill({ response, body });
    });
    await typeKeys(t!.page, '```python\ndef f():\nreturn 1');
    expect(asked).toBe(true);
    expect(await written(path)).toBe('Intro\n\n```python\ndef f():\nreturn 1\n```\n\nAfter the code.\n');
    release();
    await expect.poll(() => readFile(path, 'utf8')).toBe('Intro\n\n```python\ndef f():\n\treturn 1\n```\n\nAfter the code.\n');
    await t!.page.keyboard.type('x');
    expect(await written(path)).toBe('Intro\n\n```python\ndef f():\n\treturn 1x\n```\n\nAfter the code.\n');
  });
});

describe('a click in a drawn table', () => {
  it('puts the caret in the clicked cell, where the typing lands', async () => {
    const table = '| Level | Name |\n| --- | --- |\n| 1 | alpha |\n| 2 | beta |\n';
    const path = await openOnLine(`Intro\n\n${table}\nEnd\n`, 1);
    await t!.page.locator('.wx-table').waitFor();
    const at = await tableLetterPoint(t!.page, 'alpha', 0);
    await t!.page.mouse.click(at.x, at.y);
    await t!.page.keyboard.type('ZZ', { delay: 30 });
    expect(await written(path)).toBe(`Intro\n\n${table.replace('alpha', 'ZZalpha')}\nEnd\n`);
  });
});

describe('rich HTML pasted', () => {
  it('at the start of a heading ends with the blank line before the heading', async () => {
    const path = await openOnLine('# Coffee\n\n## Where to go\n\nCafés.\n', 3);
    const html = '<h2>How to brew</h2><p>Grind the beans.</p><p>Last pasted paragraph.</p>';
    await t!.page.evaluate((h) => {
      const transfer = new DataTransfer();
      transfer.setData('text/html', h);
      transfer.setData('text/plain', 'How to brew\nGrind the beans.\nLast pasted paragraph.');
      document.querySelector('.cm-content')!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
    }, html);
    expect(await written(path)).toBe(
      '# Coffee\n\n## How to brew\n\nGrind the beans.\n\nLast pasted paragraph.\n\n## Where to go\n\nCafés.\n',
    );
  });
});
