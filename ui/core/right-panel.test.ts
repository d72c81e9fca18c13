import { describe, expect, it } from 'vitest';
import { effectiveRightTab, shownRightTabs } from './right-panel';

const all = { showTags: true, showSeo: true, translations: true };

describe('right panel tabs', () => {
  it('offers the tabs whose conditions hold, in order', () => {
    expect(shownRightTabs(all).map((t) => t.label)).toEqual(['Outline', 'Links', 'Tags', 'Translations', 'SEO', 'Preview']);
    expect(shownRightTabs({ showTags: false, showSeo: false, translations: false }).map((t) => t.id)).toEqual([
      'outline',
      'links',
      'preview',
    ]);
  });

  it.each([
    ['tags', { ...all, showTags: false }, true, 'outline'],
    ['seo', { ...all, showSeo: false }, true, 'outline'],
    ['translations', { ...all, translations: false }, true, 'outline'],
    ['translations', { ...all, translations: false }, false, 'translations'],
    ['links', { ...all, showTags: false }, true, 'links'],
  ] as const)('%s with %o (file active: %s) → %s', (current, inputs, active, want) => {
    expect(effectiveRightTab(current, inputs, active)).toBe(want);
  });
});
