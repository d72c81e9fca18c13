// Shared by the bridge benchmarks: where the programs are, and starting them.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

export const root = resolve(import.meta.dirname, '..');
export const hosts = join(root, process.env.WEXA_BUILD_DIR ?? 'build/release', 'src/hosts');

export function scratch() {
  const dir = mkdtempSync(join(tmpdir(), 'wexa-bench-'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/// A config folder whose first run is done, so the app starts as it does every later day and
/// not on the first-run dialog. Answers the folder.
export function onboardedConfig(dir) {
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  writeFileSync(join(dir, 'wexa-prefs.json'), JSON.stringify({ settings: { hasOnboarded: true } }), { mode: 0o600 });
  return dir;
}

/// A child that answers JSON lines by id: wexa-headless --stdio, or the desktop test build.
export function lineHost(program, args, env = process.env) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'ignore'], env });
  const pending = new Map();
  const events = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    const msg = JSON.parse(line);
    if (msg.id === undefined) return events.push(msg);
    const p = pending.get(msg.id);
    pending.delete(msg.id);
    if (msg.err !== undefined) p?.reject(new Error(msg.err));
    else p?.resolve(msg.ok);
  });
  let next = 1;
  return {
    child,
    events,
    send(msg) {
      const id = next++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        child.stdin.write(JSON.stringify({ id, ...msg }) + '\n');
      });
    },
    stop() {
      child.kill('SIGTERM');
      return new Promise((r) => child.once('exit', r));
    },
  };
}

export const fmt = (n, digits = 0) => n.toLocaleString('en-US', { maximumFractionDigits: digits, minimumFractionDigits: digits });
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
