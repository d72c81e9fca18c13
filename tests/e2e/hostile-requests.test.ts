// Requests nesting deeper than the core's limit are refused before any handler runs, on both
// transports, and the host answers the next request: a deep value used to recurse until the
// stack ran out. What the HTTP library cannot read, event streams past their bound and a host out
// of file descriptors end a connection with a status, never the host.
import { readFile, writeFile } from 'node:fs/promises';
import { connect, type Socket } from 'node:net';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { afterEach, describe, expect, it } from 'vitest';
import { startHost, tempDir, type Host } from './support/host';
import { startStdio } from './support/stdio';

const limit = 256;
const refused = `a request may nest at most ${limit} levels`;
const nested = (levels: number) => '['.repeat(levels) + ']'.repeat(levels);
const nestedObject = (levels: number) => '{"a":'.repeat(levels - 1) + '{}' + '}'.repeat(levels - 1);

// Each line must be refused as a whole; `id` is the id its answer carries (null: unreadable).
function hostileLines(vault: string): { name: string; body: (id: string) => string; id: number | null }[] {
  const v = JSON.stringify(vault);
  const deep = nested(100000);
  return [
    { name: 'deep id', body: () => `{"id":${nested(60000)},"cmd":"startup_vault"}`, id: null },
    { name: 'deep object id', body: () => `{"id":${nestedObject(60000)},"cmd":"startup_vault"}`, id: null },
    { name: 'prefs_set', body: (id) => `{"id":${id},"cmd":"prefs_set","args":{"value":${deep}}}`, id: 1 },
    {
      name: 'save_recovery_data',
      body: (id) => `{"id":${id},"cmd":"save_recovery_data","args":{"value":{"originalPath":"/x.md","d":${deep}}}}`,
      id: 1,
    },
    {
      name: 'write_wexa_json',
      body: (id) => `{"id":${id},"cmd":"write_wexa_json","args":{"vault":${v},"relPath":".wexa/a.json","updates":{"k":${deep}}}}`,
      id: 1,
    },
    {
      name: 'update_frontmatter_value',
      body: (id) =>
        `{"id":${id},"cmd":"update_frontmatter_value","args":{"vault":${v},"path":${JSON.stringify(join(vault, 'n.md'))},"key":"k","value":${deep}}}`,
      id: 1,
    },
  ];
}

// The deepest line the limit allows: `{"id":…,"cmd":"prefs_set","args":{"value":[…]}}` at 256 levels.
const atLimit = (id: string) => `{"id":${id},"cmd":"prefs_set","args":{"value":${nested(limit - 2)}}}`;
const overLimit = (id: string) => `{"id":${id},"cmd":"prefs_set","args":{"value":${nested(limit - 1)}}}`;

async function vaultWithNote() {
  const vault = await tempDir('wexa-vault-');
  await writeFile(join(vault.path, 'n.md'), '---\nk: v\n---\nbody\n');
  return vault;
}

describe('deep requests over --stdio', () => {
  it('answers each with one error and the id when readable, then answers the next request', async () => {
    const vault = await vaultWithNote();
    const config = await tempDir();
    const host = startStdio(['--config-dir', join(config.path, 'wexa'), '--vault', vault.path], { release: true });
    for (const [i, c] of hostileLines(vault.path).entries()) {
      host.sendLine(c.body(String(i + 1)));
      host.send({ id: 1000 + i, cmd: 'prefs_get', args: {} });
      const [answer, next] = await host.next(2);
      expect(answer, c.name).toEqual({ id: c.id === null ? null : i + 1, err: refused });
      expect(next, c.name).toHaveProperty('id', 1000 + i);
    }
    expect(await readFile(join(vault.path, 'n.md'), 'utf8')).toBe('---\nk: v\n---\nbody\n');
    host.sendLine(overLimit('7'));
    host.sendLine(atLimit('8'));
    host.send({ id: 9, cmd: 'prefs_get', args: {} });
    expect(await host.next(3)).toEqual([
      { id: 7, err: refused },
      { id: 8, ok: null },
      { id: 9, ok: JSON.parse(nested(limit - 2)) },
    ]);
    expect(await host.stop()).toBe(0);
    await vault.remove();
    await config.remove();
  });
});

describe('deep requests over --serve', () => {
  let host: Host | undefined;
  afterEach(async () => {
    await host?.stop();
  });

  it('answers each with one error and keeps serving', async () => {
    const vault = await vaultWithNote();
    host = await startHost({ release: true, vault: vault.path });
    const post = async (body: string) =>
      (await fetch(host!.url + 'ipc', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body })).json();
    for (const c of hostileLines(vault.path)) {
      expect(await post(c.body('1')), c.name).toEqual({ err: refused });
      expect(await host.call('prefs_get'), c.name).toHaveProperty('ok');
    }
    expect(await post(overLimit('1'))).toEqual({ err: refused });
    expect(await post(atLimit('1'))).toEqual({ ok: null });
    expect(await host.call('prefs_get')).toEqual({ ok: JSON.parse(nested(limit - 2)) });
    expect(host.process.exitCode).toBeNull();
    expect(await readFile(join(vault.path, 'n.md'), 'utf8')).toBe('---\nk: v\n---\nbody\n');
    await vault.remove();
  });
});

/// Sends `text` on a fresh connection and gives what came back once the host closed it, or after
/// it answered a first status line when `untilStatus` is set.
async function exchange(port: number, text: string | Buffer, untilStatus = false) {
  const sock: Socket = connect(port, '127.0.0.1');
  sock.on('error', () => {});
  let heard = '';
  const done = new Promise<void>((resolve) => {
    sock.setEncoding('latin1').on('data', (d: string) => {
      heard += d;
      if (untilStatus && /^HTTP\/1\.1 \d{3} /.test(heard)) resolve();
    });
    sock.once('close', () => resolve());
  });
  await new Promise((r) => sock.once('connect', r));
  sock.write(text);
  await done;
  return { heard, sock };
}

describe('a hostile client of --serve', () => {
  let host: Host | undefined;
  afterEach(async () => {
    await host?.stop();
    host = undefined;
  });

  it('answers every request the HTTP library cannot read with a status, and goes on serving', async () => {
    host = await startHost({ release: true });
    const head = (extra = '') =>
      `POST /t/${host!.token}/ipc HTTP/1.1\r\nHost: 127.0.0.1:${host!.port}\r\nContent-Type: application/json\r\n${extra}`;
    const body = JSON.stringify({ cmd: 'prefs_get', args: {} });
    const chunked = (trailer: string) =>
      `${head('Transfer-Encoding: chunked\r\n')}\r\n${body.length.toString(16)}\r\n${body}\r\n0\r\n${trailer}\r\n`;
    const cases: [string, string, number][] = [
      ['a trailer value of 64 KiB', chunked(`X: ${'a'.repeat(65536)}\r\n`), 431],
      ['a trailer name of 70,000 bytes', chunked(`${'N'.repeat(70000)}: v\r\n`), 431],
      ['a trailer of many fields past the head bound', chunked(`X: ${'a'.repeat(4000)}\r\n`.repeat(40)), 431],
      ['a trailer that never ends', chunked(`X: ${'a'.repeat(1000)}\r\n`.repeat(400)), 431],
      ['a head past its bound', `${head(`X: ${'a'.repeat(70000)}\r\n`)}Content-Length: 2\r\n\r\n{}`, 431],
      ['a broken request line', 'GET\x01 / HTTP/1.1\r\n\r\n', 400],
      ['a length that is not a number', `${head('Content-Length: zz\r\n')}\r\n{}`, 400],
      ['a broken chunk size', `${head('Transfer-Encoding: chunked\r\n')}\r\nzz\r\n{}\r\n0\r\n\r\n`, 400],
    ];
    for (const [name, text, status] of cases) {
      const { heard } = await exchange(host.port, text);
      expect(heard.slice(0, 12), name).toBe(`HTTP/1.1 ${status}`);
      expect(host.process.exitCode, name).toBeNull();
      expect(await host.call('prefs_get'), name).toHaveProperty('ok');
    }
    // A trailer within the bound is read, and the call it ends runs.
    const { heard } = await exchange(host.port, chunked('X: small\r\n'), true);
    expect(heard).toMatch(/^HTTP\/1\.1 200 [^]*\{"ok":/);
  });

  it('holds event streams to their bound, refuses the ones past it with a status, and keeps answering', async () => {
    // Under an address-space limit a thread for each stream once ended the host after 25.
    host = await startHost({ release: true, under: ['prlimit', `--as=${2 * 1024 ** 3}`, '--'] });
    const bound = 256;
    const opened = await Promise.all(
      Array.from({ length: bound + 16 }, () =>
        exchange(host!.port, `GET /t/${host!.token}/events HTTP/1.1\r\nHost: 127.0.0.1:${host!.port}\r\n\r\n`, true),
      ),
    );
    const statuses = opened.map((o) => o.heard.slice(9, 12));
    expect(statuses.filter((s) => s === '200').length).toBe(bound);
    expect(statuses.filter((s) => s === '503').length).toBe(16);
    expect(await host.call('prefs_get')).toHaveProperty('ok');
    for (const o of opened) o.sock.destroy();
    // A closed stream is noticed at its next ping, and its place is free again.
    await expect
      .poll(async () => (await exchange(host!.port, `GET /t/${host!.token}/events HTTP/1.1\r\nHost: 127.0.0.1:${host!.port}\r\n\r\n`, true)).heard.slice(9, 12), { timeout: 30_000, interval: 1000 })
      .toBe('200');
  });

  it('out of file descriptors, drops its oldest quiet connections and answers the page', async () => {
    host = await startHost({ release: true, under: ['prlimit', '--nofile=128:128', '--'] });
    const idle: Socket[] = [];
    for (let i = 0; i < 200; i++) {
      const s = connect(host.port, '127.0.0.1');
      s.on('error', () => {});
      idle.push(s);
    }
    try {
      await Promise.all(idle.map((s) => new Promise((r) => (s.connecting ? s.once('connect', r) : r(null)))));
      const answer = await Promise.race([host.call('prefs_get'), sleep(15_000).then(() => 'no answer')]);
      expect(answer).toHaveProperty('ok');
      expect(host.process.exitCode).toBeNull();
    } finally {
      idle.forEach((s) => s.destroy());
    }
  });

  it('raises its soft limit of file descriptors to the hard one', async () => {
    host = await startHost({ release: true, under: ['prlimit', '--nofile=256:4096', '--'] });
    const limits = await readFile(`/proc/${host.process.pid}/limits`, 'utf8');
    expect(/^Max open files\s+(\d+)\s+(\d+)/m.exec(limits)?.slice(1)).toEqual(['4096', '4096']);
  });
});
