// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import UpdateBanner from './UpdateBanner.svelte';
import { checkForUpdates, resetUpdater, startUpdateCheck, updater } from './updater.svelte';
import { toastStore } from '../messages/toasts.svelte';
import { PRODUCT_PAGES } from '../product-pages';
import { installFakeBridge, type FakeBridge } from '../testing/fake-bridge';
import { prefsGetValue, prefsReset, prefsSetValues } from '../prefs/prefs';
import { updateLine, updateState } from './about.svelte';

const HOUR = 3_600_000;
const NOW = Date.UTC(2026, 5, 1, 12);
const OFFER = { version: '1.2.0', date: '2026-05-30', body: '\n  Faster saves.\n' };
let fake: FakeBridge;
const notices = () => toastStore.items.map((t) => [t.kind, t.text]);

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  fake = installFakeBridge();
  prefsReset();
  resetUpdater();
  toastStore.items = [];
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('when the updater asks', () => {
  it.each([
    [23, 0],
    [25, 1],
  ])('%i hours after the last check at start: %i silent checks', async (hours, checks) => {
    prefsSetValues({ updateLastCheck: NOW - hours * HOUR });
    fake.answer('plugin:updater|check', null);
    await startUpdateCheck();
    expect(fake.callsOf('plugin:updater|check')).toHaveLength(checks);
    expect(prefsGetValue('updateLastCheck')).toBe(checks ? NOW : NOW - hours * HOUR);
    expect(notices()).toEqual([]);
  });

  it('a failing silent check shows nothing and leaves the last check where it was', async () => {
    prefsSetValues({ updateLastCheck: NOW - 30 * HOUR });
    fake.fail('plugin:updater|check', 'The release server did not answer.');
    await startUpdateCheck();
    expect(notices()).toEqual([]);
    expect(prefsGetValue('updateLastCheck')).toBe(NOW - 30 * HOUR);
    expect(updater.checking).toBe(false);
  });

  it.each([
    ['nothing new', (f: FakeBridge) => f.answer('plugin:updater|check', null), [['success', 'Wexa is up to date.']], NOW],
    [
      'a failure',
      (f: FakeBridge) => f.fail('plugin:updater|check', 'The release server answered 500.'),
      [['error', 'Could not check for updates: The release server answered 500.']],
      undefined,
    ],
  ])('a manual check finding %s says so', async (_name, script, want, stored) => {
    script(fake);
    await checkForUpdates(true);
    expect(notices()).toEqual(want);
    expect(prefsGetValue('updateLastCheck')).toBe(stored);
    expect(updateLine(updateState)).toBe(stored ? 'This is the latest version.' : 'Wexa checks for updates when it starts, at most once a day.');
  });

  it('a check while one runs does nothing', async () => {
    let answer!: (v: unknown) => void;
    fake.answer('plugin:updater|check', () => new Promise((r) => (answer = r)));
    const first = checkForUpdates(true);
    await checkForUpdates(true);
    expect(fake.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(updateState.checking).toBe(true);
    answer(null);
    await first;
    expect(updateState.checking).toBe(false);
  });
});

describe('the banner', () => {
  async function offered() {
    fake.answer('plugin:updater|check', OFFER).answer('can_self_update', false);
    render(UpdateBanner);
    await checkForUpdates(false);
    await tick();
  }

  it('offers the download page for a package install, with the trimmed notes', async () => {
    await offered();
    const banner = screen.getByRole('dialog', { name: 'Update available' });
    expect(banner.textContent).toContain('Wexa 1.2.0 is available');
    expect(banner.textContent).toContain('Faster saves.');
    expect(banner.textContent).toContain('Installed from a package, so the update comes from the download page.');
    expect(updateLine(updateState)).toBe('Wexa 1.2.0 is available. This install updates from the download page.');
    fake.answer('open_url', null);
    await fireEvent.click(screen.getByRole('link', { name: 'Download the new version' }));
    expect(fake.callsOf('open_url').map((c) => c.args)).toEqual([{ url: PRODUCT_PAGES.download }]);
    expect(notices()).toEqual([]);
  });

  it('says when the download page cannot open, and Later closes it', async () => {
    await offered();
    fake.fail('open_url', 'no browser');
    await fireEvent.click(screen.getByRole('link', { name: 'Download the new version' }));
    await vi.waitFor(() => expect(notices()).toEqual([['error', `Could not open ${PRODUCT_PAGES.download}: no browser`]]));
    await fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('counts anything but true from can_self_update as no self-update, asked once', async () => {
    fake.fail('can_self_update', 'unknown command').answer('plugin:updater|check', OFFER);
    await checkForUpdates(false);
    await checkForUpdates(false);
    expect(updater.selfUpdate).toBe(false);
    expect(fake.callsOf('can_self_update')).toHaveLength(1);
  });
});
