// The editor menu's Paste in the desktop window's web view: the page reads the desktop clipboard
// with the asynchronous clipboard API, which the window lets through only for the read the page
// announced; a read the page did not announce is refused.
import { writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopPerTest, onScreen, openFromTree, until } from './support/desktop';

const suite = desktopPerTest();

type Box = { x: number; y: number; width: number; height: number };

describe('the clipboard in the desktop editor', () => {
  it('pastes what another program copied from the menu, and refuses a read nobody announced', async () => {
    const vault = await tempDir('wexa-paste-');
    suite.cleanups.push(vault.remove);
    const note = join(vault.path, 'paste.md');
    await writeFile(note, 'one two\n');
    const a = await suite.start({ startPage: 'harness/tabs.html', args: ['--vault', vault.path] });
    // The app shows its window once it has booted.
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path="${note}"]') !== null`), (v) => v);
    await a.js(`document.querySelector('.wx-tree-row[data-path="${note}"]').click(); return null;`);
    await until(() => a.js<string>(`return document.querySelector('.cm-content')?.textContent ?? ''`), (t) => t.includes('one two'));
    await a.native({ native: 'clipboard', text: 'copied elsewhere ' });

    // The page alone, with no Paste chosen, reads nothing.
    expect(await a.js(`return await navigator.clipboard.readText().then(() => 'read', (e) => e.name)`)).toBe('NotAllowedError');

    await a.js(`
      const line = document.querySelector('.cm-content .cm-line');
      const r = line.getBoundingClientRect();
      line.dispatchEvent(new MouseEvent('contextmenu', { clientX: r.x + 2, clientY: r.y + r.height / 2, bubbles: true, cancelable: true }));
      return null;`);
    const item = await until(
      () =>
        a.js<Box | null>(`
          const row = [...document.querySelectorAll('.wx-context-menu .wx-menu-item')].find((el) => el.textContent.trim() === 'Paste');
          if (!row) return null;
          const r = row.getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };`),
      (box) => box !== null,
    );
    // A real click of the user's, on the screen where the entry is drawn.
    const at = [
      shown.outer!.x + shown.frame!.left + Math.round(item!.x + item!.width / 2),
      shown.outer!.y + shown.frame!.top + Math.round(item!.y + item!.height / 2),
    ];
    await a.native({ native: 'pointer-drag', from: at, to: at });
    const text = await until(() => a.js<string>(`return document.querySelector('.cm-content').textContent`), (t) => t.includes('copied'));
    expect(text).toBe('copied elsewhere one two');
  });
});

const HTML = '<p>See <a href="/blog/first-post/">the first post</a> and <img src="/images/cup.png" alt="a cup">, or <a href="../about/">about</a> and <a href="https://example.com/x">this</a>.</p>';

describe('markup pasted in the desktop editor', () => {
  it('keeps site-relative and relative addresses as written, read for that paste only', async () => {
    const vault = await tempDir('wexa-paste-html-');
    suite.cleanups.push(vault.remove);
    const note = join(vault.path, 'paste.md');
    await writeFile(note, 'Start.\n');
    const a = await suite.start({ startPage: 'harness/tabs.html', args: ['--vault', vault.path] });
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null);
    await openFromTree(a, note, 'Start.');
    const line = await a.js<Box>(`
      const r = document.querySelector('.cm-content .cm-line').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };`);
    // A real click past the end of the line puts the caret at its end.
    const at = onScreen(shown, line.x + line.width - 4, line.y + line.height / 2);
    await a.native({ native: 'click', at });
    await a.native({ native: 'clipboard', text: 'See the first post and, or about and this.', html: HTML });
    // Without a paste key just pressed, the page reads no markup.
    const unasked = await a.js(`
      return await new Promise((resolve) => {
        const id = 987654;
        const on = (e) => {
          const reply = typeof e.data?.wexaText === 'string' ? JSON.parse(e.data.wexaText).wexaReply : null;
          if (reply?.id !== id) return;
          removeEventListener('message', on);
          resolve(reply.ok ?? null);
        };
        addEventListener('message', on);
        postMessage({ wexaCall: { id, cmd: 'plugin:clipboard|pasted_markup', args: {} } }, location.origin);
      });`);
    expect(unasked).toBeNull();
    await a.native({ native: 'keys', keys: ['ctrl+v'] });
    const doc = await until(() => a.js<string>(`return window.wexaTabs.doc()`), (d) => d !== 'Start.\n');
    await a.native({ native: 'snapshot', path: join(tmpdir(), 'wexa-paste-markup.png') });
    expect(doc).toBe('Start.See [the first post](/blog/first-post/) and ![a cup](/images/cup.png), or [about](../about/) and [this](https://example.com/x).\n');
  });
});
