// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fake-bridge';
import { prefsGetValue, prefsLoad, prefsReset, prefsSetValues } from './prefs';

let fake: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  prefsReset();
  localStorage.clear();
  fake = installFakeBridge().answer('prefs_set', null);
});
afterEach(() => vi.useRealTimers());

describe('preferences client', () => {
  it('sends one prefs_set 200 ms after the last of a burst, and at once when flushed', async () => {
    fake.answer('prefs_get', { lastVault: '/v', other: 1 });
    await prefsLoad();
    prefsSetValues({ a: 1 });
    vi.advanceTimersByTime(150);
    prefsSetValues({ b: 2 });
    vi.advanceTimersByTime(150);
    prefsSetValues({ a: 3 });
    vi.advanceTimersByTime(199);
    expect(fake.callsOf('prefs_set')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(fake.callsOf('prefs_set').map((c) => c.args)).toEqual([{ value: { lastVault: '/v', other: 1, a: 3, b: 2 } }]);

    prefsSetValues({ c: 4 });
    prefsSetValues({ d: 5 }, true);
    expect(fake.callsOf('prefs_set')).toHaveLength(2);
    vi.advanceTimersByTime(1000);
    expect(fake.callsOf('prefs_set')).toHaveLength(2);
    expect(fake.callsOf('prefs_set')[1].args.value).toMatchObject({ c: 4, d: 5 });
  });

  it('mirrors settings, recent vaults and the last vault to local storage', () => {
    localStorage.setItem('wexa.vault', '/old');
    prefsSetValues({ settings: { zoomLevel: 1 }, recentVaults: ['/a'], lastVault: '/b' });
    expect(localStorage.getItem('wexa.settings')).toBe('{"zoomLevel":1}');
    expect(localStorage.getItem('wexa.recentVaults')).toBe('["/a"]');
    expect(localStorage.getItem('wexa.vault')).toBe('/b');
    prefsSetValues({ lastVault: null });
    expect(localStorage.getItem('wexa.vault')).toBeNull();
  });

  it.each([
    ['an array', () => fake.answer('prefs_get', [1, 2])],
    ['a failure', () => fake.fail('prefs_get', 'Wexa could not read its settings file (bad).')],
    ['a missing command', () => {}],
  ])('reads %s as an empty copy and ignores failed writes', async (_name, script) => {
    script();
    fake.fail('prefs_set', 'disk full');
    await expect(prefsLoad()).resolves.toEqual({});
    prefsSetValues({ x: 1 }, true);
    await vi.runAllTimersAsync();
    expect(prefsGetValue('x')).toBe(1);
  });

  it('keeps a change made while the file was still being read', async () => {
    let answer!: (v: unknown) => void;
    fake.answer('prefs_get', () => new Promise((r) => (answer = r)));
    const loading = prefsLoad();
    prefsSetValues({ settings: { zoomLevel: 3 } });
    await vi.waitFor(() => expect(answer).toBeTypeOf('function'));
    answer({ settings: { zoomLevel: 0 }, lastVault: '/v' });
    await loading;
    expect(prefsGetValue('settings')).toEqual({ zoomLevel: 3 });
    expect(prefsGetValue('lastVault')).toBe('/v');
  });
});

describe('preferences client and the stock-photo keys', () => {
  it('sends a stock key to the file but never mirrors it', async () => {
    fake.answer('prefs_get', {});
    await prefsLoad();
    prefsSetValues({ settings: { unsplashKey: 'secret', fontSize: 16 } });
    expect(JSON.parse(localStorage.getItem('wexa.settings')!)).toEqual({ fontSize: 16 });
    vi.advanceTimersByTime(200);
    expect(fake.callsOf('prefs_set').map((c) => c.args.value)).toEqual([{ settings: { unsplashKey: 'secret', fontSize: 16 } }]);
  });
});
