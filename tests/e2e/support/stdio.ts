// wexa-headless --stdio for one test: send request lines, read answer and event lines.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { hostBinary, hostEnv } from './host';

export type StdioHost = {
  send: (msg: unknown) => void;
  /// Writes one request line exactly as given (for lines JSON.stringify cannot or must not make).
  sendLine: (line: string) => void;
  /// Resolves with the next `n` lines the host writes, parsed.
  next: (n: number) => Promise<unknown[]>;
  /// The lines read but not yet taken by `next`, left in place.
  buffered: () => unknown[];
  stop: () => Promise<number | null>;
};

export function startStdio(args: string[], opts: { release?: boolean } = {}): StdioHost {
  const child = spawn(hostBinary(!opts.release), ['--stdio', ...args], { stdio: ['pipe', 'pipe', 'inherit'], env: hostEnv() });
  const lines: unknown[] = [];
  let waiter: (() => void) | null = null;
  createInterface({ input: child.stdout! }).on('line', (l) => {
    lines.push(JSON.parse(l));
    waiter?.();
  });
  return {
    send: (msg) => child.stdin!.write(JSON.stringify(msg) + '\n'),
    sendLine: (line) => child.stdin!.write(line + '\n'),
    next: (n) =>
      new Promise((resolve) => {
        const check = () => {
          if (lines.length >= n) {
            waiter = null;
            resolve(lines.splice(0, n));
          }
        };
        waiter = check;
        check();
      }),
    buffered: () => [...lines],
    stop: () =>
      new Promise((resolve) => {
        child.once('exit', (code) => resolve(code));
        child.stdin!.end();
      }),
  };
}
