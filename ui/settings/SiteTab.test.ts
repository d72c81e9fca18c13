// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import type { ProjectInfo } from '../core/client';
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

describe('the Site tab of a theme family', () => {
  let bridge: FakeBridge;
  const THEMED = [
    { key: 'THEME', valueKind: 'string', value: 'nord' },
    { key: 'FONTS_SOURCE', valueKind: 'string', value: 'local' },
  ];
  beforeEach(() => {
    vi.useFakeTimers();
    bridge = installFakeBridge().answer('patch_site_config', null).fail('read_file_bytes', 'not found').answer('scan_site_config', THEMED);
    app.contentRoot = '/p/src/content';
    app.project = { root: '/p', hasAstro: true, packageManager: 'pnpm' } as ProjectInfo;
    app.siteConfigs = configs('/p/src/config.ts');
  });
  afterEach(() => {
    vi.useRealTimers();
    app.siteConfigs = null;
    app.contentRoot = null;
    app.project = null;
    app.themeFamily = 'unknown';
  });

  const optionsOf = (root: HTMLElement, name: string) =>
    [...root.querySelectorAll<HTMLOptionElement>(`select[aria-label="${name}"] option`)].map((o) => o.textContent);

  it.each([
    ['tolvo', 'tolvo', 'things', ['Local (@fontsource)', 'Google Fonts CDN', 'Astro Font API']],
    ['lurio', 'minimal', 'custom', ['Local (@fontsource)', 'Google Fonts CDN']],
    ['custom', 'minimal', 'custom', ['Local (@fontsource)', 'Google Fonts CDN']],
  ] as const)('for %s lists its colour themes and font sources', async (family, first, last, fonts) => {
    app.themeFamily = family;
    const { container } = render(SiteTab, { close: () => {} });
    await vi.advanceTimersByTimeAsync(0);
    await tick();
    const themes = optionsOf(container, 'Color theme');
    expect([themes[0], themes.at(-1)]).toEqual([first, last]);
    expect(optionsOf(container, 'Font source')).toEqual(fonts);
  });

  it('writes a drop-down choice at once', async () => {
    app.themeFamily = 'tolvo';
    const { container } = render(SiteTab, { close: () => {} });
    await vi.advanceTimersByTimeAsync(0);
    await tick();
    const select = container.querySelector<HTMLSelectElement>('select[aria-label="Font source"]')!;
    await fireEvent.change(select, { target: { value: 'astro' } });
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.callsOf('patch_site_config').map((c) => c.args)).toEqual([
      { path: '/p/src/config.ts', key: 'FONTS_SOURCE', value: 'astro', valueKind: 'string' },
    ]);
  });
});
