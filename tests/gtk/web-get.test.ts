// The shell's web GET in the desktop window: the page reaches it through the bridge, and an
// address on this computer or another scheme is refused before any request.
import { createServer } from 'node:http';
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, type Desktop } from './support/desktop';

let app: Desktop | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

describe('the shell GET in the desktop window', () => {
  it('refuses a loopback page before any request, and any scheme but http(s)', async () => {
    const heard: string[] = [];
    const server = createServer((req, res) => {
      heard.push(req.url ?? '');
      res.end('local');
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const port = (server.address() as { port: number }).port;
    try {
      app = await startDesktop({ startPage: 'harness/bridge.html' });
      const got = await app.js(`
        const answer = await wexa.shell.httpGet('http://127.0.0.1:${port}/', 'text/html').then((ok) => ({ ok }), (e) => ({ err: e.message }));
        const refused = await wexa.shell.httpGet('ftp://127.0.0.1:${port}/', 'text/html').then((ok) => ({ ok }), (e) => ({ err: e.message }));
        return { answer, refused };`);
      expect(got).toEqual({
        answer: { err: 'that address is on this computer or a private network, so Wexa will not fetch it' },
        refused: { err: 'only http(s) URLs are allowed' },
      });
      expect(heard).toEqual([]);
    } finally {
      await new Promise((r) => server.close(r));
    }
  });
});
