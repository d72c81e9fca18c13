import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { toastStore } from '../core/messages/toasts.svelte';
import { prefsGetValue, prefsReset } from '../core/prefs/prefs';
import {
  applyThemeUpdate,
  checkTheme,
  checkThemeOnOpen,
  failedHeading,
  keepFailedThemeUpdate,
  prepareThemeUpdate,
  previewLead,
  reasonText,
  refreshTheme,
  resetThemeUpdate,
  themeErrorText,
  themeRowText,
  themeUpdate,
  undoThemeUpdate,
  updatesRow,
  type UpdatePlan,
} from './themeUpdate.svelte';

const THEME = { id: 'tolvo', name: 'Tolvo', source: { kind: 'github', repo: 'acme/tolvo' }, version: '1.0.0', foundBy: 'manifest' };
const PLAN = {
  theme: 'Tolvo',
  from: '1.0.0',
  to: '1.1.0',
  hasBase: true,
  added: [],
  updated: ['src/layouts/Base.astro'],
  merged: [],
  carried: [],
  replaced: [],
  removed: [],
  kept: [],
  settings: { carried: ['SITE_TITLE'], notCarried: [], blocks: [] },
  depsKept: [],
  uncommitted: [],
};
const APPLIED = { before: 'abc', touched: ['src/layouts/Base.astro'], added: [], theme: 'Tolvo', to: '1.1.0' };

let fake: FakeBridge;
const toasts = () => toastStore.items.map((t) => [t.kind, t.text, t.ttl]);

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-01T23:30:00Z'));
  prefsReset();
  toastStore.items = [];
  fake = installFakeBridge()
    .answer('theme_detect', THEME)
    .answer('theme_check', { current: '1.0.0', latest: '1.1.0', newer: true })
    .answer('theme_prepare', PLAN)
    .answer('theme_apply', APPLIED)
    .answer('theme_run', '')
    .answer('theme_finish', { touched: ['src/layouts/Base.astro', 'package.json'], added: [] })
    .answer('theme_undo', null)
    .answer('prefs_set', null)
    .answer('stop_dev_server', null)
    .answer('start_dev_server', 4321)
    .hold('dev_server_status');
  app.contentRoot = '/site/src/content';
  app.project = { root: '/site', hasAstro: true, packageManager: 'npm' };
  app.themeSetting = null;
  app.devStatus = 'off';
  resetThemeUpdate();
  themeUpdate.theme = null;
  themeUpdate.latest = null;
});
afterEach(() => vi.useRealTimers());

const ready = async () => {
  await refreshTheme();
  await prepareThemeUpdate();
};

describe('the update', () => {
  it('runs writing to done, updates the version and the latest check, and relearns', async () => {
    await refreshTheme();
    await checkTheme();
    await prepareThemeUpdate();
    expect(themeUpdate.step).toBe('preview');
    const steps: string[] = [];
    fake.answer('theme_run', (args: Record<string, unknown>) => {
      steps.push(`${themeUpdate.step}:${args.step}`);
      return '';
    });
    await applyThemeUpdate();
    expect(steps).toEqual(['installing:install', 'building:build']);
    expect(themeUpdate.step).toBe('done');
    expect(fake.callsOf('theme_finish')[0].args).toEqual({
      root: '/site',
      touched: ['src/layouts/Base.astro'],
      added: [],
      message: 'Update Tolvo to 1.1.0',
    });
    expect(themeUpdate.applied?.touched).toEqual(['src/layouts/Base.astro', 'package.json']);
    expect([themeUpdate.committed, themeUpdate.theme?.version, themeUpdate.latest]).toEqual([true, '1.1.0', { current: '1.1.0', latest: '1.1.0', newer: false }]);
    expect(app.status).toMatch(/^(Learned \d+ content type|Could not read the Astro content config)/);
    expect(updatesRow()?.text).toBe('Updated to 1.1.0. Undo stays until you publish.');
  });

  it('applies once when "Update to" is pressed twice', async () => {
    await ready();
    await Promise.all([applyThemeUpdate(), applyThemeUpdate()]);
    expect(fake.callsOf('theme_apply')).toHaveLength(1);
  });

  it('on a build failure offers undo, and leaving it warns and keeps the row offering undo', async () => {
    await ready();
    fake.answer('theme_run', (args: Record<string, unknown>) => {
      if (args.step === 'build') throw new Error('astro build exited with code 1');
      return '';
    });
    await applyThemeUpdate();
    expect([themeUpdate.step, themeUpdate.failedAt, themeUpdate.failedAfterWrite, themeUpdate.error]).toEqual([
      'failed',
      'building',
      true,
      'astro build exited with code 1',
    ]);
    expect(failedHeading().title).toBe('The site did not build with the update');
    keepFailedThemeUpdate();
    expect(themeUpdate.open).toBe(false);
    expect(toasts()).toEqual([
      ['warn', 'The update is still in the site, uncommitted. Undo it from Settings > Site, or fix it before you publish.', 12_000],
    ]);
    expect(updatesRow()).toEqual({ text: 'The update to 1.1.0 is in the site, uncommitted, since it did not finish.', button: 'undo', label: 'Undo update' });
  });

  it('a failure before writing offers to try again', async () => {
    await ready();
    fake.fail('theme_apply', 'Permission denied (os error 13)');
    await applyThemeUpdate();
    expect([themeUpdate.failedAfterWrite, themeUpdate.error, failedHeading().title]).toEqual([
      false,
      'Permission was denied. The folder may be read-only or protected.',
      'Tolvo could not be updated',
    ]);
  });

  it('stops the running dev server for 800 ms and starts it again, also after a failure', async () => {
    await ready();
    app.devStatus = 'running';
    fake.fail('theme_apply', 'nothing was changed');
    const done = applyThemeUpdate();
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.names().filter((n) => n.startsWith('theme_') || n.endsWith('dev_server'))).toEqual(['theme_detect', 'theme_prepare', 'stop_dev_server']);
    await vi.advanceTimersByTimeAsync(799);
    expect(fake.callsOf('theme_apply')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(fake.callsOf('theme_apply')).toHaveLength(1);
    expect(fake.callsOf('start_dev_server')).toEqual([{ kind: 'command', cmd: 'start_dev_server', args: { root: '/site', packageManager: 'npm' } }]);
  });

  it('an undo whose reinstall fails still ends undone, with the failure below', async () => {
    themeUpdate.theme = THEME as never;
    themeUpdate.applied = APPLIED;
    themeUpdate.committed = true;
    themeUpdate.step = 'done';
    fake.fail('theme_run', 'pnpm: not found');
    await undoThemeUpdate();
    expect(fake.callsOf('theme_undo')[0].args).toEqual({
      root: '/site',
      before: 'abc',
      touched: ['src/layouts/Base.astro'],
      added: [],
      committed: true,
      message: 'Undo the Tolvo 1.1.0 update',
    });
    expect([themeUpdate.step, themeUpdate.applied, themeUpdate.error]).toEqual([
      'undone',
      null,
      'The theme is back as it was, but installing its dependencies failed:\npnpm: not found',
    ]);
  });
});

describe('the daily check', () => {
  it('checks once per UTC day per site and announces each version once', async () => {
    await checkThemeOnOpen();
    await checkThemeOnOpen();
    expect(fake.callsOf('theme_check')).toHaveLength(1);
    expect(prefsGetValue('themeUpdateChecked')).toEqual({ '/site': '2026-03-01' });
    expect(toasts()).toEqual([['info', 'Tolvo 1.1.0 is out. Update it from Settings > Site.', 12_000]]);

    toastStore.items = [];
    vi.setSystemTime(new Date('2026-03-02T00:10:00Z'));
    await checkThemeOnOpen();
    expect(fake.callsOf('theme_check')).toHaveLength(2);
    expect(toasts()).toEqual([]);

    vi.setSystemTime(new Date('2026-03-03T00:10:00Z'));
    fake.answer('theme_check', { current: '1.0.0', latest: '1.2.0', newer: true });
    await checkThemeOnOpen();
    expect(toasts()).toEqual([['info', 'Tolvo 1.2.0 is out. Update it from Settings > Site.', 12_000]]);
    expect(prefsGetValue('themeUpdateTold')).toEqual({ '/site': '1.2.0' });
  });

  it('shows no notice when another site opened during the check', async () => {
    fake.answer('theme_check', { current: '1.0.0', latest: '1.1.0', newer: true }, 50);
    const check = checkThemeOnOpen();
    await vi.advanceTimersByTimeAsync(0);
    app.project = { root: '/other', hasAstro: true, packageManager: 'npm' };
    await vi.advanceTimersByTimeAsync(50);
    await check;
    expect(toasts()).toEqual([]);
  });
});

describe('texts', () => {
  it.each([
    [1, 'Your posts, pages, and images stay as they are, and 1 setting carries across into the new version.'],
    [3, 'Your posts, pages, and images stay as they are, and 3 settings carry across into the new version.'],
    [0, 'Your posts, pages, and images stay as they are.'],
  ])('%i carried settings', (n, text) => {
    const plan = { ...PLAN, settings: { carried: Array(n).fill('K'), notCarried: [], blocks: [] } } as UpdatePlan;
    expect(previewLead(plan)).toBe(text);
  });

  it.each([
    ['gone', 'no longer in the new version'],
    ['kind', 'holds a different kind of value now'],
    ['overlap', 'shares lines with another setting'],
    ['odd', 'odd'],
  ])('reason %s', (reason, text) => expect(reasonText(reason)).toBe(text));

  it('says a denied write in plain words', () => {
    expect(themeErrorText(new Error('could not write package.json: Permission denied (os error 13)'))).toBe(
      'Permission was denied. The folder may be read-only or protected.',
    );
  });

  it('with the theme "Off" says checks are off and hides the updates row', async () => {
    app.themeSetting = 'off';
    fake.answer('theme_detect', null);
    await refreshTheme();
    expect(themeRowText()).toBe('Update checks are off for this site.');
    expect(updatesRow()).toBeNull();
  });
});
