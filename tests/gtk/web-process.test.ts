// The desktop program killed outright (kill -9) takes its web process with it, even one busy in a
// script: the web process does not wait for its own watchdog (ten seconds after its connection
// to the program closed) to end.
import { readdirSync, readFileSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, until, type Desktop } from './support/desktop';

let app: Desktop | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

// The processes whose parent is `pid`, with their names and states (as /proc/PID/stat gives them).
function children(pid: number): { pid: number; comm: string; state: string }[] {
  const out: { pid: number; comm: string; state: string }[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) === pid) out.push({ pid: Number(name), comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')), state });
    } catch {
      // Ended while read.
    }
  }
  return out;
}

// Whether the process `pid` still runs: a zombie has ended, waiting only to be reaped.
function running(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

describe('the web process of a killed window', () => {
  it('ends with the program, however busy its page is', async () => {
    app = await startDesktop({ startPage: 'harness/bridge.html' });
    const a = app;
    const program = a.process.pid!;
    const [web] = await until(
      async () => children(program).filter((c) => c.comm.startsWith('WebKitWeb')),
      (list) => list.length === 1,
    );
    // The page's script never gives its thread back.
    expect(await a.js<number>('setTimeout(() => { for (;;); }, 50); return 1;')).toBe(1);
    await new Promise((r) => setTimeout(r, 500));
    expect(running(web.pid)).toBe(true);

    process.kill(program, 'SIGKILL');
    await a.exited;
    // Half the watchdog's ten seconds: the guard ends it at once, the watchdog only at ten.
    const gone = Date.now() + 5000;
    while (running(web.pid) && Date.now() < gone) await new Promise((r) => setTimeout(r, 50));
    expect(running(web.pid), 'the web process outlived the program').toBe(false);
  });
});
