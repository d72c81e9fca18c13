// Starts wexa-headless(-test) for one test: a temporary vault and config folder, the host on
// a random loopback port, its URL read from the first line it prints.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdir, mkdtemp, rm, realpath, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

export const repoRoot = resolve(import.meta.dirname, '../../..');
/// The build the tests run against; `make test-e2e` builds build/release.
export const buildDir = resolve(repoRoot, process.env.WEXA_BUILD_DIR ?? 'build/release');
export const hostBinary = (test = true) =>
  join(buildDir, 'src/hosts', test ? 'wexa-headless-test' : 'wexa-headless');

export async function tempDir(prefix = 'wexa-e2e-'): Promise<{ path: string; remove: () => Promise<void> }> {
  const path = await realpath(await mkdtemp(join(tmpdir(), prefix)));
  return { path, remove: () => rm(path, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

/// Stores a finished first run in a fresh config folder, so the app starts on its screen and not
/// on the first-run dialog; a test of that dialog brings its own empty folder.
export async function markOnboarded(configDir: string) {
  // Private, as the app makes its own data folder.
  await mkdir(configDir, { recursive: true, mode: 0o700 });
  await writeFile(join(configDir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true } }), { mode: 0o600 });
}

/// The environment a host runs in. A host looks programs up on the PATH that the login shell
/// builds, which runs the user's start-up files; a developer's (slow, or stuck behind a lock) are
/// no part of these tests, so the host gets a login shell that cannot start and keeps the PATH it
/// was given. A test that brings a login shell of its own names it in `env`.
export function hostEnv(env: NodeJS.ProcessEnv = process.env): NodeJS.ProcessEnv {
  return { ...env, SHELL: env.SHELL && env.SHELL !== process.env.SHELL ? env.SHELL : '/nonexistent' };
}

export type HostOptions = {
  /// The release program instead of the test build (no harness pages, no test commands).
  release?: boolean;
  /// Extra arguments, e.g. ['--pick', dir]; --vault is added when `vault` is not false.
  args?: string[];
  /// false: start without --vault. Default: a fresh empty folder.
  vault?: string | false;
  /// Default: a fresh folder given as --config-dir, its first run marked done; null leaves
  /// --config-dir out.
  configDir?: string | null;
  env?: NodeJS.ProcessEnv;
  /// The browser may keep the UI's scripts, styles and fonts, and the code it compiled from them,
  /// between the pages it opens on this host (test build only): for a suite that opens page after
  /// page. Benchmarks leave it off, to load the page as the app does.
  keepAssets?: boolean;
  /// A program the host is started under, which then runs it in its own place (same process),
  /// e.g. ['prlimit', '--nofile=128:128', '--'].
  under?: string[];
};

export type Host = {
  /// http://127.0.0.1:PORT/t/TOKEN/ — the page's base; harness pages are `${url}harness/x.html`.
  url: string;
  origin: string;
  port: number;
  token: string;
  vault: string | null;
  configDir: string | null;
  process: ChildProcess;
  stderr: () => string;
  /// POSTs one call to the host as the page's bridge does and answers {ok}|{err}, or bytes.
  call: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  stop: () => Promise<void>;
};

export async function startHost(opts: HostOptions = {}): Promise<Host> {
  const cleanups: (() => Promise<void>)[] = [];
  let vault: string | null = null;
  if (opts.vault !== false) {
    if (typeof opts.vault === 'string') vault = opts.vault;
    else {
      const d = await tempDir('wexa-vault-');
      cleanups.push(d.remove);
      vault = d.path;
    }
  }
  let configDir: string | null = null;
  if (opts.configDir !== null) {
    if (typeof opts.configDir === 'string') configDir = opts.configDir;
    else {
      const d = await tempDir('wexa-config-');
      cleanups.push(d.remove);
      configDir = join(d.path, 'wexa');
      await markOnboarded(configDir);
    }
  }
  const args = ['--serve', ...(configDir ? ['--config-dir', configDir] : []), ...(vault ? ['--vault', vault] : []), ...(opts.keepAssets ? ['--keep-assets'] : []), ...(opts.args ?? [])];
  const [program, ...programArgs] = [...(opts.under ?? []), hostBinary(!opts.release), ...args];
  const child = spawn(program, programArgs, {
    stdio: ['ignore', 'pipe', 'pipe'],
    // The update check at start asks this computer, never a name server; a test about updates
    // names its own release address.
    env: { WEXA_UPDATE_URL: 'http://127.0.0.1:9/latest.json', ...hostEnv(opts.env) },
  });
  let stderr = '';
  child.stderr!.setEncoding('utf8').on('data', (d: string) => (stderr += d));
  const url = await new Promise<string>((res, rej) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (l) => res(l.trim()));
    child.once('exit', (code) => rej(new Error(`wexa-headless exited (${code}) before serving: ${stderr}`)));
    child.once('error', rej);
  });
  const m = /^http:\/\/127\.0\.0\.1:(\d+)\/t\/([0-9a-f]+)\/$/.exec(url);
  if (!m) throw new Error(`unexpected first line from wexa-headless: ${url}`);
  const origin = `http://127.0.0.1:${m[1]}`;
  return {
    url,
    origin,
    port: Number(m[1]),
    token: m[2],
    vault,
    configDir,
    process: child,
    stderr: () => stderr,
    call: async (cmd, callArgs = {}) => {
      const res = await fetch(url + 'ipc', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ cmd, args: callArgs }),
      });
      if ((res.headers.get('Content-Type') ?? '').startsWith('application/octet-stream'))
        return new Uint8Array(await res.arrayBuffer());
      return res.json();
    },
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      for (const c of cleanups) await c();
    },
  };
}
