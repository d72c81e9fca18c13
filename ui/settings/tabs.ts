// The Settings screen's tabs, in rail order.

export type TabId = 'style' | 'usability' | 'content' | 'features' | 'hotkeys' | 'about' | 'site';
export type Tab = { id: TabId; label: string };

const TABS: Tab[] = [
  { id: 'style', label: 'Style' },
  { id: 'usability', label: 'Usability' },
  { id: 'content', label: 'Content' },
  { id: 'features', label: 'Features' },
  { id: 'hotkeys', label: 'Hotkeys' },
  { id: 'about', label: 'About' },
];

/// The tabs shown; Site only when the site has something for it (config markers or a theme),
/// and last.
export function visibleTabs(site: boolean): Tab[] {
  return site ? [...TABS, { id: 'site', label: 'Site' }] : TABS;
}

/// The tab one step down (+1) or up (-1) the rail, stopping at the ends.
export function nextTab(tabs: readonly Tab[], from: TabId, step: 1 | -1): TabId {
  const at = tabs.findIndex((t) => t.id === from);
  const to = Math.min(tabs.length - 1, Math.max(0, at + step));
  return tabs[to]?.id ?? from;
}
