// The texts of the Content tab's Markdown group: what the site's dialect says of each feature.

import { dialectFeatures, type DialectFeature, type FeatureSupport, type SiteDialect } from '../core/dialect/features';

const astroName = (d: SiteDialect) => (d.astroMajor !== null ? `Astro ${d.astroMajor}` : 'Astro');

export function dialectBlurb(d: SiteDialect): string {
  const sentence =
    d.processor === 'unknown'
      ? 'Wexa could not read your Markdown settings, so it renders everything it knows'
      : d.processor === 'satteri'
        ? `Your site renders Markdown with Sätteri, the ${astroName(d)} default`
        : `Your site renders Markdown with remark and rehype on ${astroName(d)}`;
  return `${sentence}. Wexa underlines syntax your site won't render. Correct any it read wrong.`;
}

const NOT_RENDERED: Record<DialectFeature, string> = {
  callouts: 'No plugin found, so your site shows callouts as plain quotes.',
  highlights: 'No plugin found, so your site shows the equals signs.',
  comments: 'No plugin found, so comments are published with the post.',
  wikilinks: 'No plugin found, so your site shows the brackets as text.',
  embeds: 'No plugin found, so your site shows embeds as text or broken images.',
  imageGrids: 'No plugin found, so your site shows a paragraph of images one after another, not as a grid.',
  math: 'No plugin found, so your site shows the TeX instead of equations.',
  directives: 'No plugin found, so your site shows the colons as text.',
  mermaid: 'No plugin found, so your site shows diagrams as code.',
  headingIds: 'No plugin found, so your site shows the {#id} in the heading.',
};

/// What detection found for a feature, before the user's override.
export const detectedRenders = (f: FeatureSupport): boolean | null => (f.overridden ? (f.detected ?? null) : f.renders);

export function featureDescription(feature: DialectFeature, d: SiteDialect): string {
  const support = d.features[feature];
  const found = detectedRenders(support);
  const plugins = support.via.join(', ');
  let text: string;
  if (found === null) text = 'Wexa could not read this from your config.';
  else if (found) {
    if (feature === 'comments') text = `Removed by ${plugins}.`;
    else if (feature === 'imageGrids')
      text = d.imageGrid?.source
        ? `Laid out by ${plugins}, with the columns set in ${d.imageGrid.source}.`
        : `Laid out by ${plugins}. Wexa found no columns in your stylesheets, so it puts two or three across.`;
    else text = `Rendered by ${plugins}.`;
  } else if (feature === 'directives' && support.note === 'dropped')
    text = 'Sätteri reads these blocks, but with no plugin to show them it leaves them off the page.';
  else text = NOT_RENDERED[feature];
  if (support.overridden && support.renders !== found)
    text += support.renders ? ' You marked it supported.' : ' You marked it not supported.';
  return text;
}

export function autoLabel(f: FeatureSupport): string {
  const found = detectedRenders(f);
  return found === null ? 'Auto' : found ? 'Auto: supported' : 'Auto: not supported';
}

export { dialectFeatures };
