import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { toastStore } from '../core/messages/toasts.svelte';
import { prefsReset, prefsSetValues } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import {
  devFailureMessage,
  ensureDevServer,
  packageManager,
  requestDevServer,
  resetDevServer,
  retryWithDevServerPaused,
  syncFailureLine,
  togglePreview,
  watchDevServer,
} from './dev.svelte';

let fake: FakeBridge;
const status = (s: Record<string, unknown>) => ({ state: 'starting', port: null, exitCode: null, quietSecs: 0, measured: false, lastLine: null, ...s });

beforeEach(async () => {
  vi.useFakeTimers();
  prefsReset();
  Object.assign(settings, defaultSettings());
  fake = installFakeBridge().answer('start_dev_server', 4242).answer('stop_dev_server', null).answer('prefs_set', null);
  app.contentRoot = '/site';
  app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
  app.rightOpen = false;
  app.rightTab = 'outline';
  await resetDevServer();
  fake.calls.length = 0;
});
afterEach(() => vi.useRealTimers());

/// A status script: each poll takes the next answer; the last one repeats.
function statuses(...answers: Record<string, unknown>[]) {
  let i = 0;
  fake.answer('dev_server_status', () => answers[Math.min(i++, answers.length - 1)]);
}

describe('the start loop', () => {
  it('follows a start until ready, showing the newest line meanwhile', async () => {
    statuses(status({ lastLine: 'installing' }), status({ port: 4377, lastLine: 'astro ready' }), status({ state: 'ready', port: 4377 }));
    const done = ensureDevServer();
    expect(app.devStatus).toBe('starting');
    expect(fake.callsOf('start_dev_server')[0].args).toEqual({ root: '/site', packageManager: 'npm' });
    await vi.advanceTimersByTimeAsync(600);
    expect(app.devProgress).toBe('installing');
    await vi.advanceTimersByTimeAsync(600);
    expect([app.devProgress, app.devUrl]).toEqual(['astro ready', 'http://localhost:4377']);
    await vi.advanceTimersByTimeAsync(600);
    await done;
    expect([app.devStatus, app.devProgress, app.devError]).toEqual(['running', '', '']);
    expect(fake.callsOf('dev_server_status')).toHaveLength(3);
  });

  it.each([
    [
      'a measured stall after the port',
      status({ state: 'stalled', port: 4321, quietSecs: 61, measured: true }),
      '`npm run dev` said the site was at http://localhost:4321, but nothing answered there, and it printed nothing and did no work for 61 seconds, so Wexa stopped it.',
    ],
    ['a stall without a port', status({ state: 'stalled', quietSecs: 60 }), '`npm run dev` printed nothing for 60 seconds, so Wexa stopped it.'],
    ['an exit with a code', status({ state: 'exited', exitCode: 3 }), '`npm run dev` exited with code 3 before the site was ready.'],
    ['an exit by a signal', status({ state: 'exited' }), '`npm run dev` stopped before the site was ready.'],
  ])('fails on %s and stops the server', async (_name, answer, text) => {
    statuses(answer);
    const done = ensureDevServer();
    await vi.advanceTimersByTimeAsync(600);
    await done;
    expect([app.devStatus, app.devError]).toEqual(['failed', text]);
    expect(fake.callsOf('stop_dev_server')).toHaveLength(1);
  });

  it('notices a ready server ending only while a view of it is shown, with its exit code', async () => {
    statuses(status({ state: 'ready', port: 4377 }));
    const done = ensureDevServer();
    await vi.advanceTimersByTimeAsync(600);
    await done;
    expect(app.devStatus).toBe('running');
    // Nothing shown: nothing asks.
    await vi.advanceTimersByTimeAsync(3000);
    expect(fake.callsOf('dev_server_status')).toHaveLength(1);

    const unwatch = watchDevServer();
    statuses(status({ state: 'ready', port: 4377 }), status({ state: 'starting', port: 4377 }), status({ state: 'exited', port: 4377, exitCode: 1 }));
    await vi.advanceTimersByTimeAsync(1200);
    expect(app.devStatus).toBe('running');
    await vi.advanceTimersByTimeAsync(600);
    expect([app.devStatus, app.devError]).toEqual(['failed', '`npm run dev` exited with code 1, so the site preview has nothing to show.']);
    expect(fake.callsOf('stop_dev_server')).toHaveLength(1);
    unwatch();

    // Starting again from the failed state works, and the new server is followed as well.
    statuses(status({ state: 'ready', port: 4377 }));
    const again = ensureDevServer();
    await vi.advanceTimersByTimeAsync(600);
    await again;
    expect(app.devStatus).toBe('running');
    const polls = fake.callsOf('dev_server_status').length;
    const unwatchAgain = watchDevServer();
    statuses(status({ state: 'exited' }));
    await vi.advanceTimersByTimeAsync(600);
    expect([app.devStatus, app.devError]).toEqual(['failed', '`npm run dev` stopped, so the site preview has nothing to show.']);
    expect(fake.callsOf('dev_server_status').length).toBe(polls + 1);
    unwatchAgain();
  });

  it('fails with the error of a start and shows it', async () => {
    fake.fail('start_dev_server', 'Dependencies missing. Run `npm install` in:\n/site');
    await ensureDevServer();
    expect(app.devStatus).toBe('failed');
    expect(app.devError).toBe('Dependencies missing. Run `npm install` in:\n/site');
    expect(toastStore.items.at(-1)?.text).toBe(app.devError.trim());
    expect(fake.callsOf('stop_dev_server')).toHaveLength(1);
  });

  it('ends silently when a reset comes between polls, and starts nothing twice', async () => {
    statuses(status({}));
    const done = ensureDevServer();
    void ensureDevServer();
    expect(fake.callsOf('start_dev_server')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(600);
    await resetDevServer();
    await vi.advanceTimersByTimeAsync(6000);
    await done;
    expect(fake.callsOf('dev_server_status')).toHaveLength(1);
    expect([app.devStatus, app.devError, app.devUrl]).toEqual(['off', '', 'http://localhost:4321']);
  });

  it('does nothing without an Astro project', async () => {
    app.project = { root: '/site', hasAstro: false, packageManager: 'npm' };
    await ensureDevServer();
    expect(fake.calls).toEqual([]);
  });

  it('takes the folder\'s own package manager over the detected one', () => {
    expect(packageManager()).toBe('npm');
    prefsSetValues({ projectSettings: { '/site': { version: 1, packageManager: 'bun' } } });
    expect(packageManager()).toBe('bun');
    app.project = null;
    prefsSetValues({ projectSettings: {} });
    expect(packageManager()).toBe('pnpm');
  });
});

describe('the policy', () => {
  it.each([
    ['manual', 'manual', true],
    ['manual', 'preview', false],
    ['manual', 'background', false],
    ['on-site-preview', 'manual', true],
    ['on-site-preview', 'preview', true],
    ['on-site-preview', 'background', false],
    ['background', 'preview', true],
    ['background', 'background', true],
  ] as const)('%s with the trigger %s starts: %s', async (policy, trigger, starts) => {
    settings.devServerPolicy = policy;
    settings.devServerTrustedRoots = ['/site'];
    statuses(status({ state: 'ready' }));
    void requestDevServer(trigger);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('start_dev_server').length).toBe(starts ? 1 : 0);
  });

  it.each(['preview', 'manual'] as const)('asks before a %s start on a site not trusted, and again after "Not now"', async (trigger) => {
    settings.hasOnboarded = true;
    settings.devServerDeclinedRoots = ['/site'];
    statuses(status({ state: 'ready' }));
    void requestDevServer(trigger);
    await vi.waitFor(() => expect(dialogs.confirm?.request.title).toBe("Run this site's dev server?"));
    expect(dialogs.confirm!.request.message).toBe(
      "Previewing site starts its development server, which runs the project's own code with your user rights.",
    );
    dialogs.confirm!.answer(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('start_dev_server')).toHaveLength(0);
    expect([settings.devServerDeclinedRoots, settings.devServerTrustedRoots]).toEqual([['/site'], []]);

    void requestDevServer(trigger);
    await vi.waitFor(() => expect(dialogs.confirm).not.toBeNull());
    dialogs.confirm!.answer(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('start_dev_server')).toHaveLength(1);
    expect([settings.devServerDeclinedRoots, settings.devServerTrustedRoots]).toEqual([[], ['/site']]);
  });

  it('starts in the background only for a trusted root, compared exactly', () => {
    statuses(status({ state: 'ready' }));
    settings.devServerTrustedRoots = ['/Site', '/site2'];
    void requestDevServer('background');
    expect(fake.callsOf('start_dev_server')).toHaveLength(0);
    settings.devServerTrustedRoots = ['/site/'];
    void requestDevServer('background');
    expect(fake.callsOf('start_dev_server')).toHaveLength(1);
  });

  it('toggles the preview open with a request, and shut', async () => {
    statuses(status({ state: 'ready' }));
    settings.devServerPolicy = 'on-site-preview';
    settings.devServerTrustedRoots = ['/site'];
    togglePreview();
    await vi.advanceTimersByTimeAsync(0);
    expect([app.rightOpen, app.rightTab]).toEqual([true, 'preview']);
    expect(fake.callsOf('start_dev_server')).toHaveLength(1);
    togglePreview();
    expect(app.rightOpen).toBe(false);
  });
});

describe('the held-file retry', () => {
  async function running() {
    statuses(status({ state: 'ready' }));
    void ensureDevServer();
    await vi.advanceTimersByTimeAsync(600);
    expect(app.devStatus).toBe('running');
    fake.calls.length = 0;
  }

  it('pauses the server and retries after 100, 300, 800 and 1,600 ms until the file is free', async () => {
    await running();
    const times: number[] = [];
    let n = 0;
    const op = vi.fn(async () => {
      times.push(Date.now());
      if (++n < 4) throw new Error('post.md is open in another program.');
      return 'moved';
    });
    const start = Date.now();
    const done = retryWithDevServerPaused(op);
    await vi.advanceTimersByTimeAsync(100 + 300 + 800);
    await expect(done).resolves.toBe('moved');
    expect(times.map((t) => t - start)).toEqual([0, 100, 400, 1200]);
    expect(fake.names().slice(0, 2)).toEqual(['stop_dev_server', 'start_dev_server']);
  });

  it.each([
    ['a read-only file', 'post.md is read-only or in use by another program.', 1],
    ['a missing file', 'post.md is no longer where Wexa left it.', 1],
    ['a file held by another process', 'The process cannot access the file because it is being used by another process. (os error 32)', 5],
  ])('%s: %s attempts, the last error thrown', async (_name, text, attempts) => {
    await running();
    const op = vi.fn(async () => {
      throw new Error(text);
    });
    const done = retryWithDevServerPaused(op);
    const settled = done.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(3000);
    expect(await settled).toBe(text);
    expect(op).toHaveBeenCalledTimes(attempts);
  });

  it('counts a result the caller calls held, and leaves a stopped server alone', async () => {
    const op = vi.fn(async () => ({ outcome: 'locked' }));
    await expect(retryWithDevServerPaused(op, (r) => r.outcome === 'locked')).resolves.toEqual({ outcome: 'locked' });
    expect(op).toHaveBeenCalledTimes(1);
    expect(fake.callsOf('stop_dev_server')).toHaveLength(0);
  });
});

describe('sync failures', () => {
  it.each([
    ['the first line with "error"', 'Starting\n  [ERROR] bad schema  \nmore', '[ERROR] bad schema'],
    ['a ":" line joined with the next', 'sync\nerror in content config:\n  title is required\nend', 'error in content config: title is required'],
    ['else the first line', '\n  first\nsecond', 'first'],
    ['cut to 200 characters', 'error ' + 'x'.repeat(300), 'error ' + 'x'.repeat(194)],
  ])('%s', (_name, text, want) => expect(syncFailureLine(text)).toBe(want));

  it('words a failure from its status answer', () => {
    expect(devFailureMessage(status({ state: 'exited', exitCode: 1 }), 'pnpm', '')).toBe('`pnpm run dev` exited with code 1 before the site was ready.');
  });
});
