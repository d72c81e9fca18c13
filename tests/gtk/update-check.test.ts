// The update check in the desktop window asks the release server instead of answering "no
// update" by itself: with the manifest on this computer, the desktop build's address guard
// refuses it, and the page hears that as a failure before any request.
import { createServer } from 'node:http';
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktop, type Desktop } from './support/desktop';

let app: Desktop | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
  delete process.env.WEXA_UPDATE_URL;
});

describe('the update check in the desktop window', () => {
  it('asks the release address it was given, and a refusal is a failure', async () => {
    const heard: string[] = [];
    const server = createServer((req, res) => {
      heard.push(req.url ?? '');
      res.end('{"version": "99.0.0"}');
    });
    await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
    const port = (server.address() as { port: number }).port;
    try {
      process.env.WEXA_UPDATE_URL = `http://127.0.0.1:${port}/latest.json`;
      app = await startDesktop({ startPage: 'harness/bridge.html' });
      const got = await app.js(`return await wexa.shell.checkUpdate().then((ok) => ({ ok }), (e) => ({ err: e.message }));`);
      expect(got).toEqual({ err: 'that address is on this computer or a private network, so Wexa will not fetch it' });
      expect(heard).toEqual([]);
    } finally {
      await new Promise((r) => server.close(r));
    }
  });
});
