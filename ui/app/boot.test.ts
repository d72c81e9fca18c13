// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeBridge } from '../core/testing/fake-bridge';

// The boot keeps once-per-page state (the reveal, the close), so every test loads fresh modules.
async function fresh() {
  vi.resetModules();
  const { installFakeBridge } = await import('../core/testing/fake-bridge');
  const fake: FakeBridge = installFakeBridge();
  const boot = await import('./boot');
  const { appHooks } = await import('../core/hooks');
  const { rootState } = await import('../core/root-state.svelte');
  const { app } = await import('../core/state.svelte');
  return { fake, ...boot, appHooks, rootState, app };
}

// The first load transforms every module; doing it here keeps it out of the tests.
beforeAll(async () => void (await fresh()));

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('revealing the window', () => {
  it('reveals once at 4,000 ms when the preferences never answer', async () => {
    const { fake, beforeMount, boot, rootState } = await fresh();
    fake.hold('prefs_get');
    beforeMount();
    void boot();
    await vi.advanceTimersByTimeAsync(3999);
    expect(fake.callsOf('reveal_window')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('reveal_window')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fake.callsOf('reveal_window')).toHaveLength(1);
    expect(rootState.booted).toBe(false);
  });

  it('keeps to one reveal when the slow preferences arrive after the fallback', async () => {
    const { fake, beforeMount, boot, rootState } = await fresh();
    fake.answer('prefs_get', {}, 5000).answer('reveal_window', null);
    beforeMount();
    const booting = boot();
    await vi.advanceTimersByTimeAsync(5000);
    await booting;
    expect(fake.callsOf('reveal_window')).toHaveLength(1);
    expect(rootState.booted).toBe(true);
  });

  it('shows and focuses through the shell when reveal_window fails', async () => {
    const { fake, revealWindow } = await fresh();
    revealWindow();
    revealWindow();
    await vi.runAllTimersAsync();
    expect(fake.names()).toEqual(['reveal_window', 'plugin:window|show', 'plugin:window|set_focus']);
  });
});

describe('boot sequence', () => {
  it('loads preferences, zooms, reveals, then opens the start-up folder', async () => {
    const { fake, boot, appHooks, rootState, app } = await fresh();
    const opened: string[] = [];
    appHooks.openVault = async (folder) => void opened.push(folder);
    fake
      .answer('prefs_get', { settings: { zoomLevel: 2, rightOpen: true, rightTab: 'links', settingsVersion: 2 }, lastVault: '/last' })
      .answer('reveal_window', null)
      .answer('startup_vault', '/start');
    await boot();
    // The theme paints the window's background as the settings apply; that call is not a boot step.
    const steps = fake.names().filter((n) => n !== 'plugin:window|set_background_color');
    expect(steps.slice(0, 4)).toEqual(['prefs_get', 'plugin:webview|set_zoom', 'reveal_window', 'startup_vault']);
    expect(fake.callsOf('plugin:webview|set_zoom')[0].args.value).toBeCloseTo(1.44, 10);
    expect([app.rightOpen, app.rightTab]).toEqual([true, 'links']);
    expect(opened).toEqual(['/start']);
    expect(rootState.booted).toBe(true);
  });

  it.each([
    ['a remembered vault that fails is forgotten', null, '/stored', null],
    ['a start-up folder that fails leaves wexa.vault', '/start', '/start', '/stored'],
  ])('%s', async (_name, start, wantOpened, wantStored) => {
    const { fake, boot, appHooks } = await fresh();
    localStorage.setItem('wexa.vault', '/stored');
    const opened: string[] = [];
    appHooks.openVault = async (folder) => {
      opened.push(folder);
      throw new Error('That folder no longer exists.');
    };
    fake.answer('prefs_get', {});
    if (start) fake.answer('startup_vault', start);
    await boot();
    expect(opened).toEqual([wantOpened]);
    expect(localStorage.getItem('wexa.vault')).toBe(wantStored);
  });

  it('starts the services in order without waiting on each, and opens the vault once all have answered', async () => {
    const { fake, boot, appHooks, rootState } = await fresh();
    const events: string[] = [];
    const held: (() => void)[] = [];
    const service = (name: string) => () => {
      events.push(name);
      return new Promise<void>((resolve) => held.push(() => (events.push(`${name} done`), resolve())));
    };
    appHooks.loadProjectSettings = service('project settings');
    appHooks.loadWordGoals = service('word goals');
    appHooks.installCrashHandlers = () => void events.push('crash handlers');
    appHooks.startRecoveryTimer = () => void events.push('recovery timer');
    appHooks.subscribeDrops = () => void events.push('drops');
    appHooks.openVault = async (folder) => void events.push(`open ${folder}`);
    fake.answer('prefs_get', {}).answer('startup_vault', '/start');
    const booting = boot();
    await vi.advanceTimersByTimeAsync(0);
    expect(events).toEqual(['project settings', 'word goals', 'crash handlers', 'recovery timer', 'drops']);
    expect(fake.callsOf('startup_vault')).toHaveLength(1);
    held[1]();
    await vi.advanceTimersByTimeAsync(0);
    expect(events.some((e) => e.startsWith('open'))).toBe(false);
    held[0]();
    await booting;
    expect(events.slice(-3)).toEqual(['word goals done', 'project settings done', 'open /start']);
    expect(rootState.booted).toBe(true);
  });

  it('answers a close request through the shell subscription', async () => {
    const { fake, boot } = await fresh();
    fake.answer('prefs_get', {});
    await boot();
    fake.emit('close-requested');
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('plugin:window|destroy')).toHaveLength(1);
  });
});

describe('closing the window', () => {
  it('keeps a recovery entry of every dirty buffer before saving, and destroys at 5,000 ms', async () => {
    const { fake, onCloseRequested, appHooks, app } = await fresh();
    app.contentRoot = '/v';
    fake.answer('save_recovery_data', null);
    appHooks.dirtyBuffers = () => [
      { path: '/v/a.md', vault: '/v', content: 'first' },
      { path: '/v/b.md', vault: '/v', content: 'second' },
    ];
    let recoveryCallsAtSave = -1;
    appHooks.saveAllDirty = () => {
      recoveryCallsAtSave = fake.callsOf('save_recovery_data').length;
      return new Promise(() => {});
    };
    void onCloseRequested();
    await vi.advanceTimersByTimeAsync(4999);
    expect(recoveryCallsAtSave).toBe(2);
    expect(fake.callsOf('save_recovery_data').map((c) => c.args.value)).toMatchObject([
      { originalPath: '/v/a.md', vault: '/v', content: 'first', fileName: 'a.md', reason: 'backup' },
      { originalPath: '/v/b.md', vault: '/v', content: 'second', fileName: 'b.md', reason: 'backup' },
    ]);
    expect(fake.callsOf('plugin:window|destroy')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('plugin:window|destroy')).toHaveLength(1);
  });

  it('destroys at once when nothing is dirty, and once for repeated requests', async () => {
    const { fake, onCloseRequested, appHooks } = await fresh();
    appHooks.dirtyBuffers = () => [];
    appHooks.saveAllDirty = () => new Promise(() => {});
    await Promise.all([onCloseRequested(), onCloseRequested()]);
    expect(fake.names()).toEqual(['plugin:window|destroy']);
  });
});
