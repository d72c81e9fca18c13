// Files dropped from another program onto the desktop window at zoom 1.25. Xvfb has no other
// program to drag from, so the test build's driver enters where the view's drag signals do: the
// uri-list of the drop and the widget point go through the host's conversion to paths and CSS
// pixels, and on to the page as the `file-drop` event.
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
let cleanup: (() => Promise<void>) | null = null;
afterEach(async () => {
  await app?.stop();
  await cleanup?.();
  app = null;
  cleanup = null;
});

// A 2×2 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP438AARAwQCgAt7gX9iz9uhAAAAABJRU5ErkJggg==', 'base64');
const ZOOM = 1.25;

type Point = { x: number; y: number };

describe('file drops on the desktop window', () => {
  it('names the point under the pointer at zoom 1.25: the tree folder there takes nothing, the row there takes the image', async () => {
    const home = await tempDir('wexa-drops-');
    cleanup = home.remove;
    const vault = join(home.path, 'vault');
    const config = join(home.path, 'config');
    const downloads = join(home.path, 'My Downloads');
    for (const dir of [join(vault, 'assets'), join(vault, 'posts'), config, downloads]) await mkdir(dir, { recursive: true });
    const note = join(vault, 'posts', 'post.md');
    await writeFile(note, '---\ntitle: Post\ndescription: d\ncover: ./old.png\n---\nBody text\n');
    await writeFile(join(downloads, 'new cover.png'), PNG);
    await writeFile(
      join(config, 'wexa-prefs.json'),
      JSON.stringify({ settings: { hasOnboarded: true, askAltText: false, autosaveMs: 300, devServerPolicy: 'manual' } }),
    );
    app = await startDesktop({ configDir: config, args: ['--vault', vault] });
    const a = app;
    await until(a.window, (w) => w.visible && w.mapped);
    await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path$="/posts"]') !== null`), (ok) => ok);

    // The page asks the host itself, the way the app's bridge does, and keeps every file-drop
    // event it hears.
    await a.js(`
      window.drops = [];
      // The bridge hands each answer and event over as its JSON text.
      const message = (e) => (typeof e.data?.wexaText === 'string' ? JSON.parse(e.data.wexaText) : null);
      window.addEventListener('message', (e) => {
        const m = message(e);
        if (m?.wexaEvent?.event === 'file-drop') drops.push(m.wexaEvent.payload);
      });
      await new Promise((resolve, reject) => {
        const id = 900001;
        const on = (e) => {
          const r = message(e)?.wexaReply;
          if (!r || r.id !== id) return;
          window.removeEventListener('message', on);
          r.err === undefined ? resolve(null) : reject(new Error(r.err));
        };
        window.addEventListener('message', on);
        window.postMessage({ wexaCall: { id, cmd: 'plugin:webview|set_zoom', args: { value: ${ZOOM} } } }, location.origin);
      });
      document.querySelector('.wx-tree-row[data-path="${join(vault, 'posts', 'post.md')}"]')?.click();`);
    expect((await a.window()).zoom).toBeCloseTo(ZOOM);
    await until(() => a.js<boolean>(`return document.querySelector('.wx-fm-field[data-field-key="cover"]') !== null`), (ok) => ok);

    const middle = (selector: string) =>
      a.js<Point>(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
    const widget = (p: Point) => ({ x: Math.round(p.x * ZOOM), y: Math.round(p.y * ZOOM) });
    const folder = await middle(`.wx-tree-row[data-path="${join(vault, 'assets')}"]`);
    const row = await middle('.wx-fm-field[data-field-key="cover"]');
    const uris = `# from the file manager\r\nfile://${encodeURI(join(downloads, 'new cover.png'))}\r\nhttps://example.com/x.png\r\n`;
    // Points left unscaled would name other elements, so the checks below tell the two apart.
    const naive = await a.js<(string | null)[]>(`return [${JSON.stringify(widget(folder))}, ${JSON.stringify(widget(row))}].map(
      (p) => {
        const el = document.elementFromPoint(p.x, p.y)?.closest('.wx-tree-row, .wx-fm-field');
        return el ? (el.dataset.path ?? el.dataset.fieldKey) : null;
      })`);
    expect(naive[0]).not.toBe(join(vault, 'assets'));
    expect(naive[1]).not.toBe('cover');
    const marked = () => a.js<boolean>(`return document.querySelector('.editor-host').classList.contains('is-drop-target')`);

    // Over the tree, the editor is not marked; over the row it is.
    await a.native({ native: 'file-drag', phase: 'enter', ...widget(folder) });
    await until(() => a.js<number>('return drops.length'), (n) => n === 1);
    expect(await marked()).toBe(false);
    await a.native({ native: 'file-drag', phase: 'over', ...widget(row) });
    await until(marked, (m) => m);
    await a.native({ native: 'file-drag', phase: 'leave', ...widget(row) });
    await until(marked, (m) => !m);

    // The drop on the folder arrives at the folder's own row, and outside the editor it stores nothing.
    expect(await a.native({ native: 'file-drop', uris, ...widget(folder) })).toBe(true);
    const onFolder = await until(
      () => a.js<{ paths: string[]; under: string | null } | null>(`
        const d = drops.find((d) => d.phase === 'drop');
        return d ? { paths: d.paths, under: document.elementFromPoint(d.x, d.y)?.closest('.wx-tree-row')?.dataset.path ?? null } : null;`),
      (d) => d !== null,
    );
    expect(onFolder).toEqual({ paths: [join(downloads, 'new cover.png')], under: join(vault, 'assets') });

    // The drop on the row gives the row the image.
    expect(await a.native({ native: 'file-drop', uris, ...widget(row) })).toBe(true);
    await until(() => readFile(note, 'utf8'), (text) => /\ncover: \S*new-cover\.png\n/.test(text));
    expect(await readdir(join(vault, 'assets'))).toEqual([]);
    expect(await readFile(note, 'utf8')).toMatch(/\n---\nBody text\n$/);

    // A uri-list naming no local file is refused before the page hears of it.
    const heard = await a.js<number>('return drops.length');
    expect(await a.native({ native: 'file-drop', uris: 'https://example.com/x.png\r\n', ...widget(row) })).toBe(false);
    expect(await a.js<number>('return drops.length')).toBe(heard);
  });
});
