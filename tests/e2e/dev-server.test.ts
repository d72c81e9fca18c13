// The dev server never outlives wexa-headless --stdio: not after `kill -9`, not after its
// standard input closes. Runs the dev-blog fixture's own Astro on its fixed port.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hostBinary, repoRoot, tempDir } from './support/host';

const fixture = join(repoRoot, 'tests/fixtures/dev-blog');

type Host = { child: ChildProcess; call: (cmd: string, args?: Record<string, unknown>) => Promise<any> };

function startHost(site: string, config: string): Host {
  const child = spawn(hostBinary(false), ['--stdio', '--config-dir', config, '--pick', site], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' },
  });
  const pending = new Map<number, (answer: any) => void>();
  createInterface({ input: child.stdout! }).on('line', (line) => {
    const msg = JSON.parse(line);
    pending.get(msg.id)?.(msg);
    pending.delete(msg.id);
  });
  let next = 0;
  return {
    child,
    call: (cmd, args = {}) =>
      new Promise((resolve) => {
        const id = ++next;
        pending.set(id, resolve);
        child.stdin!.write(JSON.stringify({ id, cmd, args }) + '\n');
      }),
  };
}

// Live members of process group `pgid`, from /proc (zombies do not count).
function groupMembers(pgid: number): number[] {
  const found: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat: string;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) === pgid && fields[0] !== 'Z' && fields[0] !== 'X') found.push(Number(name));
  }
  return found;
}

async function groupEnds(pgid: number, ms: number): Promise<boolean> {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    if (groupMembers(pgid).length === 0) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return groupMembers(pgid).length === 0;
}

async function startReadySite(host: Host, site: string): Promise<number> {
  await host.call('plugin:dialog|open', { options: { directory: true } });
  expect(await host.call('list_vault', { path: site })).toHaveProperty('ok');
  const started = await host.call('start_dev_server', { root: site, packageManager: 'npm' });
  expect(started).toHaveProperty('ok');
  for (let i = 0; i < 100; i++) {
    const status = (await host.call('dev_server_status')).ok;
    if (status.state === 'ready') break;
    expect(['starting', 'stalled']).toContain(status.state);
    await new Promise((r) => setTimeout(r, 600));
  }
  expect((await host.call('dev_server_status')).ok.state).toBe('ready');
  expect(groupMembers(started.ok).length).toBeGreaterThan(1);
  return started.ok;
}

describe('the dev server under wexa-headless --stdio', () => {
  let dir: Awaited<ReturnType<typeof tempDir>>;
  let site: string;

  beforeAll(async () => {
    expect(existsSync(join(fixture, 'node_modules/astro')), 'run scripts/setup.sh for the dev-blog fixture').toBe(true);
    dir = await tempDir('wexa-dev-');
    site = join(dir.path, 'dev-blog');
    execFileSync('cp', ['-a', fixture, site]);
  });
  afterAll(async () => dir?.remove());

  it('ends with the host when the host is killed', { timeout: 90_000 }, async () => {
    const host = startHost(site, join(dir.path, 'config-a'));
    const pgid = await startReadySite(host, site);
    host.child.kill('SIGKILL');
    expect(await groupEnds(pgid, 5000)).toBe(true);
  });

  it('ends with the host when its input closes', { timeout: 90_000 }, async () => {
    const host = startHost(site, join(dir.path, 'config-b'));
    const pgid = await startReadySite(host, site);
    const exited = new Promise((r) => host.child.once('exit', r));
    host.child.stdin!.end();
    expect(await exited).toBe(0);
    expect(groupMembers(pgid)).toEqual([]);
  });
});
