// The desktop window made small (800×600, and as narrow as it goes): the text column
// stays readable, the side panels narrowing and then folding, and they open again when it grows.
import { writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopPerTest, openFromTree, until } from './support/desktop';

const suite = desktopPerTest();

type Layout = { text: number; tree: boolean; right: boolean; width: number };

describe('a narrow desktop window', () => {
  it('keeps a readable text column', async () => {
    const vault = await tempDir('wexa-narrow-');
    suite.cleanups.push(vault.remove);
    const path = join(vault.path, 'a.md');
    await writeFile(path, `# A\n\n${'A sentence long enough to fill the text column of the note from one side to the other. '.repeat(4)}\n`);
    const a = await suite.start({ args: ['--vault', vault.path] });
    await until(a.window, (w) => w.mapped && w.frame !== null);
    await a.native({ native: 'resize', width: 1280, height: 800 });
    await openFromTree(a, path, 'A sentence');
    await a.js(`document.querySelector('button[aria-label="Show right panel"]').click(); return null;`);
    const layout = () =>
      a.js<Layout>(`return {
        text: Math.round(document.querySelector('.cm-line').getBoundingClientRect().width),
        tree: document.querySelector('.wx-tree') !== null,
        right: document.querySelector('.wx-right-dock.is-open') !== null,
        width: window.innerWidth,
      };`);
    const wide = await until(layout, (l) => l.right && l.width === 1280);
    expect(wide.tree).toBe(true);

    let before = 1280;
    for (const [width, height] of [[800, 600], [683, 700]]) {
      await a.native({ native: 'resize', width, height });
      // The window keeps a least width of its own (over 683), which it takes then.
      const took = (await until(a.window, (w) => w.width !== before)).width;
      before = took;
      const l = await until(layout, (l) => l.width === took && !(l.tree && l.right));
      expect(l.text, `${width} wide`).toBeGreaterThanOrEqual(400);
      await a.native({ native: 'snapshot', path: join(tmpdir(), `wexa-narrow-${width}.png`) });
    }
    await a.native({ native: 'resize', width: 1280, height: 800 });
    expect(await until(layout, (l) => l.width === 1280 && l.tree && l.right)).toEqual(wide);
  });
});
