// The suites' loopback server answers as scripted, logs every request in order, and holds the
// requests it was told to hold until it closes.
import { describe, expect, it } from 'vitest';
import { startHttpServer } from './support/http-server';

describe('the loopback test server', () => {
  it('answers routes, handlers and HEAD, 404s the rest, holds what it holds, and logs each request', async () => {
    const server = await startHttpServer();
    try {
      expect(server.origin).toBe(`http://127.0.0.1:${server.port}`);
      server.route('GET', '/a b.png', { body: new Uint8Array([1, 2, 3]), contentType: 'image/png' });
      server.route('POST', '/echo', (req) => ({ status: 201, body: `${req.query.get('q')}:${req.body.toString('utf8')}` }));
      server.route('GET', '/moved', { status: 302, contentType: null, headers: { Location: '/a%20b.png' } });
      server.hold('GET', '/slow');

      const cases: [string, RequestInit, number, string | null, string][] = [
        ['/a%20b.png', {}, 200, 'image/png', '\u0001\u0002\u0003'],
        ['/a%20b.png', { method: 'HEAD' }, 200, 'image/png', ''],
        ['/echo?q=1', { method: 'POST', body: 'hi' }, 201, 'text/plain', '1:hi'],
        ['/moved', { redirect: 'manual' }, 302, null, ''],
        ['/nothing', {}, 404, 'text/plain', 'not found'],
      ];
      for (const [path, init, status, type, body] of cases) {
        const res = await fetch(server.url(path), init);
        expect([path, res.status, res.headers.get('content-type'), await res.text()]).toEqual([path, status, type, body]);
        if (status === 302) expect(res.headers.get('location')).toBe('/a%20b.png');
      }

      const held = fetch(server.url('/slow')).then(
        () => 'answered',
        () => 'closed',
      );
      await expect.poll(() => server.requests().length).toBe(cases.length + 1);
      expect(server.requests().map((r) => `${r.method} ${r.path} ${r.target}`)).toEqual([
        'GET /a b.png /a%20b.png',
        'HEAD /a b.png /a%20b.png',
        'POST /echo /echo?q=1',
        'GET /moved /moved',
        'GET /nothing /nothing',
        'GET /slow /slow',
      ]);
      await server.close();
      expect(await held).toBe('closed');
    } finally {
      await server.close().catch(() => {});
    }
  });
});
