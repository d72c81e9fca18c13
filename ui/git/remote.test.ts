import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { toastStore } from '../core/messages/toasts.svelte';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { refreshRemote, refreshRemoteOnFocus, remote, resetRemoteClock } from './remote.svelte';

let fake: FakeBridge;
const answer = (s: Record<string, unknown> = {}) => ({ branch: 'main', upstream: 'origin/main', ahead: 2, behind: 3, fetched: false, ...s });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
  Object.assign(settings, defaultSettings());
  fake = installFakeBridge().answer('git_remote_status', answer());
  app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
  app.contentRoot = '/site/src/content';
  app.vaultLoading = false;
  remote.reset();
  resetRemoteClock();
  toastStore.items = [];
  app.status = '';
});
afterEach(() => vi.useRealTimers());

const fetches = () => fake.callsOf('git_remote_status').map((c) => c.args.fetch);

describe('the remote store', () => {
  it('fetches on the first focus, then not again within five minutes, then again', async () => {
    await refreshRemoteOnFocus();
    vi.advanceTimersByTime(299_999);
    await refreshRemoteOnFocus();
    vi.advanceTimersByTime(2);
    await refreshRemoteOnFocus();
    expect(fetches()).toEqual([true, false, true]);
    expect(fake.callsOf('git_remote_status')[0].args).toEqual({ root: '/site', fetch: true });
    expect([remote.ahead, remote.behind, remote.upstream]).toEqual([2, 3, 'origin/main']);
  });

  it('notes the fetch time before the call, even when the call fails', async () => {
    fake.fail('git_remote_status', 'not a git repository');
    await refreshRemote(true);
    await refreshRemoteOnFocus();
    expect(fetches()).toEqual([true, false]);
  });

  it('does nothing on focus while no vault is open or one is loading', async () => {
    app.vaultLoading = true;
    await refreshRemoteOnFocus();
    app.vaultLoading = false;
    app.contentRoot = null;
    await refreshRemoteOnFocus();
    expect(fetches()).toEqual([]);
  });

  it('drops an answer that arrives after another folder opened', async () => {
    fake.answer('git_remote_status', answer(), 50);
    const pending = refreshRemote(false);
    app.project = { root: '/other', hasAstro: true, packageManager: 'npm' };
    await vi.advanceTimersByTimeAsync(50);
    expect(await pending).toBeNull();
    expect([remote.ahead, remote.behind, remote.upstream]).toEqual([0, 0, '']);
  });

  it.each([
    ['an empty upstream', () => fake.answer('git_remote_status', answer({ upstream: '' }))],
    ['git hidden', () => (settings.showGit = false)],
    ['a failed call', () => fake.fail('git_remote_status', 'not a git repository')],
  ])('gives zero counts for %s, with no message', async (_name, arrange) => {
    remote.ahead = 5;
    remote.behind = 5;
    remote.upstream = 'origin/x';
    arrange();
    await refreshRemote(false);
    expect([remote.ahead, remote.behind, remote.upstream]).toEqual([0, 0, '']);
    expect(toastStore.items).toEqual([]);
    expect(app.status).toBe('');
  });
});
