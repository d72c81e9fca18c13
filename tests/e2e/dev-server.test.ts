// The dev server never outlives wexa-headless --stdio: not after `kill -9`, not after its
// standard input closes. Runs the dev-blog fixture's own Astro on its fixed port.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './support/browser';
import { hostBinary, hostEnv, repoRoot, startHost as startServeHost, tempDir, type Host as ServeHost } from './support/host';
import { appPage, callsOf, type AppPage } from './app-page';

const fixture = join(repoRoot, 'tests/fixtures/dev-blog');

type Host = { child: ChildProcess; call: (cmd: string, args?: Record<string, unknown>) => Promise<any> };

function startHost(site: string, config: string): Host {
  const child = spawn(hostBinary(false), ['--stdio', '--config-dir', config, '--pick', site], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: hostEnv({ ...process.env, ASTRO_TELEMETRY_DISABLED: '1' }),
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

// The same server as the app drives it (one file, so nothing else takes the port meanwhile):
// started by the policy, shown in the Preview tab, paused around the sync step.
describe('the dev server in the app', () => {
  let browser: Browser;
  let host: ServeHost | undefined;
  let dir: Awaited<ReturnType<typeof tempDir>> | undefined;
  beforeAll(async () => void (browser = await launchBrowser()));
  afterAll(() => browser?.close());
  afterEach(() => closeSite());

  async function closeSite() {
    await host?.stop();
    host = undefined;
    await dir?.remove();
    dir = undefined;
  }

  type Site = { app: AppPage; site: string; note: string };

  /// A copy of dev-blog (its packages hard-linked) and the app open on it with the settings
  /// `settings` gives for the copy's folder.
  async function openSite(settings: (site: string) => Record<string, unknown>, edit?: (site: string) => void): Promise<Site> {
    dir = await tempDir('wexa-dev-ui-');
    const site = join(dir.path, 'dev-blog');
    mkdirSync(site);
    for (const name of readdirSync(fixture))
      execFileSync('cp', [name === 'node_modules' ? '-al' : '-a', join(fixture, name), site]);
    edit?.(site);
    const config = join(dir.path, 'config');
    mkdirSync(config);
    const stored = { hasOnboarded: true, settingsVersion: 2, ...settings(site) };
    writeFileSync(join(config, 'wexa-prefs.json'), JSON.stringify({ settings: stored }));
    host = await startServeHost({ vault: site, configDir: config, env: { ...process.env, ASTRO_TELEMETRY_DISABLED: '1' } });
    const app = await appPage(browser);
    await app.page.goto(host.url);
    await app.page.waitForSelector('.wx-tree');
    // The opening's last steps ask for the dev server (by the policy) and the recovery entries.
    await expect.poll(() => callsOf(app.calls, 'list_recovery_data').length, { timeout: 20_000 }).toBe(1);
    return { app, site, note: join(site, 'src/content/blog/first-post.md') };
  }

  const pane = (page: Page) => page.locator('.wx-preview-pane');
  const frame = (page: Page) => page.locator('iframe[title="Site preview"]');

  async function openNote(page: Page, note: string) {
    await page.locator(`.wx-tree-row[data-path="${note}"]`).click();
    await page.locator('.cm-content').waitFor();
  }

  async function waitRunning(page: Page) {
    await frame(page).waitFor({ timeout: 90_000 });
    await page.locator('.wx-pv-loading').waitFor({ state: 'detached', timeout: 30_000 });
  }

  it('starts in the background only for a trusted root, and shows the page in the frame', { timeout: 180_000 }, async () => {
    const untrusted = await openSite(() => ({ devServerPolicy: 'background', devServerTrustedRoots: ['/elsewhere'] }));
    expect(callsOf(untrusted.app.calls, 'start_dev_server')).toEqual([]);
    await closeSite();

    const { app, note } = await openSite((site) => ({ devServerPolicy: 'background', devServerTrustedRoots: [site] }));
    expect(callsOf(app.calls, 'start_dev_server')).toHaveLength(1);
    await openNote(app.page, note);
    await app.page.keyboard.press('Control+e');
    await expect.poll(() => pane(app.page).textContent()).toMatch(/Starting npm run dev…|Loading page…/);
    await waitRunning(app.page);
    expect(await frame(app.page).getAttribute('src')).toMatch(/^http:\/\/localhost:4377\/.*\?wexa=0$/);
    expect(await frame(app.page).getAttribute('sandbox')).toBe('allow-scripts allow-same-origin allow-forms');
    await app.page.getByRole('button', { name: 'Reload' }).click();
    await expect.poll(() => frame(app.page).getAttribute('src')).toMatch(/\?wexa=1$/);
    await waitRunning(app.page);
    await expect.poll(() => app.page.frames().some((f) => f.url().endsWith('?wexa=1'))).toBe(true);

    // The site's page reaches no command and cannot move the window.
    const before = app.calls.length;
    const top = app.page.url();
    const site = app.page.frames().find((f) => f.url().endsWith('?wexa=1'))!;
    await site.waitForLoadState();
    await site.evaluate(() => {
      parent.postMessage({ cmd: 'list_vault', args: {} }, '*');
      try {
        window.top!.location.href = 'http://localhost:4377/elsewhere';
      } catch {
        // Refused, as it should be.
      }
    });
    await new Promise((r) => setTimeout(r, 500));
    // The app's own calls go on meanwhile: route probes, spelling, and the preview following the
    // server's status.
    const own = (cmd: string) => cmd === 'probe_routes' || cmd === 'dev_server_status' || cmd.startsWith('spell');
    expect(app.calls.slice(before).filter((c) => !own(c.cmd))).toEqual([]);
    expect(app.page.url()).toBe(top);

    // The sync step pauses the server and brings it back on its port.
    await app.page.keyboard.press('Control+p');
    await app.page.keyboard.type('Update field types');
    await app.page.keyboard.press('Enter');
    await expect.poll(() => app.page.locator('.notice-text').allTextContents()).toContain('Running astro sync...');
    await expect
      .poll(() => app.page.locator('.notice-text').allTextContents(), { timeout: 90_000 })
      .toContain('Field types updated from astro sync.');
    await expect.poll(() => callsOf(app.calls, 'start_dev_server').length, { timeout: 10_000 }).toBe(2);
    const names = app.calls.map((c) => c.cmd);
    const sync = names.indexOf('run_astro_sync');
    expect(names.slice(names.indexOf('start_dev_server') + 1, sync)).toContain('stop_dev_server');
    expect(names.slice(sync)).toContain('read_astro_schemas');
    expect(names.lastIndexOf('start_dev_server')).toBeGreaterThan(sync);
    await waitRunning(app.page);
    expect(await frame(app.page).getAttribute('src')).toMatch(/^http:\/\/localhost:4377\//);

    // A content configuration astro cannot read fails the sync; the server comes back all the same.
    writeFileSync(join(dirname(dirname(note)), '..', 'content.config.ts'), 'export const collections = {\n');
    await app.page.keyboard.press('Control+p');
    await app.page.keyboard.type('Update field types');
    await app.page.keyboard.press('Enter');
    await expect
      .poll(() => app.page.locator('.notice-text').allTextContents(), { timeout: 90_000 })
      .toEqual(expect.arrayContaining([expect.stringMatching(/^astro sync failed: ./)]));
    await expect.poll(() => callsOf(app.calls, 'start_dev_server').length, { timeout: 10_000 }).toBe(3);
    await waitRunning(app.page);
    // The site's own dev toolbar, inside the frame, finds no storage for a third-party frame in
    // this browser profile; that is the site's page, not the app.
    expect(app.errors.filter((e) => !/'localStorage' property from 'Window'/.test(e))).toEqual([]);
  });

  it('asks before the Preview tab or its button runs a site the writer declined, and runs it only on "Run it"', { timeout: 120_000 }, async () => {
    const { app, site, note } = await openSite(
      (site) => ({ devServerPolicy: 'background', devServerDeclinedRoots: [site] }),
      (site) => {
        const pkg = JSON.parse(readFileSync(join(site, 'package.json'), 'utf8'));
        pkg.scripts.dev = 'node -e "setInterval(() => {}, 1000)"';
        writeFileSync(join(site, 'package.json'), JSON.stringify(pkg, null, 2));
      },
    );
    const question = app.page.locator('.wx-confirm');
    await openNote(app.page, note);
    expect(await question.count()).toBe(0);

    const decline = async () => {
      await question.waitFor();
      expect(await question.textContent()).toContain("Run this site's dev server?");
      await app.page.getByRole('button', { name: 'Not now' }).click();
      await question.waitFor({ state: 'detached' });
    };
    // The toggle key, then the panel's own tab.
    await app.page.keyboard.press('Control+e');
    await decline();
    await app.page.locator('.wx-right-tab[data-tab="outline"]').click();
    await app.page.locator('.wx-right-tab[data-tab="preview"]').click();
    await decline();
    await app.page.getByRole('button', { name: 'Start site preview' }).click();
    await decline();
    expect(callsOf(app.calls, 'start_dev_server')).toEqual([]);

    await app.page.getByRole('button', { name: 'Start site preview' }).click();
    await question.waitFor();
    await app.page.getByRole('button', { name: 'Run it' }).click();
    await expect.poll(() => callsOf(app.calls, 'start_dev_server').length).toBe(1);
    const stored = () => JSON.parse(readFileSync(join(dirname(site), 'config', 'wexa-prefs.json'), 'utf8')).settings;
    await expect.poll(() => stored().devServerTrustedRoots).toEqual([site]);
    expect(stored().devServerDeclinedRoots).toEqual([]);
  });

  it('says so in its own words when the page does not build, with the server\'s message, and shows it again once mended', { timeout: 180_000 }, async () => {
    const PAGE = `---
import { getCollection, render } from 'astro:content';
export async function getStaticPaths() {
  return (await getCollection('blog')).map((post) => ({ params: { slug: post.id }, props: { post } }));
}
const { post } = Astro.props;
const { Content } = await render(post);
---
<html lang="en">
  <head><title>{post.data.title}</title></head>
  <body><h1>{post.data.title}</h1><Content /></body>
</html>
`;
    const page = (site: string) => join(site, 'src/pages/blog/[...slug].astro');
    const { app, site, note } = await openSite(
      (site) => ({ devServerPolicy: 'manual', devServerTrustedRoots: [site] }),
      (site) => {
        mkdirSync(dirname(page(site)), { recursive: true });
        writeFileSync(page(site), PAGE);
      },
    );
    await openNote(app.page, note);
    await app.page.keyboard.press('Control+e');
    await app.page.getByRole('button', { name: 'Start site preview' }).click();
    await waitRunning(app.page);
    const heading = app.page.frameLocator('iframe[title="Site preview"]').locator('h1');
    await expect.poll(() => heading.textContent(), { timeout: 30_000 }).toBe('First post');
    const address = (await frame(app.page).getAttribute('src'))!.replace(/\?.*$/, '');
    const served = async () => (await fetch(address)).status;

    writeFileSync(page(site), PAGE.replace('const { post } = Astro.props;', 'const { post } = Astro.props;\nconst broken = ;'));
    await expect.poll(served, { timeout: 30_000 }).toBe(500);
    await app.page.getByRole('button', { name: 'Reload' }).click();
    const broken = pane(app.page).locator('.wx-pv-broken');
    await broken.waitFor({ timeout: 30_000 });
    expect(await broken.locator('.wx-pv-lead').textContent()).toBe(
      'The dev server could not build this page (error 500), so there is nothing to show.',
    );
    await expect.poll(() => broken.locator('.wx-pv-log').textContent(), { timeout: 10_000 }).toContain('Unexpected ";"');
    expect(await broken.locator('.wx-pv-log').textContent()).not.toContain('Stack trace');

    writeFileSync(page(site), PAGE);
    await broken.waitFor({ state: 'detached', timeout: 30_000 });
    await expect.poll(() => heading.textContent(), { timeout: 30_000 }).toBe('First post');
  });

  it('starts nothing by itself under the manual policy, and explains a dev script that fails', { timeout: 120_000 }, async () => {
    const { app, note } = await openSite(
      (site) => ({ devServerPolicy: 'manual', devServerTrustedRoots: [site] }),
      (site) => {
        const pkg = JSON.parse(readFileSync(join(site, 'package.json'), 'utf8'));
        pkg.scripts.dev = 'node -e "console.log(\'about to fail\'); process.exit(3)"';
        writeFileSync(join(site, 'package.json'), JSON.stringify(pkg, null, 2));
      },
    );
    await openNote(app.page, note);
    await app.page.keyboard.press('Control+e');
    await app.page.getByRole('button', { name: 'Start site preview' }).waitFor();
    expect(callsOf(app.calls, 'start_dev_server')).toEqual([]);
    await app.page.getByRole('button', { name: 'Start site preview' }).click();
    await app.page.locator('.wx-pv-failed').waitFor({ timeout: 60_000 });
    expect(await app.page.locator('.wx-pv-error').textContent()).toBe('`npm run dev` exited with code 3 before the site was ready.');
    await expect.poll(() => app.page.locator('.wx-pv-log').textContent()).toContain('about to fail');
    expect(await app.page.getByRole('button', { name: 'Try again' }).count()).toBe(1);
  });

  it('notices a server that ends after it was ready, and starts it again from the preview', { timeout: 120_000 }, async () => {
    // A stand-in for the dev script: it serves every page, and ends with code 7 when asked to.
    const STAND_IN = `import { createServer } from 'node:http';
const server = createServer((req, res) => {
  res.end('<h1>Stand-in page</h1>');
  if (req.url === '/quit') { console.log('stand-in ending'); server.close(); process.exit(7); }
});
server.listen(4391, () => console.log('  Local    http://localhost:4391/'));
`;
    const { app, note } = await openSite(
      (site) => ({ devServerPolicy: 'manual', devServerTrustedRoots: [site] }),
      (site) => {
        writeFileSync(join(site, 'stand-in.mjs'), STAND_IN);
        const pkg = JSON.parse(readFileSync(join(site, 'package.json'), 'utf8'));
        pkg.scripts.dev = 'node stand-in.mjs';
        writeFileSync(join(site, 'package.json'), JSON.stringify(pkg, null, 2));
      },
    );
    await openNote(app.page, note);
    await app.page.keyboard.press('Control+e');
    await app.page.getByRole('button', { name: 'Start site preview' }).click();
    await waitRunning(app.page);
    expect(await frame(app.page).getAttribute('src')).toMatch(/^http:\/\/localhost:4391\//);

    await fetch('http://localhost:4391/quit').catch(() => {});
    await app.page.locator('.wx-pv-failed').waitFor({ timeout: 30_000 });
    expect(await app.page.locator('.wx-pv-error').textContent()).toBe('`npm run dev` exited with code 7, so the site preview has nothing to show.');
    await expect.poll(() => app.page.locator('.wx-pv-log').textContent()).toContain('stand-in ending');

    await app.page.getByRole('button', { name: 'Try again' }).click();
    await waitRunning(app.page);
    await expect.poll(() => app.page.frames().some((f) => f.url().startsWith('http://localhost:4391/'))).toBe(true);
  });
});
