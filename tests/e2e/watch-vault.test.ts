// Outside changes reach a client of wexa-headless --stdio as one vault-changed line per batch:
// real shell commands in a real vault, no echo of the program's own saves.
import { execFileSync } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { tempDir } from './support/host';
import { startStdio, type StdioHost } from './support/stdio';

type Line = { id?: number; ok?: unknown; err?: string; event?: string; payload?: Payload };
type Payload = { renames: { from: string; to: string }[]; changed: string[]; removed: string[]; bulk: boolean };

let vault: Awaited<ReturnType<typeof tempDir>>;
let config: Awaited<ReturnType<typeof tempDir>>;
let host: StdioHost;
let V: string;
let nextId = 1;

async function call(cmd: string, args: Record<string, unknown>): Promise<Line> {
  const id = nextId++;
  host.send({ id, cmd, args });
  for (;;) {
    const [line] = (await host.next(1)) as Line[];
    if (line!.id === id) return line!;
    if (line!.event === undefined) throw new Error(`unexpected line ${JSON.stringify(line)}`);
  }
}

async function nextEvent(): Promise<Payload> {
  const [line] = (await host.next(1)) as Line[];
  expect(line!.event).toBe('vault-changed');
  return line!.payload!;
}

/// Waits out more than the batching window and says whether any line arrived meanwhile.
async function quietFor(ms: number): Promise<unknown[]> {
  await new Promise((r) => setTimeout(r, ms));
  return host.buffered();
}

const sh = (script: string) => execFileSync('sh', ['-c', script], { cwd: V });
const none = { renames: [], changed: [], removed: [], bulk: false };

beforeEach(async () => {
  vault = await tempDir('wexa-watch-');
  config = await tempDir();
  V = vault.path;
  await writeFile(join(V, 'a.md'), 'hello\n');
  host = startStdio(['--config-dir', config.path, '--vault', V]);
  expect(await call('startup_vault', {})).toMatchObject({ ok: V });
  expect(await call('list_vault', { path: V })).toHaveProperty('ok');
  expect(await call('watch_vault', { vault: V })).toEqual({ id: nextId - 1, ok: null });
});

afterEach(async () => {
  await host.stop();
  await vault.remove();
  await config.remove();
});

describe('watch_vault over stdio', () => {
  it('answers its errors and keeps the running watch', async () => {
    const gone = join(config.path, 'gone');
    await mkdir(gone);
    await rm(gone, { recursive: true });
    expect((await call('watch_vault', { vault: `${gone}/` })).err).toBe(`Cannot watch ${gone}/: the folder is not there any more.`);
    expect((await call('watch_vault', { vault: config.path })).err).toBe('That location is outside the open project.');
    expect((await call('watch_vault', { vault: `${V}/` })).ok).toBeNull();
    sh('printf x >> a.md');
    expect(await nextEvent()).toEqual({ ...none, changed: [`${V}/a.md`] });
    expect(await quietFor(600)).toEqual([]);
    expect((await call('unwatch_vault', {})).ok).toBeNull();
    expect((await call('unwatch_vault', {})).ok).toBeNull();
    sh('printf y >> a.md');
    expect(await quietFor(600)).toEqual([]);
  });

  it('reports appends, renames, editor saves, short-lived files, bursts and year folders', async () => {
    const cases: [string, Payload][] = [
      ['mv a.md b.md', { ...none, renames: [{ from: `${V}/a.md`, to: `${V}/b.md` }] }],
      ['mv b.md b.md~ && printf new > b.md && rm b.md~', { ...none, changed: [`${V}/b.md`] }],
      ['printf t > t.md && rm t.md', { ...none, removed: [`${V}/t.md`] }],
      ['mv b.md c.md && printf more >> c.md', { ...none, renames: [{ from: `${V}/b.md`, to: `${V}/c.md` }] }],
      ['mkdir 2024', { ...none, changed: [`${V}/2024`] }],
      ['mv 2024 2025', { ...none, renames: [{ from: `${V}/2024`, to: `${V}/2025` }] }],
    ];
    for (const [script, payload] of cases) {
      sh(script);
      expect(await nextEvent(), script).toEqual(payload);
    }
    // Each burst is made outside and moved in whole, so its files reach the watcher in one read
    // however slowly a busy machine runs the script: a burst written in place could straddle the
    // quiet period and come out as two smaller batches.
    const burst = (name: string, count: number) =>
      sh(`mkdir ../${name} && for i in $(seq 1 ${count}); do printf x > ../${name}/n$i.md; done && mv ../${name} ${name}`);
    burst(`${basename(V)}-many`, 61);
    expect((await nextEvent()).bulk).toBe(true);
    burst(`${basename(V)}-fewer`, 59);
    const fewer = await nextEvent();
    expect(fewer.bulk).toBe(false);
    expect(fewer.changed).toHaveLength(60);
  });

  it('does not echo its own save, and still hears the next outside change', async () => {
    expect((await call('write_note', { vault: V, path: join(V, 'a.md'), content: 'mine\n' })).ok).toBeDefined();
    expect(await quietFor(2000)).toEqual([]);
    sh('printf theirs >> a.md');
    expect(await nextEvent()).toEqual({ ...none, changed: [`${V}/a.md`] });
  });

  it('follows folders made, renamed in and moved out', async () => {
    await mkdir(join(V, 'posts'));
    await writeFile(join(V, 'posts/p.md'), 'x');
    await nextEvent();
    sh('mkdir sub && echo x > sub/n.md');
    expect((await nextEvent()).changed).toContain(`${V}/sub/n.md`);
    sh('mv posts articles');
    await nextEvent();
    sh('echo >> articles/p.md');
    expect(await nextEvent()).toEqual({ ...none, changed: [`${V}/articles/p.md`] });
    const out = join(config.path, 'out');
    sh(`mv articles '${out}'`);
    expect((await nextEvent()).removed).toContain(`${V}/articles`);
    sh(`echo >> '${out}/p.md'`);
    expect(await quietFor(600)).toEqual([]);
  });
});
