// Git runs started by the host never outlive it: a fetch that hangs on its server is ended
// with the host, even when the host is killed outright.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { afterEach, expect, it } from 'vitest';
import { startHost, tempDir, type Host } from './support/host';
import { startHttpServer, type HttpServer } from './support/http-server';

let host: Host | undefined;
let server: HttpServer | undefined;
let dir: Awaited<ReturnType<typeof tempDir>> | undefined;
afterEach(async () => {
  await host?.stop().catch(() => {});
  await server?.close();
  await dir?.remove();
});

/// The process group of the first process whose command line holds `text`, or 0.
function groupWith(text: string): number {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (!readFileSync(`/proc/${name}/cmdline`, 'utf8').includes(text)) continue;
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
    } catch {
      continue;
    }
  }
  return 0;
}

function groupRuns(pgid: number): boolean {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === pgid && fields[0] !== 'Z') return true;
    } catch {
      continue;
    }
  }
  return false;
}

const until = async (done: () => boolean) => {
  while (!done()) await new Promise((r) => setTimeout(r, 50));
};

it('a hanging fetch ends with a host that is killed', { timeout: 60_000 }, async () => {
  dir = await tempDir('wexa-git-children-');
  server = await startHttpServer();
  server.hold('GET', '/silent.git/info/refs');
  const url = server.url('/silent.git');
  const git = (...args: string[]) => execFileSync('git', ['-c', 'user.name=t', '-c', 'user.email=t@t', ...args], { cwd: dir!.path });
  git('init', '-q', '-b', 'main');
  git('commit', '-q', '--allow-empty', '-m', 'one');
  git('remote', 'add', 'origin', url);
  git('config', 'branch.main.remote', 'origin');
  git('config', 'branch.main.merge', 'refs/heads/main');
  host = await startHost({ vault: dir.path });
  expect(await host.call('list_vault', { path: dir.path })).toHaveProperty('ok');
  void host.call('git_remote_status', { root: dir.path, fetch: true }).catch(() => {});
  await until(() => groupWith(url) !== 0);
  const pgid = groupWith(url);
  host.process.kill('SIGKILL');
  await until(() => !groupRuns(pgid));
  expect(groupRuns(pgid)).toBe(false);
});
