import type { ImageGridRules } from './image-grid-rules';
import { app } from '../state.svelte';

/// The Markdown extensions the editor knows, in their fixed order.
export const dialectFeatures = [
  'callouts',
  'highlights',
  'comments',
  'wikilinks',
  'embeds',
  'imageGrids',
  'math',
  'directives',
  'mermaid',
  'headingIds',
] as const;

export type DialectFeature = (typeof dialectFeatures)[number];

/// Display name and sample syntax of each feature, for the Settings screen.
export const dialectFeatureLabels: Record<DialectFeature, { name: string; sample: string }> = {
  callouts: { name: 'Callouts', sample: '> [!note]' },
  highlights: { name: 'Highlights', sample: '==text==' },
  comments: { name: 'Comments', sample: '%%text%%' },
  wikilinks: { name: 'Wikilinks', sample: '[[page]]' },
  embeds: { name: 'Embeds', sample: '![[file]]' },
  imageGrids: { name: 'Image grids', sample: '![a](a.jpg) ![b](b.jpg)' },
  math: { name: 'Math', sample: '$x^2$' },
  directives: { name: 'Admonitions', sample: ':::note' },
  mermaid: { name: 'Mermaid diagrams', sample: '```mermaid' },
  headingIds: { name: 'Heading ids', sample: '## Title {#id}' },
};

/// Whether the site renders one feature: true, false (no evidence found) or null (unknown).
export type FeatureSupport = {
  renders: boolean | null;
  via: string[];
  note?: 'dropped';
  overridden?: true;
  detected?: boolean | null;
};

export type SiteDialect = {
  processor: 'satteri' | 'unified' | 'unknown';
  astroMajor: number | null;
  features: Record<DialectFeature, FeatureSupport>;
  imageGrid: ImageGridRules | null;
  mermaidRenderer: 'pele' | 'mermaid' | 'merman';
};

/// The dialect with the user's overrides applied: each boolean override replaces `renders`
/// and keeps what detection said in `detected`.
export function applyFeatureOverrides(dialect: SiteDialect, overrides: Record<string, unknown>): SiteDialect {
  const features = { ...dialect.features };
  for (const name of dialectFeatures) {
    const value = overrides[name];
    if (typeof value !== 'boolean') continue;
    features[name] = { ...dialect.features[name], renders: value, overridden: true, detected: dialect.features[name].renders };
  }
  return { ...dialect, features };
}

/// False only when the site's dialect (by default the app's) says the feature is exactly not
/// rendered; with no dialect, or an unknown answer, the editor shows the feature.
export function isFeatureOn(
  feature: DialectFeature,
  dialect: SiteDialect | null | undefined = app.siteDialect as SiteDialect | null,
): boolean {
  return dialect?.features[feature]?.renders !== false;
}
