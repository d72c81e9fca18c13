// The desktop host under Xvfb: the page reaches the core through the isolated bridge, the window
// stays hidden until the UI reveals it, keeps its minimum size, keeps localStorage between runs
// and asks the page before closing.
import { execFile, spawn } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { createServer, type Server } from 'node:http';
import { promisify } from 'node:util';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopBinary, desktopEnv, startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

describe('the desktop host', () => {
  it('answers the page, reveals the window only when asked, and keeps the minimum size', async () => {
    app = await startDesktop({ startPage: 'harness/bridge.html' });
    const a = app;
    expect(await a.window()).toMatchObject({ visible: false, mapped: false, decorated: false, width: 1360, height: 860 });
    expect(await a.js('return document.visibilityState')).toBe('hidden');

    const got = await a.js(`
      const settle = (p) => p.then((ok) => ({ ok }), (e) => ({ err: e.message }));
      const order = [];
      await Promise.all([400, 30].map((ms) => wexa.invoke('test_sleep', { ms }).then((v) => order.push(v))));
      const bytes = await wexa.invoke('test_bytes', { count: 100000 });
      return {
        order,
        thrown: await settle(wexa.invoke('test_throw')),
        unknown: await settle(wexa.invoke('List_vault')),
        refusedOp: await settle(wexa.invoke('plugin:window|hide')),
        version: await wexa.shell.appVersion(),
        update: await settle(wexa.shell.checkUpdate()),
        bytesOk: bytes instanceof Uint8Array && bytes.length === 100000 && bytes.every((b, i) => b === ((i * 31 + 7) & 255)),
        pageWorldHandler: typeof window.webkit?.messageHandlers?.ipc,
      };`);
    expect(got).toEqual({
      order: [30, 400],
      thrown: { err: 'Wexa hit an unexpected problem running test_throw: test_throw always throws' },
      unknown: { err: 'Command List_vault not found' },
      refusedOp: { err: 'Command plugin:window|hide not found' },
      version: '0.1.33',
      // The test hosts point the release check at a closed loopback port, which the guard refuses.
      update: { err: 'that address is on this computer or a private network, so Wexa will not fetch it' },
      bytesOk: true,
      pageWorldHandler: 'undefined',
    });
    expect((await a.window()).visible).toBe(false);

    expect(await a.js(`return await wexa.invoke('reveal_window')`)).toBeNull();
    await until(a.window, (w) => w.visible && w.mapped);
    expect(await a.js('return document.visibilityState')).toBe('visible');

    expect(await a.js(`await wexa.shell.window.setDecorations(true); return await wexa.shell.window.setBackgroundColor([30, 30, 30])`)).toBeNull();
    expect((await a.window()).decorated).toBe(true);
    expect(await a.js(`return await wexa.shell.window.setBackgroundColor([300, 0, 0]).catch((e) => e.message)`)).toBe(
      'set_background_color needs channels from 0 to 255',
    );
    await a.js(`await wexa.shell.window.setDecorations(false)`);

    await a.native({ native: 'resize', width: 300, height: 200 });
    const small = await until(a.window, (w) => w.width !== 1360);
    expect(small).toMatchObject({ width: 760, height: 520 });
  });

  it('resizes by the frame GTK draws round the page, and puts the system title bar in that frame', async () => {
    app = await startDesktop({ startPage: 'harness/bridge.html' });
    const a = app;
    await a.js(`await wexa.invoke('reveal_window')`);
    const shown = await until(a.window, (w) => w.mapped && w.frame !== null && w.frame.right > 0);
    const outer = shown.outer!;
    const frame = shown.frame!;
    expect(shown.decorated).toBe(false);
    // An edge on every side and no title bar: the page's own title bar is the top of the window.
    expect(Math.min(frame.left, frame.bottom)).toBeGreaterThan(0);
    expect(frame.top).toBe(frame.bottom);

    // The user's drag on the right edge widens the window by as much as the pointer moved.
    const edge = [outer.x + outer.width - Math.ceil(frame.right / 2), outer.y + Math.round(outer.height / 2)];
    await a.native({ native: 'pointer-drag', from: edge, to: [edge[0] + 120, edge[1]] });
    // The window manager may pass the drag on in steps: the width is read once the pointer's whole
    // way has reached it.
    expect((await until(a.window, (w) => w.width >= shown.width + 120)).width).toBe(shown.width + 120);

    // The system title bar takes its place above the page, inside the same frame.
    await a.js(`await wexa.shell.window.setDecorations(true)`);
    const titled = await until(a.window, (w) => w.frame!.top > frame.top + 20);
    expect(titled).toMatchObject({ decorated: true, frame: { left: frame.left, bottom: frame.bottom } });
  });

  it('zooms only through set_zoom, not with Ctrl and the wheel', async () => {
    app = await startDesktop({ startPage: 'harness/bridge.html' });
    await app.js(`await wexa.invoke('reveal_window')`);
    await until(app.window, (w) => w.mapped);
    await app.native({ native: 'ctrl-wheel', steps: 5 });
    expect((await app.window()).zoom).toBe(1);
    await app.js('await wexa.shell.setZoom(1.44)');
    expect((await app.window()).zoom).toBeCloseTo(1.44);
    await app.native({ native: 'ctrl-wheel', steps: -5 });
    expect((await app.window()).zoom).toBeCloseTo(1.44);
    expect(await app.js('return await wexa.shell.setZoom(50).catch((e) => e.message)')).toBe(
      'set_zoom needs `value`, a zoom factor from 0.1 to 10',
    );
  });

  it('asks the page before closing and closes when the page says so', async () => {
    app = await startDesktop({ startPage: 'harness/bridge.html' });
    const a = app;
    await a.js(`window.closeAsked = 0; wexa.shell.onCloseRequested(() => window.closeAsked++); await wexa.invoke('reveal_window')`);
    await until(a.window, (w) => w.mapped);
    await a.native({ native: 'close' });
    await until(() => a.js<number>('return window.closeAsked'), (n) => n === 1);
    expect((await a.window()).visible).toBe(true);
    // The program ends with this call, so its own answer may never come back.
    void a.js('await wexa.shell.window.destroy()').catch(() => {});
    expect(await a.exited).toBe(0);
  });

  it('keeps localStorage from one run to the next', async () => {
    const config = await tempDir();
    try {
      app = await startDesktop({ startPage: 'harness/bridge.html', configDir: config.path });
      await app.js(`localStorage.setItem('wexa-test', 'kept')`);
      void app.js('await wexa.shell.window.destroy()').catch(() => {});
      expect(await app.exited).toBe(0);
      await app.stop();

      app = await startDesktop({ startPage: 'harness/bridge.html', configDir: config.path });
      expect(await app.js(`return localStorage.getItem('wexa-test')`)).toBe('kept');
      await app.stop();

      app = await startDesktop({ startPage: 'harness/bridge.html' });
      expect(await app.js(`return localStorage.getItem('wexa-test')`)).toBeNull();
    } finally {
      await config.remove();
    }
  });

  it('does not run an inline script', async () => {
    app = await startDesktop({ startPage: 'harness/inline.html' });
    expect(await app.js(`return [document.getElementById('inline').textContent, window.inlineRan ?? false]`)).toEqual([
      'not run',
      false,
    ]);
  });

  describe('pages of other origins', () => {
    let foreign: Server;
    let port = 0;
    beforeAll(async () => {
      // Tries every road to the core that a framed page of another origin has.
      foreign = createServer((_req, res) => {
        res.setHeader('Content-Type', 'text/html');
        res.end(`<!doctype html><script>
          const call = (id) => ({ wexaCall: { id, cmd: 'test_emit', args: { event: 'forged', payload: null } } });
          parent.postMessage(call(901), '*');
          top.postMessage(call(902), '*');
          window.postMessage(call(903), '*');
          try { window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ id: 904, cmd: 'test_emit', args: {} })); } catch {}
          setTimeout(() => parent.postMessage({ foreign: 'done' }, '*'), 200);
        </script>`);
      });
      await new Promise<void>((r) => foreign.listen(0, '127.0.0.1', r));
      port = (foreign.address() as { port: number }).port;
    });
    afterAll(async () => {
      await new Promise((r) => foreign?.close(r));
    });

    it('an iframe of another origin cannot call a command, and the page cannot navigate away', async () => {
      app = await startDesktop({ startPage: 'harness/bridge.html' });
      const got = await app.js(`
        await new Promise((resolve) => {
          window.addEventListener('message', (e) => { if (e.data?.foreign === 'done') resolve(); });
          const frame = document.createElement('iframe');
          frame.src = 'http://127.0.0.1:${port}/';
          document.body.append(frame);
        });
        await new Promise((r) => setTimeout(r, 300));
        return await wexa.invoke('test_call_log');`);
      expect(got).toEqual([]);
      await app.js(`location.href = 'http://127.0.0.1:${port}/'`);
      await new Promise((r) => setTimeout(r, 500));
      expect(await app.js('return location.href')).toBe('wexa://app/harness/bridge.html');
    });
  });

  it('serves the preferences in the app page, a value like the end of its block kept whole', async () => {
    const hostile = '</script><img id="broke-out" src="x"><!-- <script> & </SCRIPT >';
    const config = await tempDir('wexa-desktop-config-');
    try {
      const configDir = join(config.path, 'wexa');
      await mkdir(configDir, { mode: 0o700 });
      const prefs = { settings: { hasOnboarded: true, commitTemplate: hostile } };
      await writeFile(join(configDir, 'wexa-prefs.json'), JSON.stringify(prefs), { mode: 0o600 });
      app = await startDesktop({ configDir });
      const seen = await until(
        () =>
          app!.js<{ template?: string; brokeOut: boolean; block: boolean } | null>(`
            if (!performance.getEntriesByName('wexa-app').length) return null;
            return {
              template: JSON.parse(localStorage.getItem('wexa.settings') ?? '{}').commitTemplate,
              brokeOut: document.getElementById('broke-out') !== null,
              block: document.getElementById('wexa-served-answers') !== null,
            };`),
        (v) => v !== null,
      );
      expect(seen).toEqual({ template: hostile, brokeOut: false, block: false });
      // The page as served, up to where an HTML parser ends the block.
      const served = await app.js<string>(`return await (await fetch('/')).text()`);
      const block = /<script type="application\/json" id="wexa-served-answers">([^]*?)<\/script/i.exec(served)?.[1];
      expect(block).toBeDefined();
      expect(block).not.toContain('<');
      expect(JSON.parse(block!)).toMatchObject({ prefs_get: { ok: prefs }, startup_vault: { ok: null } });
    } finally {
      await app?.stop();
      app = null;
      await config.remove();
    }
  });

  it('wexa itself: the built UI calls reveal_window and the window shows', async () => {
    const home = await tempDir('wexa-desktop-');
    const child = spawn(desktopBinary(false), ['--config-dir', `${home.path}/wexa`], {
      stdio: 'ignore',
      env: await desktopEnv(home.path),
    });
    const exited = new Promise((r) => child.once('exit', r));
    try {
      // Only the page's reveal_window (or its fallback show) maps the window.
      await until(() => mapState(), (s) => s === 'IsViewable', 100);
    } finally {
      child.kill('SIGTERM');
      expect(await exited).toBe(0);
      await home.remove();
    }
  });
});

describe('the desktop entry', () => {
  // What `make run` installs, and the icon the window then takes from the theme; without it the
  // window shows the drawn mark.
  it.each([
    ['installed, the window shows its icon', true, 'wexa'],
    ['not installed, the window shows the drawn mark', false, null],
  ])('%s', async (_, install, icon) => {
    let data = '';
    app = await startDesktop({
      startPage: 'harness/bridge.html',
      prepare: async (env) => {
        data = env.XDG_DATA_HOME!;
        if (install) await promisify(execFile)('bash', ['scripts/install-desktop-entry.sh'], { env });
      },
    });
    expect((await app.window()).icon).toBe(icon);
    if (!install) return;
    const entry = await readFile(join(data, 'applications/wexa.desktop'), 'utf8');
    expect(entry).toContain(`\nExec="${desktopBinary(false)}"\nIcon=wexa\n`);
    for (const size of ['32x32', '128x128', '256x256'])
      expect((await readFile(join(data, `icons/hicolor/${size}/apps/wexa.png`))).subarray(1, 4).toString()).toBe('PNG');
  });
});

/// The X server's view of the window named Wexa: IsViewable once shown.
async function mapState(): Promise<string> {
  try {
    const { stdout } = await promisify(execFile)('xwininfo', ['-name', 'Wexa']);
    return /Map State: (\w+)/.exec(stdout)?.[1] ?? '';
  } catch {
    return '';
  }
}
