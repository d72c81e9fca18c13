// The loopback host serves only its own page: the token, the Host header and the Origin decide
// before anything runs; and the app data folder is found as on the desktop.
import { request, type IncomingHttpHeaders } from 'node:http';
import { createServer, type Server } from 'node:http';
import { readFileSync } from 'node:fs';
import { mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import { connect, type Socket } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, openHarness, type Browser } from './support/browser';
import { repoRoot, startHost, tempDir, type Host } from './support/host';
import { startHttpServer } from './support/http-server';

let host: Host;
afterEach(async () => {
  await host?.stop();
});

/// A raw request with a Host header of our choosing (fetch would not let us set it).
function raw(port: number, path: string, opts: { method?: string; headers?: Record<string, string>; body?: string } = {}) {
  return new Promise<{ status: number; body: string }>((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, method: opts.method ?? 'GET', headers: opts.headers }, (res) => {
      let body = '';
      res.setEncoding('utf8').on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, body }));
    });
    req.on('error', reject);
    req.end(opts.body);
  });
}

/// The answer's headers and bytes as they came over the wire, nothing decoded.
function rawBytes(port: number, path: string, headers: Record<string, string>) {
  return new Promise<{ headers: IncomingHttpHeaders; body: Buffer }>((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, headers }, (res) => {
      const parts: Buffer[] = [];
      res.on('data', (d: Buffer) => parts.push(d));
      res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end();
  });
}

const forged = JSON.stringify({ cmd: 'test_emit', args: { event: 'forged', payload: null } });

describe('the loopback host', () => {
  it('answers 403 and runs nothing without the token, for another Host, or from another origin', async () => {
    host = await startHost();
    const own = `127.0.0.1:${host.port}`;
    const json = { 'Content-Type': 'application/json' };
    const cases: [string, string, Record<string, string>, string?][] = [
      ['GET', '/', { Host: own }],
      ['GET', '/index.html', { Host: own }],
      ['GET', `/t/${'0'.repeat(32)}/`, { Host: own }],
      ['POST', `/t/${'0'.repeat(32)}/ipc`, { Host: own, ...json }, forged],
      ['POST', '/ipc', { Host: own, ...json }, forged],
      ['GET', `/t/${host.token}/`, { Host: `localhost:${host.port}` }],
      ['GET', `/t/${host.token}/`, { Host: '127.0.0.1' }],
      ['POST', `/t/${host.token}/ipc`, { Host: `localhost:${host.port}`, ...json }, forged],
      ['POST', `/t/${host.token}/ipc`, { Host: own, Origin: 'http://localhost:5173', ...json }, forged],
      ['POST', `/t/${host.token}/ipc`, { Host: own, 'Content-Type': 'text/plain' }, forged],
      ['OPTIONS', `/t/${host.token}/ipc`, { Host: own, Origin: 'http://evil.test' }],
    ];
    for (const [method, path, headers, body] of cases) {
      const res = await raw(host.port, path, { method, headers, body });
      expect(res.status, `${method} ${path} ${JSON.stringify(headers)}`).toBe(403);
    }
    // The same call with the token, the Host and no foreign origin does run.
    expect(await host.call('test_call_log')).toEqual({ ok: [] });
    const ok = await raw(host.port, `/t/${host.token}/ipc`, { method: 'POST', headers: { Host: own, ...json }, body: forged });
    expect(JSON.parse(ok.body)).toEqual({ ok: null });
    expect(await host.call('test_call_log')).toEqual({ ok: ['test_emit'] });
  });

  it('answers reveal_window with null and serves the release page without harness pages', async () => {
    host = await startHost({ release: true });
    expect(await host.call('reveal_window')).toEqual({ ok: null });
    expect(await host.call('test_sleep', { ms: 1 })).toEqual({ err: 'Command test_sleep not found' });
    // No harness page in the release program: the path falls back to the page itself.
    const res = await fetch(`${host.url}harness/bridge.html`);
    expect(await res.text()).not.toContain('harness');
  });

  it('serves the UI files as built, never compressed, whatever encodings the browser accepts', async () => {
    host = await startHost({ release: true });
    const dist = join(repoRoot, 'ui/dist');
    const page = await readFile(join(dist, 'index.html'));
    const main = /src="[^"]*?(assets\/[^"]+\.js)"/.exec(page.toString('utf8'))?.[1] ?? '';
    expect(main).not.toBe('');
    for (const [path, file] of [['', 'index.html'], [main, main]])
      for (const accepted of ['br', 'gzip, deflate, br, zstd', 'identity']) {
        const res = await rawBytes(host.port, `/t/${host.token}/${path}`, {
          Host: `127.0.0.1:${host.port}`,
          'Accept-Encoding': accepted,
        });
        expect(res.headers['content-encoding'], `${file} ${accepted}`).toBeUndefined();
        const built = await readFile(join(dist, file));
        if (file === 'index.html') {
          // The page carries its first frame's answers in one data block before its head ends,
          // which holds no "<" of its own; the rest is the built page byte for byte.
          const served = res.body.toString('utf8');
          const block = /<script type="application\/json" id="wexa-served-answers">[^<]*<\/script>(?=<\/head>)/g;
          expect(served.match(block), `${file} ${accepted}`).toHaveLength(1);
          expect(served.replace(block, ''), `${file} ${accepted}`).toBe(built.toString('utf8'));
        } else expect(res.body.equals(built), `${file} ${accepted}`).toBe(true);
      }
  });

  describe('pages of other origins', () => {
    let browser: Browser;
    let foreign: Server;
    let foreignPort = 0;
    beforeAll(async () => {
      browser = await launchBrowser();
      // A page of another origin that knows the host's address and token and tries to call.
      foreign = createServer((req, res) => {
        const target = new URL(req.url ?? '/', 'http://x').searchParams.get('target') ?? '';
        res.setHeader('Content-Type', 'text/html');
        res.end(`<!doctype html><script>
          const body = ${JSON.stringify(forged)};
          const url = ${JSON.stringify(target + 'ipc')};
          const tries = [
            fetch(url, { method: 'POST', body, headers: { 'Content-Type': 'text/plain' } }),
            fetch(url, { method: 'POST', body, headers: { 'Content-Type': 'application/json' } }),
            fetch(url, { method: 'POST', body, mode: 'no-cors' }),
          ].map((p) => p.then((r) => 'status ' + r.status, () => 'refused'));
          Promise.all(tries).then((r) => parent.postMessage({ foreign: r }, '*'));
        </script>`);
      });
      await new Promise<void>((r) => foreign.listen(0, '127.0.0.1', r));
      foreignPort = (foreign.address() as { port: number }).port;
    });
    afterAll(async () => {
      await browser?.close();
      await new Promise((r) => foreign?.close(r));
    });

    it('the page itself connects only to its own origin: the web and other loopback ports are refused', async () => {
      host = await startHost({ release: true });
      const other = await startHttpServer();
      other.route('GET', '/x', { body: 'heard' });
      try {
        const page = await browser.newPage();
        await page.goto(host.url);
        const got = await page.evaluate(async (otherUrl) => {
          const seen: string[] = [];
          document.addEventListener('securitypolicyviolation', (e) => seen.push(`${e.effectiveDirective} ${e.blockedURI}`));
          const tries = await Promise.all(
            ['https://example.invalid/', otherUrl].map((u) => fetch(u).then((r) => `status ${r.status}`, () => 'refused')),
          );
          const own = await fetch(location.href).then((r) => r.status);
          await new Promise((r) => setTimeout(r, 0));
          return { tries, own, seen };
        }, other.url('/x'));
        expect(got.tries).toEqual(['refused', 'refused']);
        expect(got.own).toBe(200);
        expect(got.seen.sort()).toEqual([`connect-src ${other.url('/x')}`, 'connect-src https://example.invalid/'].sort());
        expect(other.requests()).toEqual([]);
      } finally {
        await other.close();
      }
    });

    it('an iframe of another origin cannot call a command', async () => {
      host = await startHost();
      const page = await browser.newPage();
      await openHarness(page, host.url);
      const results = await page.evaluate(
        ({ src }) =>
          new Promise<unknown>((resolve) => {
            window.addEventListener('message', (e) => {
              if ((e.data as { foreign?: unknown })?.foreign) resolve((e.data as { foreign: unknown }).foreign);
            });
            const frame = document.createElement('iframe');
            frame.src = src;
            document.body.append(frame);
          }),
        { src: `http://localhost:${foreignPort}/?target=${encodeURIComponent(host.url)}` },
      );
      expect(results).toEqual(['refused', 'refused', 'status 0']);
      expect(await host.call('test_call_log')).toEqual({ ok: [] });
    });
  });

  it('runs the commands that run in place one at a time, whatever connections they come on', async () => {
    host = await startHost();
    const answers = await Promise.all(Array.from({ length: 8 }, () => host.call('test_in_place_overlap', { ms: 30 })));
    expect(answers).toEqual(Array.from({ length: 8 }, () => ({ ok: 1 })));
  });

  it('refuses a body over the request bound with a sentence, and takes a 10 MiB note', async () => {
    host = await startHost();
    const headers = { Host: `127.0.0.1:${host.port}`, 'Content-Type': 'application/json' };
    // The client asks before it sends the body, and is answered without sending it.
    const refused = await new Promise<{ status: number; body: string }>((resolve, reject) => {
      const length = String(97 * 1024 * 1024);
      const req = request(
        { host: '127.0.0.1', port: host.port, path: `/t/${host.token}/ipc`, method: 'POST', headers: { ...headers, 'Content-Length': length, Expect: '100-continue' } },
        (res) => {
          let body = '';
          res.setEncoding('utf8').on('data', (d) => (body += d));
          res.on('end', () => (resolve({ status: res.statusCode ?? 0, body }), req.destroy()));
        },
      );
      req.on('error', reject);
      req.on('continue', () => reject(new Error('the host asked for the body')));
      req.flushHeaders();
    });
    expect(refused.status).toBe(413);
    expect(JSON.parse(refused.body)).toEqual({ err: 'a request may be at most 96 MiB long' });
    // Quotes and line breaks double in JSON: the note's request is about 20 MiB.
    const note = '"\n'.repeat((10 * 1024 * 1024) / 2);
    await writeFile(join(host.vault!, 'big.md'), 'old\n');
    expect(await host.call('list_vault', { path: host.vault })).toHaveProperty('ok');
    expect(await host.call('write_note', { vault: host.vault, path: join(host.vault!, 'big.md'), content: note })).toEqual({ ok: null });
    expect((await readFile(join(host.vault!, 'big.md'), 'utf8')) === note).toBe(true);
  });

  it('stops reading a chunked body at the request bound, and answers with the sentence', async () => {
    host = await startHost();
    const peak = () => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${host.process.pid}/status`, 'utf8'))?.[1] ?? 0) * 1024;
    expect(await host.call('test_call_log')).toHaveProperty('ok');
    const before = peak();
    const sock: Socket = connect(host.port, '127.0.0.1');
    await new Promise((r) => sock.once('connect', r));
    let heard = '';
    sock.setEncoding('utf8').on('data', (d: string) => (heard += d));
    const closed = new Promise((r) => sock.once('close', r));
    sock.on('error', () => {});
    sock.write(`POST /t/${host.token}/ipc HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n`);
    // 1 MiB chunks, far past the bound, as fast as the host takes them; it stops taking them.
    const chunk = Buffer.concat([Buffer.from('100000\r\n'), Buffer.alloc(1 << 20, 0x20), Buffer.from('\r\n')]);
    let sent = 0;
    while (sent < 400 && !sock.destroyed && !heard) {
      if (!sock.write(chunk)) await Promise.race([new Promise((r) => sock.once('drain', r)), closed]);
      sent += 1;
    }
    await closed;
    expect(heard).toMatch(/^HTTP\/1\.1 413 /);
    expect(heard).toContain('{"err":"a request may be at most 96 MiB long"}');
    expect(sent).toBeLessThan(400);
    // What was read stayed within the bound (the body is kept while it is read, never more).
    expect(peak() - before).toBeLessThan(200 * 1024 * 1024);
    expect(await host.call('test_call_log')).toHaveProperty('ok');
  });

  it('closes connections that trickle their request head, and they hold up no call of the page', async () => {
    host = await startHost();
    const socks: Socket[] = [];
    let closedCount = 0;
    for (let i = 0; i < 200; i++) {
      const sock = connect(host.port, '127.0.0.1');
      sock.on('error', () => {});
      sock.once('close', () => closedCount++);
      socks.push(sock);
    }
    await Promise.all(socks.map((s) => new Promise((r) => (s.connecting ? s.once('connect', r) : r(null)))));
    // Without the token, a request line and then a byte a second.
    for (const s of socks) s.write('GET /index.html HTTP/1.1\r\n');
    const trickle = setInterval(() => socks.forEach((s) => s.destroyed || s.write('X')), 1000);
    try {
      await sleep(1500);
      // The page's own calls are answered meanwhile, each on a fresh connection.
      for (let i = 0; i < 5; i++) {
        const answer = await Promise.race([host.call('test_call_log'), sleep(15_000).then(() => 'no answer')]);
        expect(answer).toHaveProperty('ok');
      }
      // And the trickling ones are cut off within seconds of their first byte.
      const cut = await Promise.race([
        (async () => {
          while (closedCount < socks.length) await sleep(100);
          return 'all closed';
        })(),
        sleep(30_000).then(() => `${closedCount} of ${socks.length} closed`),
      ]);
      expect(cut).toBe('all closed');
    } finally {
      clearInterval(trickle);
      socks.forEach((s) => s.destroy());
    }
  });

  it('answers a client that is slow to ask, and on a signal writes every started answer without waiting for quiet connections', async () => {
    host = await startHost();
    // Connected, then held off for longer than a quiet connection was once allowed (a second).
    const quiet: Socket = connect(host.port, '127.0.0.1');
    await new Promise((r) => quiet.once('connect', r));
    let heard = '';
    quiet.setEncoding('utf8').on('data', (d: string) => (heard += d));
    let isClosed = false;
    const closed = new Promise((r) => quiet.once('close', r)).then(() => (isClosed = true));
    await sleep(1500);
    const body = JSON.stringify({ cmd: 'test_call_log', args: {} });
    quiet.write(`POST /t/${host.token}/ipc HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n${body}`);
    while (!heard.includes('{"ok":') && !isClosed) await sleep(20);
    expect(heard).toMatch(/^HTTP\/1\.1 200 /);

    // A task under way when the signal comes still answers; the connection left quiet does not
    // hold the ending up for the 30 s it may stay quiet.
    const slow = host.call('test_sleep', { ms: 1000 });
    while (!((await host.call('test_call_log')) as { ok: string[] }).ok.includes('test_sleep')) await sleep(20);
    const exited = new Promise<number | null>((r) => host.process.once('exit', (code) => r(code)));
    host.process.kill('SIGTERM');
    expect(await slow).toEqual({ ok: 1000 });
    const ended = await Promise.race([exited, sleep(15_000).then(() => 'still running')]);
    expect(ended).toBe(0);
    await closed;
  });

  it('forbids every other page to frame what it serves', async () => {
    host = await startHost({ release: true });
    const page = await readFile(join(repoRoot, 'ui/dist/index.html'), 'utf8');
    const main = /src="[^"]*?(assets\/[^"]+\.js)"/.exec(page)?.[1] ?? '';
    expect(main).not.toBe('');
    for (const path of ['', 'index.html', main]) {
      const res = await rawBytes(host.port, `/t/${host.token}/${path}`, { Host: `127.0.0.1:${host.port}` });
      expect(res.headers['content-security-policy'], path).toMatch(/(^|; )frame-ancestors 'none'$/);
    }
  });

  it('makes the app data folder 0700 from --config-dir, else XDG_CONFIG_HOME, else HOME', async () => {
    const tmp = await tempDir();
    try {
      const { HOME: _h, XDG_CONFIG_HOME: _x, ...base } = process.env;
      const cases = [
        { configDir: join(tmp.path, 'given'), env: { ...base, XDG_CONFIG_HOME: join(tmp.path, 'xdg-unused'), HOME: join(tmp.path, 'home-unused') }, want: join(tmp.path, 'given') },
        { configDir: null, env: { ...base, XDG_CONFIG_HOME: join(tmp.path, 'xdg'), HOME: join(tmp.path, 'home-unused') }, want: join(tmp.path, 'xdg', 'wexa') },
        { configDir: null, env: { ...base, HOME: join(tmp.path, 'home') }, want: join(tmp.path, 'home', '.config', 'wexa') },
      ];
      await mkdir(join(tmp.path, 'home'));
      for (const c of cases) {
        const h = await startHost({ configDir: c.configDir, env: c.env, vault: false });
        try {
          const st = await stat(c.want);
          expect(st.isDirectory(), c.want).toBe(true);
          expect(st.mode & 0o777, c.want).toBe(0o700);
        } finally {
          await h.stop();
        }
        for (const unused of ['xdg-unused', 'home-unused'])
          await expect(stat(join(tmp.path, unused)), unused).rejects.toThrow();
      }
    } finally {
      await tmp.remove();
    }
  });
});
