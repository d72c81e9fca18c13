// Notes that another program holds locked with flock: a save waits a moment and then leaves the
// note alone with a sentence, a tag rename waits once in all and names the notes it could not
// take, and a call sent after it is answered first.
import { spawn, type ChildProcess } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterEach, describe, expect, it } from 'vitest';
import { tempDir } from './support/host';
import { startStdio } from './support/stdio';

const holders: ChildProcess[] = [];
afterEach(() => {
  for (const h of holders.splice(0)) h.kill('SIGKILL');
});

/// A child process holding an exclusive flock on `path` until it is killed; resolves once held.
async function holdLock(path: string) {
  const child = spawn('flock', ['--no-fork', '--exclusive', path, '-c', 'echo held; exec sleep 600'], { stdio: ['ignore', 'pipe', 'inherit'] });
  holders.push(child);
  await new Promise<void>((resolve, reject) => {
    createInterface({ input: child.stdout! }).once('line', () => resolve());
    child.once('exit', (code) => reject(new Error(`flock exited (${code})`)));
  });
}

describe('notes locked by another program', () => {
  it('a save leaves a locked note alone; a tag rename skips the locked notes and holds up no other call', async () => {
    const vault = await tempDir('wexa-vault-');
    const config = await tempDir();
    const note = (i: number) => join(vault.path, `n${i}.md`);
    const text = '---\ntags: [old]\n---\nbody\n';
    for (let i = 0; i < 32; i++) await writeFile(note(i), text);
    // Every note but the last two is held by another program.
    for (let i = 0; i < 30; i++) await holdLock(note(i));
    const host = startStdio(['--config-dir', join(config.path, 'wexa'), '--vault', vault.path]);
    try {
      host.send({ id: 0, cmd: 'list_vault', args: { path: vault.path } });
      expect(await host.next(1)).toEqual([expect.objectContaining({ id: 0, ok: expect.anything() })]);
      host.send({ id: 1, cmd: 'write_note', args: { vault: vault.path, path: note(0), content: 'mine\n' } });
      expect(await host.next(1)).toEqual([{ id: 1, err: 'n0.md is open in another program.' }]);

      host.send({ id: 2, cmd: 'rename_tag', args: { vault: vault.path, from: 'old', to: 'new' } });
      host.send({ id: 3, cmd: 'prefs_get', args: {} });
      const [first, second] = (await host.next(2)) as { id: number; ok: { changed: string[]; skipped: string[] } }[];
      expect(first.id).toBe(3);
      expect(second.id).toBe(2);
      expect([...second.ok.skipped].sort()).toEqual(Array.from({ length: 30 }, (_, i) => note(i)).sort());
      expect([...second.ok.changed].sort()).toEqual([note(30), note(31)]);
      for (let i = 0; i < 30; i++) expect(await readFile(note(i), 'utf8')).toBe(text);
      expect(await readFile(note(31), 'utf8')).toBe('---\ntags: [new]\n---\nbody\n');

      // Once the other program lets go, the same save goes through.
      for (const h of holders.splice(0)) h.kill('SIGKILL');
      host.send({ id: 4, cmd: 'write_note', args: { vault: vault.path, path: note(0), content: 'mine\n' } });
      expect(await host.next(1)).toEqual([{ id: 4, ok: null }]);
      expect(await readFile(note(0), 'utf8')).toBe('mine\n');
    } finally {
      await host.stop();
      await vault.remove();
      await config.remove();
    }
  });
});
