// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../../core/testing/fake-bridge';
import { app } from '../../core/state.svelte';
import { defaultSettings, settings } from '../settings.svelte';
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
