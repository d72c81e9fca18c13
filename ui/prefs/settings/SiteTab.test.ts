// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../core/testing/fake-bridge';
import { app } from '../../core/state.svelte';
import type { ProjectInfo } from '../../core/client';
import SiteTab from './SiteTab.svelte';

const VALUES = [
  { key: 'SITE_TITLE', valueKind: 'string', value: 'Acme' },
  { key: 'FEATURE_TOC_DEPTH', valueKind: 'number', value: '3' },
];
const configs = (siteConfig: string) => ({ siteConfig, astroConfig: null, contentConfig: null, hasConfigMarkers: true });

describe('the Site tab', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    vi.useFakeTimers();
    bridge = installFakeBridge().answer('patch_site_config', null).fail('read_file_bytes', 'not found');
    app.contentRoot = '/p/src/content';
    app.project = { root: '/p', hasAstro: true, packageManager: 'pnpm' } as ProjectInfo;
  });
  afterEach(() => {
    vi.useRealTimers();
    app.siteConfigs = null;
    app.contentRoot = null;
    app.project = null;
  });

  it('sends no number that is not one, and drops an answer for a file it has left', async () => {
    let release: (v: unknown) => void = () => {};
    bridge.answer('scan_site_config', (args: Record<string, unknown>) =>
      args.path === '/p/src/old.ts' ? new Promise((r) => (release = r)) : VALUES,
    );
    app.siteConfigs = configs('/p/src/old.ts');
    const { container } = render(SiteTab, { close: () => {} });
    await vi.advanceTimersByTimeAsync(0);
    app.siteConfigs = configs('/p/src/config.ts');
    await vi.advanceTimersByTimeAsync(0);
    release([{ key: 'SITE_AUTHOR', valueKind: 'string', value: 'Old' }]);
    await vi.advanceTimersByTimeAsync(0);
    await tick();
    // The theme row leads; with no theme recognised there is no updates row.
    expect([...container.querySelectorAll('.wx-set-label')].map((l) => l.textContent)).toEqual([
      'Theme',
      'Site title',
      'TOC depth',
      'Show advanced settings',
      'Edit as source',
    ]);

    const depth = container.querySelector<HTMLInputElement>('input[aria-label="TOC depth"]')!;
    await fireEvent.input(depth, { target: { value: '1e' } });
    await vi.advanceTimersByTimeAsync(400);
    expect(bridge.callsOf('patch_site_config')).toEqual([]);
    await fireEvent.input(depth, { target: { value: '4' } });
    await vi.advanceTimersByTimeAsync(400);
    expect(bridge.callsOf('patch_site_config').map((c) => c.args)).toEqual([
      { path: '/p/src/config.ts', key: 'FEATURE_TOC_DEPTH', value: '4', valueKind: 'number' },
    ]);
  });
});
