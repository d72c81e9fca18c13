// The desktop program's command line with a display at hand: --help prints the usage and an
// unknown flag is refused with it, and neither opens a window or makes the app's folders.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { tempDir } from '../e2e/support/host';
import { desktopBinary, desktopEnv } from './support/desktop';

let child: ChildProcess | null = null;
const homes: { remove: () => Promise<void> }[] = [];
afterEach(async () => {
  // A program that started its window instead of answering is ended here, and so is what GTK
  // left running in its group (the accessibility bus it starts when no session has one).
  if (child?.pid) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // the group is gone already
    }
  }
  child = null;
  for (const h of homes.splice(0)) await h.remove();
});

describe('the command line of wexa', () => {
  it.each([
    [['--help'], 0, 'stdout'],
    [['-h'], 0, 'stdout'],
    [['--frobnicate'], 2, 'stderr'],
    [['--vault', '/tmp', '-x'], 2, 'stderr'],
  ] as const)('%j exits %i with the usage on %s', async (args, code, stream) => {
    const home = await tempDir('wexa-cli-');
    homes.push(home);
    const env = await desktopEnv(home.path);
    expect(env.DISPLAY, 'run under tests/gtk/run.sh').toBeTruthy();
    const run = spawn(desktopBinary(false), [...args], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    child = run;
    const out = { stdout: '', stderr: '' };
    run.stdout!.setEncoding('utf8').on('data', (d: string) => (out.stdout += d));
    run.stderr!.setEncoding('utf8').on('data', (d: string) => (out.stderr += d));
    const exit = await new Promise<number | null>((resolve) => run.once('exit', (c) => resolve(c)));
    expect(exit).toBe(code);
    expect(out[stream]).toMatch(/^(wexa: unknown option -\S+\n)?usage: wexa \[options\]\n/);
    expect(out[stream]).toContain('--help');
    for (const dir of ['config/wexa', '.config/wexa', 'data/wexa', '.local/share/wexa']) expect(existsSync(join(home.path, dir)), dir).toBe(false);
    // The desktop program's own flags, each value named as its help text names it; none of the
    // headless host's, and none of the test builds'.
    const flags = [...out[stream].matchAll(/^ {2}(--\S+(?: [A-Z]+)?)/gm)].map((m) => m[1]);
    expect(flags).toEqual(['--help', '--config-dir DIR', '--new-window', '--vault DIR']);
  });
});
