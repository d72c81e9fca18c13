// The right panel's tabs: which are offered, and which one stands when the current one is not.

import type { RightTab } from './state.svelte';

export type RightTabInfo = { id: RightTab; label: string };

export const RIGHT_TABS: RightTabInfo[] = [
  { id: 'outline', label: 'Outline' },
  { id: 'links', label: 'Links' },
  { id: 'tags', label: 'Tags' },
  { id: 'translations', label: 'Translations' },
  { id: 'seo', label: 'SEO' },
  { id: 'preview', label: 'Preview' },
];

export type RightPanelInputs = {
  showTags: boolean;
  showSeo: boolean;
  /// The active note's content type has notes in at least two locale folders.
  translations: boolean;
};

/// The tabs shown, in order.
export function shownRightTabs(inputs: RightPanelInputs): RightTabInfo[] {
  return RIGHT_TABS.filter(
    (t) =>
      (t.id !== 'tags' || inputs.showTags) &&
      (t.id !== 'seo' || inputs.showSeo) &&
      (t.id !== 'translations' || inputs.translations),
  );
}

/// The tab that stays current: the current one when shown, else the first shown; the
/// translations tab stays while no file is active (its condition cannot be judged then).
export function effectiveRightTab(current: RightTab, inputs: RightPanelInputs, fileActive: boolean): RightTab {
  if (current === 'translations' && !fileActive) return current;
  const shown = shownRightTabs(inputs);
  return shown.some((t) => t.id === current) ? current : (shown[0]?.id ?? 'outline');
}
