// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../core/testing/fake-bridge';
import { app } from '../core/state.svelte';
import { defaultSettings, settings } from '../core/prefs/settings.svelte';
import { commitNumber, parseIgnoreFilters, projectTitleTemplate } from './field-rules';
import UsabilityTab from './UsabilityTab.svelte';
import SeoGroup from './SeoGroup.svelte';

const field = (root: HTMLElement, label: string) => root.querySelector<HTMLInputElement & HTMLSelectElement>(`[aria-label="${label}"]`)!;

async function change(el: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement, value: string) {
  el.value = value;
  await fireEvent.change(el);
  await tick();
}

describe('the settings fields', () => {
  beforeEach(() => {
    installFakeBridge();
    Object.assign(settings, defaultSettings());
    app.siteConfigs = null;
  });

  it.each([
    ['9', 1, 6, 2, 6],
    ['', 1, 6, 4, 4],
    ['abc', 1, 6, 4, 4],
    ['0', 1, 6, 4, 1],
    ['3.5', 0, 30, 12, 3.5],
  ])('a number field given %j in %d..%d (was %d) keeps %d', (typed, min, max, old, kept) => {
    expect(commitNumber(typed, min, max, old)).toBe(kept);
  });

  it.each([
    [{ titleTemplate: '%s · Acme', titlePrefix: 'x' }, '%s · Acme'],
    [{ titleTemplate: 'Acme', titleSuffix: ' — Acme' }, '%s — Acme'],
    [{ titlePrefix: 'Acme: ' }, 'Acme: %s'],
    [{ siteTitle: ' Acme ' }, '%s | Acme'],
    [{}, '%s'],
  ])('the page title placeholder of %j is %j', (project, shown) => {
    expect(projectTitleTemplate(project)).toBe(shown);
  });

  it('Search after clamps and keeps the old value when cleared; Hidden folders keeps relative lines', async () => {
    const { container } = render(UsabilityTab);
    const after = field(container, 'Search after');
    await change(after, '9');
    expect(settings.searchMinChars).toBe(6);
    expect(after.value).toBe('6');
    await change(after, '');
    expect(settings.searchMinChars).toBe(6);
    expect(after.value).toBe('6');

    expect(parseIgnoreFilters('a\\b\n/abs\n\n tags/ ')).toEqual(['a/b', 'tags/']);
    await change(container.querySelector('textarea[aria-label="Hidden folders"]')!, 'a\\b\n/abs\n\n tags/ ');
    expect(settings.ignoreFilters).toEqual(['a/b', 'tags/']);
  });

  it('the date format saves only valid prefixes as it is typed', async () => {
    const { container } = render(UsabilityTab);
    const date = field(container, 'Date format');
    const preview = () => container.querySelector('[data-testid="date-preview"]')?.textContent;
    const saved: string[] = [];
    for (const text of ['', 'Y', 'YY', 'YYY', 'YYYY']) {
      await fireEvent.input(date, { target: { value: text } });
      await tick();
      if (text === 'Y') expect(preview()).toBe('not a date format');
      saved.push(settings.dateFormat);
    }
    expect(saved).toEqual(['YYYY-MM-DD', 'YYYY-MM-DD', 'YY', 'YYY', 'YYYY']);
    expect(preview()).toBe(`Today reads ${new Date().getFullYear()}.`);
    await fireEvent.input(date, { target: { value: '[D]' } });
    expect(settings.dateFormat).toBe('YYYY');
  });

  it('Wrench opens shows a stored "settings" as Site config without markers and stores what is chosen', async () => {
    settings.wrenchTarget = 'settings';
    const { container } = render(UsabilityTab);
    const wrench = field(container, 'Wrench opens');
    expect([...wrench.options].map((o) => o.textContent)).toEqual(['Site config', 'Astro config', 'content.config']);
    expect(wrench.selectedOptions[0].textContent).toBe('Site config');
    await change(wrench, 'astro');
    expect(settings.wrenchTarget).toBe('astro');
  });

  it('a title length minimum above the maximum is stored as typed', async () => {
    const { container } = render(SeoGroup);
    await change(field(container, 'Title length minimum'), '70');
    expect([settings.seoTitleMin, settings.seoTitleMax]).toEqual([70, 60]);
  });
});
