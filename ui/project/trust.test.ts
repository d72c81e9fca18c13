// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { dialogs } from '../core/dialogs/dialogs.svelte';
import { app } from '../core/state.svelte';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { prefsReset } from '../core/prefs/prefs';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { devServerOnOpen, startDevServerOnOpen } from './trust';

describe('devServerOnOpen', () => {
  it.each([
    ['background', '/s/site', true, ['/s/site'], 'start'],
    ['background', '/s/site', true, ['/s/site/'], 'start'],
    ['background', '/s/site', true, ['/s/Site', '/s/site/sub', '/s'], 'ask'],
    ['background', '/s/site', true, [], 'ask'],
    ['background', '/s/site', false, [], 'none'],
    ['background', null, true, [], 'none'],
    ['on-site-preview', '/s/site', true, ['/s/site'], 'none'],
    ['manual', '/s/site', true, ['/s/site'], 'none'],
    ['background', '/s/site', true, [], 'none', ['/s/site/']],
    ['background', '/s/site', true, [], 'ask', ['/s/other']],
    ['background', '/s/site', true, ['/s/site'], 'start', ['/s/site']],
  ] as const)('%s %s astro=%s trusted=%j -> %s (declined %j)', (policy, root, astro, trusted, want, declined: readonly string[] = []) => {
    expect(devServerOnOpen(policy, root, astro, trusted, declined)).toBe(want);
  });
});

describe('the question on opening a site', () => {
  beforeEach(() => {
    installFakeBridge();
    prefsReset();
    Object.assign(settings, defaultSettings(), { devServerPolicy: 'background' });
    Object.assign(app, { project: { root: '/s/site', hasAstro: true } });
    dialogs.confirm?.answer(false);
  });

  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('waits for the welcome, and "Not now" holds for that folder on the next opening', async () => {
    settings.hasOnboarded = false;
    const starts: string[] = [];
    startDevServerOnOpen(() => starts.push('start'));
    await settle();
    expect(dialogs.confirm).toBeNull();

    settings.hasOnboarded = true;
    await vi.waitFor(() => expect(dialogs.confirm?.request.title).toBe("Run this site's dev server?"));
    dialogs.confirm!.answer(false);
    await vi.waitFor(() => expect(settings.devServerDeclinedRoots).toEqual(['/s/site']));
    await settle();

    startDevServerOnOpen(() => starts.push('start'));
    await settle();
    expect(dialogs.confirm).toBeNull();
    expect(starts).toEqual([]);
  });
});
