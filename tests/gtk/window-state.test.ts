// The window's saved geometry on a real X server: placed from wexa-window.json before it shows,
// and the file rewritten with where the user left it when the window is closed.
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopPerTest, until } from './support/desktop';

const suite = desktopPerTest();

describe('window state', () => {
  it('restores the saved geometry and writes where the window was left at close', async () => {
    const config = await tempDir('wexa-config-');
    suite.cleanups.push(config.remove);
    const file = join(config.path, 'wexa-window.json');
    await writeFile(file, '\ufeff\n[200, 150, 900, 640, false]');
    const a = await suite.start({ startPage: 'harness/bridge.html', configDir: config.path });
    expect(await a.window()).toMatchObject({ visible: false, width: 900, height: 640 });
    await a.js(`await wexa.invoke('reveal_window')`);
    expect(await until(a.window, (w) => w.mapped)).toMatchObject({ x: 200, y: 150, width: 900, height: 640 });

    await a.native({ native: 'move', x: 320, y: 240 });
    await a.native({ native: 'resize', width: 1000, height: 700 });
    await until(a.window, (w) => w.x === 320 && w.width === 1000);
    // Moves alone never write the file; the sample after 300 ms of quiet is kept in memory.
    await new Promise((r) => setTimeout(r, 600));
    expect(await readFile(file, 'utf8')).toBe('\ufeff\n[200, 150, 900, 640, false]');

    await a.native({ native: 'close' });
    const written = await until(
      () => readFile(file, 'utf8'),
      (t) => !t.startsWith('\ufeff'),
    );
    expect(written).toBe('{\n  "x": 320.0,\n  "y": 240.0,\n  "width": 1000.0,\n  "height": 700.0,\n  "maximized": false\n}\n');
  });

  it('opens with the configured size when the file is not valid', async () => {
    const config = await tempDir('wexa-config-');
    suite.cleanups.push(config.remove);
    await writeFile(join(config.path, 'wexa-window.json'), '{"x": 1, "y": 2, "width": 99.5, "height": 640, "maximized": false}');
    const app = await suite.start({ startPage: 'harness/bridge.html', configDir: config.path });
    expect(await app.window()).toMatchObject({ visible: false, width: 1360, height: 860 });
  });
});
