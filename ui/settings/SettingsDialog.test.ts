// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { themeUpdate } from '../theme_update/themeUpdate.svelte';
import SettingsDialog from './SettingsDialog.svelte';

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(null)));

// A row counts as shown when neither it nor a container above it is hidden.
const shownRows = (root: HTMLElement) =>
  [...root.querySelectorAll<HTMLElement>('[data-row]')].filter((row) => row.closest('[hidden]') === null);
const labelOf = (row: HTMLElement) => row.querySelector('.wx-set-label')?.textContent ?? '';

async function search(container: HTMLElement, text: string) {
  const box = container.querySelector<HTMLInputElement>('input[aria-label="Search settings"]')!;
  await fireEvent.input(box, { target: { value: text } });
  await tick();
  await frame();
  await tick();
}

// Every open screen takes a request to open a tab, so only one stays mounted.
afterEach(() => cleanup());

describe('the settings search', () => {
  beforeEach(() => {
    installFakeBridge();
    Object.assign(settings, defaultSettings());
    app.siteConfigs = null;
    app.project = null;
  });

  it('filters rows over every tab by text, tooltip word starts and section titles', async () => {
    const { container } = render(SettingsDialog, { close: () => {} });
    const usabilityRows = () => {
      const section = container.querySelector<HTMLElement>('[data-scope="Usability"]');
      return section ? shownRows(section) : [];
    };

    await search(container, 'zen pad');
    expect(shownRows(container).map(labelOf)).toEqual(['Zen padding']);
    expect(container.querySelector('[data-scope="Usability"] > h2')?.textContent).toBe('Usability');

    await search(container, 'bott');
    expect(shownRows(container).map(labelOf)).toContain('Zen padding');
    await search(container, 'ottom');
    expect(shownRows(container).map(labelOf)).not.toContain('Zen padding');

    await search(container, 'usab');
    const all = usabilityRows().length;
    expect(all).toBeGreaterThan(30);
    expect(all).toBe(container.querySelectorAll('[data-scope="Usability"] [data-row]').length);

    await search(container, 'xyzzy');
    expect(shownRows(container)).toEqual([]);
    expect(container.querySelector('.wx-set-nomatch')?.textContent).toBe('No settings match "xyzzy".');
  });
});

describe('the Site tab in the rail', () => {
  const configs = (hasConfigMarkers: boolean) => ({ siteConfig: '/p/src/config.ts', astroConfig: null, contentConfig: null, hasConfigMarkers });
  const rail = (root: HTMLElement) => [...root.querySelectorAll('nav[aria-label="Settings sections"] button')].map((b) => b.textContent?.trim());
  const current = (root: HTMLElement) => root.querySelector('nav[aria-label="Settings sections"] [aria-current="page"]')?.textContent?.trim();

  beforeEach(() => {
    installFakeBridge().answer('scan_site_config', []).fail('read_file_bytes', 'not found');
    Object.assign(settings, defaultSettings());
    app.contentRoot = '/p/src/content';
  });

  const FENWA = { id: 'fenwa', name: 'Fenwa', source: { kind: 'github', repo: 'x/fenwa' }, version: '1.0.0', foundBy: 'package.json' } as const;

  afterEach(() => {
    themeUpdate.theme = null;
  });

  it.each([
    ['an Astro site whose config has markers', 'Site', true, null],
    ['an Astro site whose config has none', 'Content', false, null],
    ['a site without markers whose theme was recognised', 'Site', false, FENWA],
  ])('on %s a request for the Site tab shows %s', async (_what, shown, markers, theme) => {
    app.project = { root: '/p', hasAstro: true } as never;
    app.siteConfigs = configs(markers);
    themeUpdate.theme = theme;
    app.settingsSection = 'site';
    const { container } = render(SettingsDialog, { close: () => {} });
    await tick();
    await tick();
    expect(rail(container).includes('Site')).toBe(shown === 'Site');
    expect(current(container)).toBe(shown);
    expect(app.settingsSection).toBeNull();
    if (shown !== 'Site') return;
    // Without markers the tab holds only the theme's rows.
    expect(container.querySelector('.wx-site-theme') !== null).toBe(true);
    expect(container.querySelector('.wx-site-fields') !== null).toBe(markers);
  });

  it('names the explorer in the help of the rows it governs', async () => {
    app.project = null;
    app.siteConfigs = null;
    const { container } = render(SettingsDialog, { close: () => {} });
    const usability = [...container.querySelectorAll<HTMLButtonElement>('nav[aria-label="Settings sections"] button')].find(
      (b) => b.textContent?.trim() === 'Usability',
    )!;
    await fireEvent.click(usability);
    await tick();
    const help = (label: string) =>
      [...container.querySelectorAll<HTMLElement>('[data-row]')].find((r) => labelOf(r) === label)?.querySelector('.wx-set-help')?.textContent;
    expect(['Show site files', 'Show hidden folders', 'Hidden folders'].map(help)).toEqual([
      'Explorer lists the Astro project root (public, src, configs) instead of only the content folder. Same as the Folders / tree button between Crosshair and Wrench.',
      'Same as the eye button in the explorer.',
      'Vault-relative paths the file explorer skips, one per line. Dotted folders are already hidden, so this is only for the rest.',
    ]);
  });
});
