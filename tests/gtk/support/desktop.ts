// Starts the desktop host for one test under the X server of tests/gtk/run.sh. The test build
// (wexa-test) takes orders on standard input: script run in the page, or the window's state.
import { spawn, type ChildProcess } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterEach } from 'vitest';
import { buildDir, markOnboarded, tempDir } from '../../e2e/support/host';

export const desktopBinary = (test = true) => join(buildDir, 'src/hosts', test ? 'wexa-test' : 'wexa');

export type WindowState = {
  visible: boolean;
  mapped: boolean;
  width: number;
  height: number;
  zoom: number;
  /// The system title bar is shown.
  decorated: boolean;
  x: number;
  y: number;
  /// The theme icon the window shows, or null for the drawn mark.
  icon: string | null;
  /// Once mapped: the X window on the screen, frame and all, and the frame's width on each side.
  outer: { x: number; y: number; width: number; height: number } | null;
  frame: { left: number; top: number; right: number; bottom: number } | null;
};

export type Desktop = {
  process: ChildProcess;
  configDir: string;
  /// Runs `body` as an async function in the page's own script world; answers its JSON value.
  js: <T = unknown>(body: string) => Promise<T>;
  native: <T = unknown>(order: Record<string, unknown>) => Promise<T>;
  window: () => Promise<WindowState>;
  /// Resolves with the exit code once the program ended.
  exited: Promise<number | null>;
  stop: () => Promise<void>;
};

/// Keeps the run out of the home folder: XDG folders and the shader cache in `home`.
export async function desktopEnv(home: string): Promise<NodeJS.ProcessEnv> {
  // The update check at start asks this computer (refused at once), never a name server.
  const env: NodeJS.ProcessEnv = { WEXA_UPDATE_URL: 'http://127.0.0.1:9/latest.json', ...process.env, HOME: home, NO_AT_BRIDGE: '1' };
  for (const [key, dir] of [
    ['XDG_CONFIG_HOME', 'config'],
    ['XDG_DATA_HOME', 'data'],
    ['XDG_CACHE_HOME', 'cache'],
    ['XDG_STATE_HOME', 'state'],
    ['MESA_SHADER_CACHE_DIR', 'mesa'],
  ]) {
    env[key] = join(home, dir);
    await mkdir(env[key]!, { recursive: true });
  }
  return env;
}

/// The window each test of a file starts and the folders it made, all ended after each test:
/// `start` opens the window, `cleanups` takes what else the test must remove.
export function desktopPerTest() {
  const suite = {
    app: null as Desktop | null,
    cleanups: [] as (() => Promise<void>)[],
    start: async (opts: Parameters<typeof startDesktop>[0] = {}) => (suite.app = await startDesktop(opts)),
  };
  afterEach(async () => {
    await suite.app?.stop();
    suite.app = null;
    for (const c of suite.cleanups.splice(0)) await c();
  });
  return suite;
}

export async function startDesktop(
  opts: {
    startPage?: string;
    configDir?: string;
    release?: boolean;
    display?: string;
    args?: string[];
    /// Runs in the program's environment before it starts (its home is a fresh folder).
    prepare?: (env: NodeJS.ProcessEnv) => Promise<void>;
  } = {},
): Promise<Desktop> {
  const home = await tempDir('wexa-desktop-');
  const configDir = opts.configDir ?? join(home.path, 'wexa');
  if (opts.configDir === undefined) await markOnboarded(configDir);
  const args = ['--config-dir', configDir, ...(opts.startPage ? ['--start-page', opts.startPage] : []), ...(opts.args ?? [])];
  // Its own process group, so stopping also waits out the web processes that still write caches
  // into the temporary home after the main process ended.
  const env = await desktopEnv(home.path);
  if (opts.display) env.DISPLAY = opts.display;
  await opts.prepare?.(env);
  const child = spawn(desktopBinary(!opts.release), args, { stdio: ['pipe', 'pipe', 'pipe'], env, detached: true });
  let stderr = '';
  child.stderr!.setEncoding('utf8').on('data', (d: string) => (stderr += d));
  const exited = new Promise<number | null>((r) => child.once('exit', (code) => r(code)));
  const pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  let next = 1;
  createInterface({ input: child.stdout! }).on('line', (line) => {
    let msg: { id?: number; ok?: unknown; err?: string };
    try {
      msg = JSON.parse(line);
    } catch {
      return;
    }
    const p = msg.id !== undefined ? pending.get(msg.id) : undefined;
    if (!p) return;
    pending.delete(msg.id!);
    if (msg.err !== undefined) p.reject(new Error(msg.err));
    else p.resolve(msg.ok ?? null);
  });
  void exited.then(() => {
    for (const p of pending.values()) p.reject(new Error(`wexa ended: ${stderr}`));
    pending.clear();
  });
  const order = <T>(o: Record<string, unknown>) =>
    new Promise<T>((resolve, reject) => {
      const id = next++;
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      child.stdin!.write(JSON.stringify({ id, ...o }) + '\n');
    });
  const js = <T>(body: string) => order<T>({ js: body });
  // A harness page says when its bridge is exposed, as the browser suites wait for it: the
  // window's first load can be reported before the page's module has run.
  if (opts.startPage?.startsWith('harness/'))
    await until(() => js<string>(`return document.documentElement.dataset.harness ?? ''`), (s) => s === 'ready');
  return {
    process: child,
    configDir,
    js,
    native: (o) => order(o),
    window: () => order<WindowState>({ native: 'window' }),
    exited,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await exited;
      }
      await groupGone(child.pid!);
      await home.remove();
    },
  };
}

async function groupGone(pgid: number): Promise<void> {
  // A member still at work. Zombies wait for a slow init to reap them; the session bus GLib
  // started for the program (no bus exists under Xvfb) would serve until killed.
  const alive = () =>
    readdirSync('/proc').some((pid) => {
      if (!/^\d+$/.test(pid)) return false;
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return Number(pgrp) === pgid && state !== 'Z' && !comm.startsWith('dbus-');
      } catch {
        return false;
      }
    });
  // The web processes end on their own once the main process is gone, after writing what the
  // page stored (localStorage among it): stopping them early would lose that.
  for (let waited = 0; alive(); waited += 50) {
    if (waited === 10000) {
      try {
        process.kill(-pgid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  try {
    process.kill(-pgid, 'SIGTERM');
  } catch {
    // nothing left
  }
}

/// Polls `fn` until it answers something `ok` accepts (no time limit of its own: the test's holds).
export async function until<T>(fn: () => Promise<T>, ok: (v: T) => boolean, pauseMs = 50): Promise<T> {
  for (;;) {
    const v = await fn();
    if (ok(v)) return v;
    await new Promise((r) => setTimeout(r, pauseMs));
  }
}

/// An X server of its own at the given screen size, for tests of how the window fits a screen
/// other than run.sh's. Answers its DISPLAY and its stop.
export async function startXServer(width: number, height: number): Promise<{ display: string; stop: () => Promise<void> }> {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const gone = new Promise<void>((r) => server.once('exit', () => r()));
  let errors = '';
  server.stderr!.setEncoding('utf8').on('data', (d: string) => (errors += d));
  // The server writes its display number on fd 3 once it accepts clients.
  const display = await new Promise<string>((resolve, reject) => {
    let got = '';
    (server.stdio[3] as NodeJS.ReadableStream).setEncoding('utf8');
    (server.stdio[3] as NodeJS.ReadableStream).on('data', (d: string) => {
      got += d;
      if (got.includes('\n')) resolve(`:${got.trim()}`);
    });
    void gone.then(() => reject(new Error(`Xvfb ended: ${errors}`)));
  });
  return {
    display,
    stop: async () => {
      if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
      await gone;
    },
  };
}

/// Opens the note at `path` from the file tree, once the window shows it, and waits until the
/// editor holds `text`.
export async function openFromTree(a: Desktop, path: string, text: string): Promise<void> {
  await until(() => a.js<boolean>(`return document.querySelector('.wx-tree-row[data-path="${path}"]') !== null`), (v) => v);
  await a.js(`document.querySelector('.wx-tree-row[data-path="${path}"]').click(); return null;`);
  await until(() => a.js<string>(`return document.querySelector('.cm-content')?.textContent ?? ''`), (t) => t.includes(text));
}

/// The screen point of the page point (x, y) in the shown window.
export const onScreen = (w: WindowState, x: number, y: number): [number, number] => [
  w.outer!.x + w.frame!.left + Math.round(x),
  w.outer!.y + w.frame!.top + Math.round(y),
];
