// The loopback HTTP server of the end-to-end tests: scripted routes, a log of every request in
// arrival order, and routes that hold a request open without answering. It listens on 127.0.0.1
// only, on a free port, so no test reaches past this machine.
import { createServer, type IncomingHttpHeaders, type ServerResponse } from 'node:http';
import type { Socket } from 'node:net';

export type LoggedRequest = {
  method: string;
  /// Decoded, without the query.
  path: string;
  /// As sent: path and query.
  target: string;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  body: Buffer;
};

export type Reply = {
  status?: number;
  /// A string is sent as UTF-8.
  body?: string | Uint8Array;
  /// Default text/plain; null sends none.
  contentType?: string | null;
  /// Extra headers, e.g. Location for redirects.
  headers?: Record<string, string>;
};

export type Handler = (req: LoggedRequest) => Reply | Promise<Reply>;

export type HttpServer = {
  port: number;
  origin: string;
  /// `${origin}${path}`.
  url: (path?: string) => string;
  /// Answers `method` on `path` (GET also serves HEAD) with `reply`, or with what the handler
  /// says; a later route for the same method and path replaces the earlier one.
  route: (method: string, path: string, reply: Reply | Handler) => void;
  /// Reads such requests and never answers; their sockets close with the server.
  hold: (method: string, path: string) => void;
  /// Every request so far, held ones included.
  requests: () => LoggedRequest[];
  close: () => Promise<void>;
};

type Route = { kind: 'reply'; reply: Reply | Handler } | { kind: 'hold' };

/// Starts a server; requests to no route answer 404.
export async function startHttpServer(): Promise<HttpServer> {
  const routes = new Map<string, Route>();
  const log: LoggedRequest[] = [];
  const sockets = new Set<Socket>();
  const key = (method: string, path: string) => `${method.toUpperCase()} ${path}`;

  const send = (res: ServerResponse, head: boolean, reply: Reply) => {
    const body = typeof reply.body === 'string' ? Buffer.from(reply.body, 'utf8') : Buffer.from(reply.body ?? []);
    const headers: Record<string, string> = { ...(reply.headers ?? {}), 'Content-Length': String(body.length) };
    const type = reply.contentType === undefined ? 'text/plain' : reply.contentType;
    if (type !== null) headers['Content-Type'] = type;
    res.writeHead(reply.status ?? 200, headers);
    res.end(head ? undefined : body);
  };

  const server = createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on('data', (d: Buffer) => parts.push(d));
    req.on('end', () => {
      const target = req.url ?? '/';
      const parsed = new URL(target, 'http://127.0.0.1');
      let path = parsed.pathname;
      try {
        path = decodeURIComponent(path);
      } catch {
        /* kept as sent */
      }
      const method = (req.method ?? 'GET').toUpperCase();
      const entry: LoggedRequest = { method, path, target, query: parsed.searchParams, headers: req.headers, body: Buffer.concat(parts) };
      log.push(entry);
      const route = routes.get(key(method, path)) ?? (method === 'HEAD' ? routes.get(key('GET', path)) : undefined);
      if (!route) return send(res, method === 'HEAD', { status: 404, body: 'not found' });
      if (route.kind === 'hold') return;
      const reply = route.reply;
      Promise.resolve(typeof reply === 'function' ? reply(entry) : reply).then(
        (r) => send(res, method === 'HEAD', r),
        (e: unknown) => send(res, false, { status: 500, body: String(e) }),
      );
    });
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const port = (server.address() as { port: number }).port;
  const origin = `http://127.0.0.1:${port}`;
  return {
    port,
    origin,
    url: (path = '/') => origin + path,
    route: (method, path, reply) => routes.set(key(method, path), { kind: 'reply', reply }),
    hold: (method, path) => routes.set(key(method, path), { kind: 'hold' }),
    requests: () => [...log],
    close: async () => {
      const closed = new Promise<void>((r) => server.close(() => r()));
      for (const s of sockets) s.destroy();
      await closed;
    },
  };
}
